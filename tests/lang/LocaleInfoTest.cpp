/*
 * Pins down how the platform layer turns a numeric locale id into a language name and an ANSI code
 * page. A table drives both convenience lookups with literal expected values, a second test feeds
 * them and the raw GetLocaleInfoW ids that must yield nothing, and a third checks the raw call's
 * buffer contract: its result counts the terminator, and 0 means failure.
 */
#include "LocaleInfo.h"

#include <gtest/gtest.h>

namespace {

struct TLocaleCase {
    std::uint32_t lcid;
    const char* name;
    std::uint32_t codePage;
};

class LocaleInfo : public testing::TestWithParam<TLocaleCase> {};

TEST_P(LocaleInfo, NameAndAnsiCodePage) {
    const TLocaleCase& c = GetParam();
    EXPECT_EQ(platform::LocaleLanguageName(c.lcid), QString::fromUtf8(c.name));
    // Starts at a value no row expects, so a lookup that answers true without writing is caught,
    // even in the row that expects 0.
    std::uint32_t codePage = 99999;
    ASSERT_TRUE(platform::LocaleAnsiCodePage(c.lcid, codePage));
    EXPECT_EQ(codePage, c.codePage);
}

// The row for 1081 expects success with code page 0, so a known locale without an ANSI code page
// differs from an unknown id, which answers false. The two Serbian rows share the low byte 0x1A
// and differ only above it, yet need 1251 and 1250, so a lookup by primary language alone would
// fail.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleInfo,
                         testing::Values(TLocaleCase{1049, "Russian (Russia)", 1251},
                                         TLocaleCase{1033, "English (United States)", 1252},
                                         TLocaleCase{1031, "German (Germany)", 1252},
                                         TLocaleCase{1041, "Japanese (Japan)", 932},
                                         TLocaleCase{1029, "Czech (Czechia)", 1250},
                                         TLocaleCase{2052, "Chinese (China)", 936},
                                         TLocaleCase{1028, "Chinese (Traditional, Taiwan)", 950},
                                         TLocaleCase{1042, "Korean (South Korea)", 949},
                                         TLocaleCase{1054, "Thai (Thailand)", 874},
                                         TLocaleCase{1032, "Greek (Greece)", 1253},
                                         TLocaleCase{1045, "Polish (Poland)", 1250},
                                         TLocaleCase{1068, "Azerbaijani (Latin, Azerbaijan)", 1254},
                                         TLocaleCase{1037, "Hebrew (Israel)", 1255},
                                         TLocaleCase{1025, "Arabic (Saudi Arabia)", 1256},
                                         TLocaleCase{1062, "Latvian (Latvia)", 1257},
                                         TLocaleCase{1066, "Vietnamese (Vietnam)", 1258},
                                         TLocaleCase{0x0C1A, "Serbian (Cyrillic, Serbia)", 1251},
                                         TLocaleCase{0x081A, "Serbian (Latin, Serbia)", 1250},
                                         TLocaleCase{1081, "Hindi (India)", 0}));

TEST(LocaleInfoUnknown, UnknownIdsGiveNothing) {
    // 0x10419 and 0x20409 carry sort bits the system does not define for them.
    for (std::uint32_t lcid : {0u, 0x400u, 0x800u, 0x9999u, 0xFFFFFFFFu, 0x10419u, 0x20409u}) {
        std::uint32_t codePage = 7;
        EXPECT_TRUE(platform::LocaleLanguageName(lcid).isEmpty()) << lcid;
        EXPECT_FALSE(platform::LocaleAnsiCodePage(lcid, codePage)) << lcid;
        char16_t buffer[64] = {};
        EXPECT_EQ(platform::GetLocaleInfoW(lcid, platform::LOCALE_SLANGUAGE, buffer, 64), 0);
    }
}

TEST(LocaleInfoApi, WritesZeroTerminatedValueOrNothingWhenTooSmall) {
    char16_t buffer[7] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    // Four digits plus the terminator make 5, which fits into 7. The x filling means the
    // terminator must come from the call.
    ASSERT_EQ(platform::GetLocaleInfoW(1049, platform::LOCALE_IDEFAULTANSICODEPAGE, buffer, 7), 5);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("1251"));
    // "Russian (Russia)" needs 16 characters and a terminator, 17 in all, so 7 are too few.
    EXPECT_EQ(platform::GetLocaleInfoW(1049, platform::LOCALE_SLANGUAGE, buffer, 7), 0);
    EXPECT_EQ(platform::GetLocaleInfoW(1049, 0x12345, buffer, 7), 0);
}

} // namespace
