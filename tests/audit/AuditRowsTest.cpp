/*
 * Checks the text that audit transactions turn into, first from the two formatting functions and
 * then through the row model that fills the list. A record goes in by AddTransaction and comes out
 * by Text or data, newest row first. The time cases hold the function and the model to one
 * expected string, so the two cannot drift apart.
 */
#include "AuditRows.h"

#include <gtest/gtest.h>

namespace {

struct TimeCase {
    const char* name;
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second;
    const char* text;
};

class TransactionTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TransactionTime, PrintedFromItsNumbers) {
    const TimeCase& c = GetParam();
    TTransactionRec t{};
    t.Year = c.year;
    t.Month = c.month;
    t.Day = c.day;
    t.Hour = c.hour;
    t.Minute = c.minute;
    t.Second = c.second;
    EXPECT_EQ(TransactionTimeText(t), QString::fromLatin1(c.text));

    // The list shows the same text.
    TAuditRows rows;
    t.EventCode = 0x3003;
    rows.AddTransaction(t, QStringLiteral("Gate opened"));
    EXPECT_EQ(rows.Text(0, TAuditRows::colDateTime), QString::fromLatin1(c.text));
}

// Numbers are printed as they stand, with no calendar check, so 31 February passes through. The
// year is cut to its last two digits, 65535 giving 35, and two digits is a minimum width for the
// other fields: 5 becomes 05 while 255 stays 255.
INSTANTIATE_TEST_SUITE_P(
    Dates, TransactionTime,
    ::testing::Values(TimeCase{"November2014", 2014, 11, 5, 9, 7, 3, "05-11-14 09:07:03"},
                      TimeCase{"EndOf1999", 1999, 12, 31, 23, 59, 59, "31-12-99 23:59:59"},
                      TimeCase{"Year2000", 2000, 1, 1, 0, 0, 0, "01-01-00 00:00:00"},
                      TimeCase{"NoSuchDay", 2014, 2, 31, 12, 0, 0, "31-02-14 12:00:00"},
                      TimeCase{"AllZero", 0, 0, 0, 0, 0, 0, "00-00-00 00:00:00"},
                      TimeCase{"BytesOutOfRange", 65535, 13, 200, 99, 255, 61,
                               "200-13-35 99:255:61"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagCode, EightUpperCaseDigits) {
    EXPECT_EQ(TagCodeText(0), QStringLiteral("0x00000000"));
    EXPECT_EQ(TagCodeText(0xab), QStringLiteral("0x000000AB"));
    EXPECT_EQ(TagCodeText(0xFFFFFFFF), QStringLiteral("0xFFFFFFFF"));
}

TEST(AuditRows, NewestFirstAndEachRowKeepsItsEventText) {
    TAuditRows rows;
    rows.SetColumns({"Channel", "Date, time", "Tag", "Event"}, {});
    TTransactionRec t{};
    for (std::uint8_t i = 1; i <= 3; ++i) {
        t.Channel = i;
        // The second record has tag 0, which the list shows as an empty cell although
        // TagCodeText(0) gives 0x00000000.
        t.TagCode = i == 2 ? 0 : i;
        rows.AddTransaction(t, i == 3 ? QStringLiteral("Gate opened") : QStringLiteral("Tor auf"));
    }
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.Text(0, TAuditRows::colChannel), QStringLiteral("3"));
    EXPECT_EQ(rows.Text(0, TAuditRows::colEvent), QStringLiteral("Gate opened"));
    EXPECT_EQ(rows.Text(1, TAuditRows::colTag), QString());
    EXPECT_EQ(rows.Text(2, TAuditRows::colTag), QStringLiteral("0x00000001"));
    EXPECT_EQ(rows.Text(2, TAuditRows::colEvent), QStringLiteral("Tor auf"));
    EXPECT_EQ(rows.data(rows.index(2, TAuditRows::colEvent)).toString(), QStringLiteral("Tor auf"));
    // Row 3 is one past the end, so the index is invalid and data must answer with an invalid
    // variant.
    EXPECT_FALSE(rows.data(rows.index(3, 0)).isValid());
    rows.Clear();
    EXPECT_EQ(rows.rowCount(), 0);
}

} // namespace
