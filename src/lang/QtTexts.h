// Qt's own texts (a message box's Yes and No, the file dialog) in the
// interface language: Qt's translations as the system installs them
// (Debian's qt6-translations-l10n).
#pragma once

#include <cstdint>

// Puts Qt's texts into the language of the locale id, or back into English
// for 0, a locale nobody knows, or one Qt has no translation for.
void LoadQtTexts(std::uint32_t iLCID);
