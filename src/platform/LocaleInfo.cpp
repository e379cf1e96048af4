#include "LocaleInfo.h"

#include <unicode/uloc.h>

#include <cstring>
#include <map>
#include <string>

namespace platform {

namespace {

// The ICU locale for an id, empty when ICU knows none. The pseudo ids (0,
// 0x400, 0x800, ...) map to "root", which is no locale of its own.
std::string IcuLocaleOf(std::uint32_t lcid) {
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_getLocaleForLCID(lcid, name, sizeof name, &status);
    if (U_FAILURE(status) || n <= 0 || std::strcmp(name, "root") == 0)
        return std::string();
    // ICU drops bits it does not know (0x10419 gives ru_RU): only an id
    // that comes back from the locale is one the system defines.
    if (uloc_getLCID(name) != lcid)
        return std::string();
    return std::string(name, std::size_t(n));
}

// Locales whose script differs from the rest of their primary language.
const std::map<std::uint32_t, std::uint32_t>& CodePageByLocale() {
    static const std::map<std::uint32_t, std::uint32_t> table = {
        {0x0404, 950},  {0x0C04, 950},  {0x1404, 950},  {0x7C04, 950},  // Chinese, traditional
        {0x0C1A, 1251}, {0x1C1A, 1251}, {0x281A, 1251}, {0x301A, 1251}, // Serbian, Cyrillic
        {0x201A, 1251},                                                 // Bosnian, Cyrillic
        {0x082C, 1251},                                                 // Azerbaijani, Cyrillic
        {0x0843, 1251},                                                 // Uzbek, Cyrillic
        {0x0850, 0},                                                    // Mongolian script
    };
    return table;
}

// By primary language (the low ten bits of the id). A language that is not
// listed here has no ANSI code page: its scripts exist in Unicode only.
const std::map<std::uint32_t, std::uint32_t>& CodePageByLanguage() {
    static const std::map<std::uint32_t, std::uint32_t> table = {
        // Thai, Japanese, simplified Chinese, Korean
        {0x1E, 874},
        {0x11, 932},
        {0x04, 936},
        {0x12, 949},
        // Central European
        {0x05, 1250}, // Czech
        {0x0E, 1250}, // Hungarian
        {0x15, 1250}, // Polish
        {0x18, 1250}, // Romanian
        {0x1A, 1250}, // Croatian, Serbian and Bosnian in Latin script
        {0x1B, 1250}, // Slovak
        {0x1C, 1250}, // Albanian
        {0x24, 1250}, // Slovenian
        {0x42, 1250}, // Turkmen
        // Cyrillic
        {0x02, 1251}, // Bulgarian
        {0x19, 1251}, // Russian
        {0x22, 1251}, // Ukrainian
        {0x23, 1251}, // Belarusian
        {0x28, 1251}, // Tajik
        {0x2F, 1251}, // Macedonian
        {0x3F, 1251}, // Kazakh
        {0x40, 1251}, // Kyrgyz
        {0x44, 1251}, // Tatar
        {0x50, 1251}, // Mongolian, Cyrillic
        {0x6D, 1251}, // Bashkir
        {0x85, 1251}, // Sakha
        // Western European and others in Latin script
        {0x03, 1252}, // Catalan
        {0x06, 1252}, // Danish
        {0x07, 1252}, // German
        {0x09, 1252}, // English
        {0x0A, 1252}, // Spanish
        {0x0B, 1252}, // Finnish
        {0x0C, 1252}, // French
        {0x0F, 1252}, // Icelandic
        {0x10, 1252}, // Italian
        {0x13, 1252}, // Dutch
        {0x14, 1252}, // Norwegian
        {0x16, 1252}, // Portuguese
        {0x17, 1252}, // Romansh
        {0x1D, 1252}, // Swedish
        {0x21, 1252}, // Indonesian
        {0x2D, 1252}, // Basque
        {0x2E, 1252}, // Sorbian
        {0x32, 1252}, // Tswana
        {0x34, 1252}, // Xhosa
        {0x35, 1252}, // Zulu
        {0x36, 1252}, // Afrikaans
        {0x38, 1252}, // Faroese
        {0x3B, 1252}, // Sami
        {0x3C, 1252}, // Irish
        {0x3E, 1252}, // Malay
        {0x41, 1252}, // Swahili
        {0x52, 1252}, // Welsh
        {0x56, 1252}, // Galician
        {0x62, 1252}, // Frisian
        {0x64, 1252}, // Filipino
        {0x68, 1252}, // Hausa
        {0x6A, 1252}, // Yoruba
        {0x6B, 1252}, // Quechua
        {0x6C, 1252}, // Sesotho sa Leboa
        {0x6E, 1252}, // Luxembourgish
        {0x70, 1252}, // Igbo
        {0x7E, 1252}, // Breton
        {0x83, 1252}, // Corsican
        {0x84, 1252}, // Alsatian
        {0x87, 1252}, // Kinyarwanda
        {0x88, 1252}, // Wolof
        // Greek, Turkish, Hebrew, Arabic, Baltic, Vietnamese
        {0x08, 1253},
        {0x1F, 1254}, // Turkish
        {0x2C, 1254}, // Azerbaijani, Latin
        {0x43, 1254}, // Uzbek, Latin
        {0x0D, 1255},
        {0x01, 1256}, // Arabic
        {0x20, 1256}, // Urdu
        {0x29, 1256}, // Persian
        {0x80, 1256}, // Uyghur
        {0x8C, 1256}, // Dari
        {0x25, 1257}, // Estonian
        {0x26, 1257}, // Latvian
        {0x27, 1257}, // Lithuanian
        {0x2A, 1258},
    };
    return table;
}

int CopyOut(const QString& value, char16_t* buffer, int size) {
    const int needed = int(value.size()) + 1;
    if (buffer == nullptr || size < needed)
        return 0;
    for (int i = 0; i < needed - 1; ++i)
        buffer[i] = value.at(i).unicode();
    buffer[needed - 1] = 0;
    return needed;
}

} // namespace

QString LocaleName(std::uint32_t lcid) {
    return QString::fromStdString(IcuLocaleOf(lcid));
}

QString LocaleLanguageName(std::uint32_t lcid) {
    const std::string locale = IcuLocaleOf(lcid);
    if (locale.empty())
        return QString();
    UChar name[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_getDisplayName(locale.c_str(), "en", name, 256, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || n <= 0)
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), n);
}

bool LocaleAnsiCodePage(std::uint32_t lcid, std::uint32_t& codePage) {
    if (IcuLocaleOf(lcid).empty())
        return false;
    const auto& byLocale = CodePageByLocale();
    const auto& byLanguage = CodePageByLanguage();
    if (auto it = byLocale.find(lcid & 0xFFFF); it != byLocale.end())
        codePage = it->second;
    else if (auto jt = byLanguage.find(lcid & 0x3FF); jt != byLanguage.end())
        codePage = jt->second;
    else
        codePage = 0;
    return true;
}

int GetLocaleInfoW(std::uint32_t lcid, std::uint32_t type, char16_t* buffer, int size) {
    if (type == LOCALE_SLANGUAGE) {
        const QString name = LocaleLanguageName(lcid);
        return name.isEmpty() ? 0 : CopyOut(name, buffer, size);
    }
    std::uint32_t codePage = 0;
    if (type == LOCALE_IDEFAULTANSICODEPAGE && LocaleAnsiCodePage(lcid, codePage))
        return CopyOut(QString::number(codePage), buffer, size);
    return 0;
}

} // namespace platform
