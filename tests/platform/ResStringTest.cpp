/*
 * Checks that a resource record resolves to text either through an identifier in a module's table
 * or, with a null module, through the address it holds. The replaceable fetch routine is shared
 * state, so the test that swaps it must put the saved one back.
 */
#include "ResString.h"

#include <gtest/gtest.h>

namespace {

const platform::TModule kModule{{65152, "Status:"}, {65153, "Grüße"}};

QString Replacement(platform::PResStringRec rec) {
    return QStringLiteral("#%1").arg(rec->Identifier);
}

TEST(ResString, BuiltinTableAndTextAddresses) {
    const platform::TResStringRec status{&kModule, 65152};
    const platform::TResStringRec accents{&kModule, 65153};
    const platform::TResStringRec missing{&kModule, 65000};
    EXPECT_EQ(platform::LoadResString(&status), QStringLiteral("Status:"));
    EXPECT_EQ(platform::LoadResString(&accents), QString::fromUtf8("Grüße"));
    EXPECT_EQ(platform::LoadResString(&missing), QString());

    static const char16_t text[] = u"direct";
    // The number member is read here as the address of zero-terminated UTF-16 text, so the array
    // must outlive the record.
    const platform::TResStringRec direct{nullptr, reinterpret_cast<std::uintptr_t>(text)};
    EXPECT_EQ(platform::LoadResString(&direct), QStringLiteral("direct"));
}

TEST(ResString, EveryFetchGoesThroughTheReplaceableRoutine) {
    const platform::TResStringRec status{&kModule, 65152};
    const platform::TLoadResStringProc saved = platform::LoadResStringTarget();
    platform::LoadResStringTarget() = &Replacement;
    EXPECT_EQ(platform::LoadResString(&status), QStringLiteral("#65152"));
    platform::LoadResStringTarget() = saved;
    EXPECT_EQ(platform::LoadResString(&status), QStringLiteral("Status:"));
}

TEST(ResString, LoadStringCutsToTheBuffer) {
    char16_t buffer[5];
    // The size includes the terminating zero: of the seven characters four fit, and the result
    // counts them without it.
    EXPECT_EQ(platform::LoadStringW(&kModule, 65152, buffer, 5), 4);
    EXPECT_EQ(QString::fromUtf16(buffer), QStringLiteral("Stat"));
    EXPECT_EQ(platform::LoadStringW(&kModule, 1, buffer, 5), 0);
    EXPECT_EQ(buffer[0], u'\0');
}

} // namespace
