/*
 * Pins down the small text helpers that other code uses to clean, split and fill strings. Most of
 * the cases are about edges: runs of blanks, a missing separator, indexes out of range and
 * placeholders without an argument. Tables of rows feed the parameterised tests, and each row is
 * run as a test of its own. The common rule is that odd input gives a defined text, often an empty
 * one, and not an error.
 */
#include "StrngUtils.h"

#include <gtest/gtest.h>

namespace {

// Quotes inside the text go as well as those around it. A null QString compares equal to an empty
// one, so both of the last checks accept either.
TEST(StrngUtils, RemoveCharTakesEveryOccurrence) {
    EXPECT_EQ(RemoveChar(QStringLiteral("\"Gate \"opened\""), QLatin1Char('"')),
              QStringLiteral("Gate opened"));
    EXPECT_EQ(RemoveChar(QStringLiteral("aaa"), QLatin1Char('a')), QString());
    EXPECT_EQ(RemoveChar(QString(), QLatin1Char('a')), QString());
}

TEST(StrngUtils, StripSpacesRemovesOnlyBlanks) {
    EXPECT_EQ(StripSpaces(QStringLiteral("192.168.0  .198")), QStringLiteral("192.168.0.198"));
    // The tab stays: a blank here means U+0020 and not white space in general.
    EXPECT_EQ(StripSpaces(QStringLiteral(" 1 . 2\t.3 ")), QStringLiteral("1.2\t.3"));
}

// Blanks at the end and between words are kept, and a leading tab stops the trimming at once.
TEST(StrngUtils, TrimLeadingBlanks) {
    EXPECT_EQ(TrimLeadingBlanks(QStringLiteral("   ")), QString());
    EXPECT_EQ(TrimLeadingBlanks(QStringLiteral("\tx")), QStringLiteral("\tx"));
    EXPECT_EQ(TrimLeadingBlanks(QStringLiteral("  a b ")), QStringLiteral("a b "));
}

// FirstToken only looks, so TakeToken still finds the whole "abc" on the next line; TakeToken
// changes its argument and leaves it empty when there is no separator.
TEST(StrngUtils, FirstTokenWithoutSeparatorIsWholeTextAndTakeTokenEmptiesIt) {
    QString text = QStringLiteral("abc");
    EXPECT_EQ(FirstToken(text, QLatin1Char('.')), QStringLiteral("abc"));
    EXPECT_EQ(TakeToken(text, QLatin1Char('.')), QStringLiteral("abc"));
    EXPECT_TRUE(text.isEmpty());
}

// What one call returns, and what it leaves behind in the text it was given.
struct TakeTokenCase {
    const char* text;
    char separator;
    const char* token;
    const char* rest;
};

void PrintTo(const TakeTokenCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" on '" << c.separator << "'";
}

class TakeTokenTest : public testing::TestWithParam<TakeTokenCase> {};

TEST_P(TakeTokenTest, GivesTokenAndRest) {
    const TakeTokenCase& c = GetParam();
    QString text = QString::fromUtf8(c.text);
    // This call shortens text in place, so the rest can be compared only after it.
    EXPECT_EQ(TakeToken(text, QLatin1Char(c.separator)), QString::fromUtf8(c.token));
    EXPECT_EQ(text, QString::fromUtf8(c.rest));
}

// The rest begins at the separator and then loses its leading blanks. With a blank as separator a
// whole run therefore disappears, as in "One   Two Three", while a dot remains. The token itself
// is not trimmed: "a .b" gives "a " with its blank.
INSTANTIATE_TEST_SUITE_P(
    Table, TakeTokenTest,
    testing::Values(TakeTokenCase{"192.168.0.1", '.', "192", ".168.0.1"}, // rest keeps the dot
                    TakeTokenCase{"One   Two Three", ' ', "One", "Two Three"},
                    TakeTokenCase{" One", ' ', "", "One"}, TakeTokenCase{"", ' ', "", ""},
                    TakeTokenCase{"a. b", '.', "a", ". b"},
                    TakeTokenCase{"a .b", '.', "a ", ".b"}));

TEST(StrngUtils, ReplaceChar) {
    // The underscore at the end becomes a blank too, and the result is not trimmed.
    EXPECT_EQ(ReplaceChar(QStringLiteral("No_Gate_"), QLatin1Char('_'), QLatin1Char(' ')),
              QStringLiteral("No Gate "));
}

struct PickCase {
    const char* list;
    int index;
    const char* word;
};

void PrintTo(const PickCase& c, std::ostream* os) {
    *os << '"' << c.list << "\" [" << c.index << "]";
}

class PickWordTest : public testing::TestWithParam<PickCase> {};

TEST_P(PickWordTest, PicksWord) {
    const PickCase& c = GetParam();
    EXPECT_EQ(PickWord(QString::fromUtf8(c.list), c.index), QString::fromUtf8(c.word));
}

// Words are counted from 0, and an index below 0 or past the last word gives an empty text.
// Underscores turn into blanks only after the split: index 1 of the first list finds One_Touch and
// returns "One Touch", where replacing first would have returned "One". Quotes are removed from
// the word that is returned.
INSTANTIATE_TEST_SUITE_P(
    Table, PickWordTest,
    testing::Values(
        PickCase{"Monitoring One_Touch Registration No_Gate Standard", 0, "Monitoring"},
        PickCase{"Monitoring One_Touch Registration No_Gate Standard", 1, "One Touch"},
        PickCase{"Monitoring One_Touch Registration No_Gate Standard", 3, "No Gate"},
        PickCase{"Monitoring One_Touch Registration No_Gate Standard", 4, "Standard"},
        PickCase{"Monitoring One_Touch Registration No_Gate Standard", 5, ""},
        PickCase{"Monitoring One_Touch Registration No_Gate Standard", -1, ""},
        PickCase{"OK Invalid_Param Invalid_Command Bad_CRC Timeout Interface_Error Data_Error", 4,
                 "Timeout"},
        PickCase{"OK Invalid_Param Invalid_Command Bad_CRC Timeout Interface_Error Data_Error", 5,
                 "Interface Error"},
        PickCase{"OK Invalid_Param Invalid_Command Bad_CRC Timeout Interface_Error Data_Error", 7,
                 ""},
        PickCase{"First  Second Third", 1, "Second"},     // a run of blanks is one separator
        PickCase{" First Second", 0, ""},                 // leading blank: empty first word
        PickCase{" First Second", 1, "First"},            //
        PickCase{"\"Two words\" Next", 0, "Two"},         // quotes do not group
        PickCase{"\"Two words\" Next", 1, "words"},       //
        PickCase{"\"A_B\"", 0, "A B"},                    //
        PickCase{"", 0, ""},                              //
        PickCase{"One Two", 2147483647, ""},              // huge index, no long loop
        PickCase{"One Two ", 2, ""},                      // trailing blank
        PickCase{"Tab\tinside word", 0, "Tab\tinside"})); // only U+0020 separates

struct Pick01Case {
    int index;
    const char* word;
};

void PrintTo(const Pick01Case& c, std::ostream* os) {
    *os << c.index;
}

class PickWord01Test : public testing::TestWithParam<Pick01Case> {};

// Unlike PickWord, an index out of range picks the nearer of the two words and not an empty text.
TEST_P(PickWord01Test, ClampsIndex) {
    EXPECT_EQ(PickWord01(QStringLiteral("No Yes"), GetParam().index),
              QString::fromUtf8(GetParam().word));
}

// The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so
// negating it would not give an int constant.
INSTANTIATE_TEST_SUITE_P(Table, PickWord01Test,
                         testing::Values(Pick01Case{0, "No"}, Pick01Case{-1, "No"},
                                         Pick01Case{-2147483647 - 1, "No"}, Pick01Case{1, "Yes"},
                                         Pick01Case{2, "Yes"}, Pick01Case{2147483647, "Yes"}));

TEST(StrngUtils, FormatTextFillsPlaceholdersInOrder) {
    EXPECT_EQ(FormatText(QStringLiteral("Unable to write to %s"), {QStringLiteral("/x/a.set")}),
              QStringLiteral("Unable to write to /x/a.set"));
    EXPECT_EQ(FormatText(QStringLiteral("%s-%s"), {QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("a-b"));
    // A translation with a missing, extra or unknown placeholder never fails.
    EXPECT_EQ(FormatText(QStringLiteral("%s and %s"), {QStringLiteral("a")}),
              QStringLiteral("a and "));
    // An argument for which the text has no placeholder is dropped.
    EXPECT_EQ(FormatText(QStringLiteral("none"), {QStringLiteral("a")}), QStringLiteral("none"));
    // Two percent signs give one, while "%d" and a lone percent sign at the end pass through
    // unchanged.
    EXPECT_EQ(FormatText(QStringLiteral("100%% %d %"), {}), QStringLiteral("100% %d %"));
    // An argument holding "%s" is not expanded again.
    EXPECT_EQ(FormatText(QStringLiteral("%s%s"), {QStringLiteral("%s"), QStringLiteral("b")}),
              QStringLiteral("%sb"));
}

} // namespace
