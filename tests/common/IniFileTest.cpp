/*
 * Fixes how GetPrivateProfileString and WritePrivateProfileString read and change one key of an
 * INI file. The tests put bytes into test.ini in the fixture's own folder, call one of the two
 * functions, and compare the value returned or the bytes left in the file. Both must follow the
 * same rules, since a value that was written has to read back unchanged. Two tables carry the
 * rules of the format; the single tests cover refused text, long lines, permissions, leftover
 * files and paths that are no regular files. A read that finds nothing gives the caller's default,
 * and a write reports failure by returning false.
 */
#include "IniFile.h"
#include "TempFileTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;

namespace {

class IniFileTest : public TempFileTest {
protected:
    IniFileTest() : TempFileTest("test.ini") {}

    QString Read(const char* section, const char* key) const {
        // DEF means not found. It differs from the empty string, so the tables can tell a missing
        // key from a key with an empty value.
        return GetPrivateProfileString(QString::fromUtf8(section), QString::fromUtf8(key),
                                       QStringLiteral("DEF"), Path());
    }
};

struct ReadCase {
    // Becomes the end of the test's name, so it must be unique within the table and made of
    // letters, digits or underscores.
    const char* name;
    // Raw bytes and not a QString, because some rows hold NUL or bytes that are not valid UTF-8.
    QByteArray content;
    const char* section;
    const char* key;
    const char* value;
};

// gtest finds this through argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it a failure would print the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniReadTest : public IniFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTest, Reads) {
    Put(GetParam().content);
    EXPECT_EQ(Read(GetParam().section, GetParam().key), QString::fromUtf8(GetParam().value));
}

// Bytes of a literal that may hold NUL.
template <std::size_t N> QByteArray Bytes(const char (&text)[N]) {
    // N counts the NUL that ends the literal, hence N - 1. The explicit length keeps what follows
    // an inner NUL; from the pointer alone, a literal that starts with \x00 would give an empty
    // array.
    return QByteArray(text, N - 1);
}

// Names match whatever their case, with blanks around them ignored. Only the first section of a
// name is searched: in FirstOfDuplicateSections the key stands in the second, so the result is DEF
// and not 2. A header without its bracket opens no section, which leaves the key below it in none.
// One pair of matching quotes is taken off a value, a single quote stays. The literal in
// NulEndsTheValue is split because \x takes as many hex digits as follow, and "\x0022" would be
// one character.
INSTANTIATE_TEST_SUITE_P(
    Table, IniReadTest,
    testing::Values(
        ReadCase{"Plain", "[COMMON]\nLANGUAGE=1049\n", "COMMON", "LANGUAGE", "1049"},
        ReadCase{"CaseOfNames", "[Common]\nlanguage=7\n", "COMMON", "LANGUAGE", "7"},
        ReadCase{"BlanksAroundNamesAndValue", "  [ COMMON ]  \n  LANGUAGE  =  7  \n", "common",
                 "language", "7"},
        ReadCase{"InnerBlanksKept", "[T]\nTEST_TAG=00 11 22 33\n", "T", "TEST_TAG", "00 11 22 33"},
        ReadCase{"QuotesRemoved", "[T]\nK=\" 00 11 \"\n", "T", "K", " 00 11 "},
        ReadCase{"SingleQuotesRemoved", "[T]\nK='a'\n", "T", "K", "a"},
        ReadCase{"UnmatchedQuoteKept", "[T]\nK=\"a\n", "T", "K", "\"a"},
        ReadCase{"EmptyValue", "[T]\nK=\n", "T", "K", ""},
        ReadCase{"EqualsInValue", "[T]\nK=a=b\n", "T", "K", "a=b"},
        ReadCase{"MissingKey", "[T]\nX=1\n", "T", "K", "DEF"},
        ReadCase{"MissingSection", "[U]\nK=1\n", "T", "K", "DEF"},
        ReadCase{"KeyInOtherSection", "[T]\nX=1\n[U]\nK=2\n", "T", "K", "DEF"},
        ReadCase{"EmptyFile", "", "T", "K", "DEF"},
        ReadCase{"KeyBeforeAnySection", "K=1\n[T]\nX=2\n", "T", "K", "DEF"},
        ReadCase{"NoSectionsAtAll", "K=1\nL=2", "T", "K", "DEF"},
        ReadCase{"FirstOfDuplicateSections", "[T]\nX=1\n[T]\nK=2\n", "T", "K", "DEF"},
        ReadCase{"FirstOfDuplicateKeys", "[T]\nK=1\nk=2\n", "T", "K", "1"},
        ReadCase{"CommentIsNoKey", "[T]\n;K=1\nK=2\n", "T", "K", "2"},
        ReadCase{"CrLf", "[T]\r\nK=1\r\nL=2\r\n", "T", "K", "1"},
        ReadCase{"NoTrailingNewline", "[T]\nK=1", "T", "K", "1"},
        ReadCase{"UnclosedHeaderIsNoSection", "[T\nK=1\n", "T", "K", "DEF"},
        ReadCase{"HeaderWithTrailingText", "[T] ; note\nK=1\n", "T", "K", "1"},
        ReadCase{"Utf8Value", "[T]\nK=\xc3\xa9t\xc3\xa9\n", "T", "K", "\xc3\xa9t\xc3\xa9"},
        ReadCase{"BinaryAndNulAround", Bytes("\x00\xff\n[T]\n\x01\x00garbage\nK=5\n\x00"), "T", "K",
                 "5"},
        // What no write could put back on one line ends the value.
        ReadCase{"CarriageReturnEndsTheValue", "[T]\r\r\nK=1049\r\r\n", "T", "K", "1049"},
        ReadCase{"LoneCarriageReturnInside", "[T]\nK=AB\rCD\n", "T", "K", "AB"},
        ReadCase{"NulEndsTheValue",
                 Bytes("[T]\nK= 00 11\x00"
                       "22\n"),
                 "T", "K", "00 11"},
        ReadCase{"LongLineBefore", "[T]\nX=" + QByteArray(2 * 1024 * 1024, 'x') + "\nK=long\n", "T",
                 "K", "long"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, ReadingAMissingFileOrADirectoryGivesTheDefault) {
    // Nothing was put there yet, so this is the missing file. It has to come first, as the next
    // step takes the name for a directory.
    EXPECT_EQ(Read("T", "K"), QStringLiteral("DEF"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("test.ini")));
    EXPECT_EQ(Read("T", "K"), QStringLiteral("DEF"));
}

struct WriteCase {
    const char* name;
    // Null means that no file exists before the write; empty means a file without bytes.
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class IniWriteTest : public IniFileTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(IniWriteTest, ChangesOnlyItsOwnLine) {
    const WriteCase& c = GetParam();
    // isEmpty would be true for both cases, and the rows that start from "" would no longer write
    // into an existing empty file.
    if (!c.before.isNull())
        Put(c.before);
    ASSERT_TRUE(WritePrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                          QString::fromUtf8(c.value), Path()));
    // Compares the whole file, because reading the key back could not show a damaged neighbouring
    // line.
    EXPECT_EQ(Get(), c.after);
    // Needed beside the byte check for quoted values: " 00 11 " stands in the file with quotes,
    // and the read has to remove them again.
    EXPECT_EQ(Read(c.section, c.key), QString::fromUtf8(c.value));
}

// A replaced line is built anew from the caller's spelling, so "  language = 1 " becomes
// "LANGUAGE=1049", but it keeps its own line end, or none if it had none. A new key goes below the
// last line of its section that is not blank, leaving the blank lines before the next header. If
// that line has no end, one is added first. A new key goes into the first section of a name even
// when the second already holds it, since a read searches just the first.
INSTANTIATE_TEST_SUITE_P(
    Table, IniWriteTest,
    testing::Values(
        WriteCase{"NewFile", QByteArray(), "S", "K", "v", "[S]\nK=v\n"},
        WriteCase{"ReplaceKeepsEverythingElse",
                  "; comment\n\n[Mine]\nFOO=bar\n[S]\n# note\nK=old\nX=1\n\n[T]\nK=t\n", "S", "K",
                  "new", "; comment\n\n[Mine]\nFOO=bar\n[S]\n# note\nK=new\nX=1\n\n[T]\nK=t\n"},
        WriteCase{"CaseInsensitiveMatch", "[common]\n  language = 1 \nX=2\n", "COMMON", "LANGUAGE",
                  "1049", "[common]\nLANGUAGE=1049\nX=2\n"},
        WriteCase{"NewKeyAfterLastLineOfSection", "[S]\nA=1\n\n\n[T]\nB=2\n", "S", "K", "v",
                  "[S]\nA=1\nK=v\n\n\n[T]\nB=2\n"},
        WriteCase{"NewKeyInEmptySection", "[S]\n[T]\n", "S", "K", "v", "[S]\nK=v\n[T]\n"},
        WriteCase{"NewKeyAtEndWithoutNewline", "[S]\nA=1", "S", "K", "v", "[S]\nA=1\nK=v\n"},
        WriteCase{"NewSectionAtEnd", "[S]\nA=1\n", "T", "K", "v", "[S]\nA=1\n[T]\nK=v\n"},
        WriteCase{"NewSectionAfterMissingNewline", "X=1", "T", "K", "v", "X=1\n[T]\nK=v\n"},
        WriteCase{"CrLfFileGetsCrLf", "[S]\r\nA=1\r\n", "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n"},
        WriteCase{"EachLineKeepsItsOwnEnd", "[S]\r\nK=1\nL=2\r\n", "S", "K", "2",
                  "[S]\r\nK=2\nL=2\r\n"},
        WriteCase{"ReplaceLastLineWithoutEnd", "[S]\nK=1", "S", "K", "22", "[S]\nK=22"},
        WriteCase{"FirstOfDuplicateSections", "[S]\nA=1\n[S]\nK=1\n", "S", "K", "2",
                  "[S]\nA=1\nK=2\n[S]\nK=1\n"},
        WriteCase{"FirstOfDuplicateKeys", "[S]\nK=1\nK=1\n", "S", "K", "2", "[S]\nK=2\nK=1\n"},
        WriteCase{"KeyOutsideSectionsUntouched", "K=0\n[S]\nA=1\n", "S", "K", "2",
                  "K=0\n[S]\nA=1\nK=2\n"},
        WriteCase{"BinaryBytesAndNulKept", Bytes("[S]\n\x00\xff\xfe\nK=1\n\x80\x00"), "S", "K", "2",
                  Bytes("[S]\n\x00\xff\xfe\nK=2\n\x80\x00")},
        WriteCase{"LeadingBlanksAreQuoted", "", "S", "K", " 00 11 ", "[S]\nK=\" 00 11 \"\n"},
        WriteCase{"QuotedLookingValueIsQuoted", "", "S", "K", "'x'", "[S]\nK=\"'x'\"\n"},
        WriteCase{"InnerBlanksAsTheyStand", "", "S", "K", "00 11 22 33", "[S]\nK=00 11 22 33\n"},
        WriteCase{"EmptyValue", "[S]\nK=1\n", "S", "K", "", "[S]\nK=\n"},
        WriteCase{"Utf8", "", "S", "K", "\xc3\xa9", "[S]\nK=\xc3\xa9\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, LongLinesSurviveAWrite) {
    // 3 MiB in one line, so that an implementation with a fixed line buffer would cut or split it
    // and fail the comparison below.
    const QByteArray longLine = "X=" + QByteArray(3 * 1024 * 1024, 'y') + "\n";
    Put("[S]\n" + longLine + "K=1\n");
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"),
                                          QStringLiteral("2"), Path()));
    EXPECT_EQ(Get(), "[S]\n" + longLine + "K=2\n");
}

TEST_F(IniFileTest, RefusesWhatCannotBeOneLineAndLeavesTheFile) {
    const QByteArray before = "[S]\nK=1\n";
    Put(before);
    struct Bad {
        QString section, key, value;
    };
    // Each row would read back as something else. A line break or NUL would end the value early.
    // The key "K=1" would give the line "K=1=v", which reads as key K with value "1=v". A blank
    // key is empty once trimmed, and ";K" would be a comment. "S]" would give the header "[S]]",
    // which names S.
    const Bad bad[] = {
        {QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\nb")},
        {QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\rb")},
        {QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a") + QChar(0)},
        {QStringLiteral("S"), QStringLiteral("K=1"), QStringLiteral("v")},
        {QStringLiteral("S"), QStringLiteral(" "), QStringLiteral("v")},
        {QStringLiteral("S"), QStringLiteral(";K"), QStringLiteral("v")},
        {QStringLiteral("S]"), QStringLiteral("K"), QStringLiteral("v")},
        {QString(), QStringLiteral("K"), QStringLiteral("v")},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(WritePrivateProfileString(b.section, b.key, b.value, Path()))
            << b.section.toStdString() << "/" << b.key.toStdString();
        // Checked after every refusal, so that a write which empties the file before judging its
        // arguments is caught at the row that did it.
        EXPECT_EQ(Get(), before);
    }
}

TEST_F(IniFileTest, ValuesRoundTrip) {
    // Values whose form could be lost on the way: blanks or tabs at the edges, which a read trims,
    // quotes that belong to the value, and text such as "[S]" or ";c" that means something else at
    // the start of a line. The first creates the file; each later one replaces the same line, so
    // no quotes of the value before may remain.
    const char* values[] = {"",     " ",  "  lead", "trail  ", "\"q\"", "'q'",     "\"",
                            "a\tb", "\t", "x=y",    "[S]",     ";c",    "\xd0\xaf"};
    for (const char* v : values) {
        const QString value = QString::fromUtf8(v);
        ASSERT_TRUE(
            WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"), value, Path()));
        EXPECT_EQ(Read("S", "K"), value) << v;
    }
}

TEST_F(IniFileTest, ReplacementLeavesNoTemporaryFiles) {
    Put("[S]\nA=1\n");
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K%1").arg(i),
                                              QString::number(i), Path()));
    }
    // Hidden makes the listing include names with a leading dot, so a leftover temporary file of
    // that kind would count too.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("test.ini")});
    // Each new key lands below the one written before it, so the order of the writes is the order
    // in the file.
    EXPECT_EQ(Get(), "[S]\nA=1\nK0=0\nK1=1\nK2=2\nK3=3\nK4=4\n");
}

TEST_F(IniFileTest, ReplacementKeepsThePermissions) {
    Put("[S]\nK=1\n");
    // Rights for the owner alone differ from what a new file gets under a usual umask, so a
    // replacement with default rights would show.
    ASSERT_TRUE(QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner));
    // Read back and not built from the two flags above, because Qt also reports the rights of the
    // current user as flags of their own.
    const QFile::Permissions before = QFile::permissions(Path());
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"),
                                          QStringLiteral("2"), Path()));
    EXPECT_EQ(QFile::permissions(Path()), before);
}

TEST_F(IniFileTest, PipesAndDevicesAreNeitherReadNorReplaced) {
    const QString fifo = Path(QStringLiteral("pipe.ini"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe that has no writer can block, and /dev/zero never ends. Code that reads
    // before looking at the kind of file would hang here and not merely fail.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        EXPECT_EQ(GetPrivateProfileString(QStringLiteral("S"), QStringLiteral("K"),
                                          QStringLiteral("DEF"), path),
                  QStringLiteral("DEF"));
    }
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"),
                                           QStringLiteral("v"), fifo));
    // isFile is true for regular files only, so it would be true if a new file had been moved over
    // the pipe.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}

TEST_F(IniFileTest, WriteIntoMissingFolderFails) {
    // Three folders are missing on this path, and the write must not create them.
    const QString path = dir_.filePath(QStringLiteral("no/such/dir/a.ini"));
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"),
                                           QStringLiteral("v"), path));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(IniFileTest, WriteOverADirectoryFailsAndLeavesIt) {
    // The inner folder makes test.ini a directory with content, so its survival shows that nothing
    // was cleared away to make room for the file.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("test.ini/inner")));
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("S"), QStringLiteral("K"),
                                           QStringLiteral("v"), Path()));
    EXPECT_TRUE(QDir(Path()).exists(QStringLiteral("inner")));
    // A write that fails at its last step must also remove whatever it had prepared beside the
    // target.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("test.ini")});
}

} // namespace
