// Locale information by Windows locale id (LCID): the language's name and its
// default ANSI code page. ICU maps the ids to locales; the code pages come
// from our own table.
#pragma once

#include <QString>

#include <cstdint>

namespace platform {

constexpr std::uint32_t LOCALE_SLANGUAGE = 0x2;
constexpr std::uint32_t LOCALE_IDEFAULTANSICODEPAGE = 0x1004;

// The full name of the locale's language and country in English, as ICU
// words it ("Russian (Russia)"); empty for an id that names no locale.
QString LocaleLanguageName(std::uint32_t lcid);

// The locale's name as ICU and Qt write it ("ru_RU"); empty for an id that
// names no locale.
QString LocaleName(std::uint32_t lcid);

// The locale's default ANSI code page (1251 for Russian), 0 for a locale whose
// script has none (Unicode only); false for an id that names no locale.
bool LocaleAnsiCodePage(std::uint32_t lcid, std::uint32_t& codePage);

// Writes the value of `type` (LOCALE_SLANGUAGE or LOCALE_IDEFAULTANSICODEPAGE)
// with a terminating zero into buffer and answers the units written,
// terminator included; 0 when the locale or type is unknown or the value does
// not fit into size units.
int GetLocaleInfoW(std::uint32_t lcid, std::uint32_t type, char16_t* buffer, int size);

} // namespace platform
