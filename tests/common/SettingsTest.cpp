/*
 * Exercises LoadSettings and SaveSettings through the global AppSettings record and a settings
 * file in a temporary folder. The fixture fills the record with values unlike the defaults before
 * a test starts, so a load has to overwrite them and a save has something recognisable to write.
 * Load tests put bytes into the file and look at the record; save tests go the other way and look
 * at the bytes. The defaults appear twice, as file text and as field checks, and the two must be
 * changed together.
 */
#include "Settings.h"
#include "TempFileTest.h"
#include "TxtConst.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The comparison with this text is byte for byte, so the order of sections and keys and the plain
// line feeds count as much as the values.
const QByteArray kDefaultFile = "[COMMON]\n"
                                "LANGUAGE=0\n"
                                "AUTOSAVE=1\n"
                                "DT_CURRENT=1\n"
                                "[INTERFACE]\n"
                                "INT_RS_485=0\n"
                                "RS485_ADDR=1\n"
                                "HOST_IP=192.168.0.72\n"
                                "READER_IP=192.168.0.198\n"
                                "NET_MASK=255.255.255.0\n"
                                "NET_GATE=192.168.0.1\n"
                                "PRI_DNS_IP=192.168.0.1\n"
                                "SEC_DNS_IP=192.168.0.2\n"
                                "[TAGS_FOR_TEST]\n"
                                "TEST_TAG=00 11 22 33\n"
                                "ETALON_TAG=00 11 22 33\n"
                                "[AUDIT]\n"
                                "TO_FILE=0\n"
                                "REWRITE=0\n";

// Values unlike every default, so a load that misses a field shows.
TAppSettings Dirty() {
    TAppSettings s;
    s.Language = 1031;
    s.AutoSave = false;
    s.DtCurrent = false;
    s.InterfaceType = 1;
    s.Rs485Addr = 77;
    s.HostIp = QStringLiteral("10.0.0.1");
    s.ReaderIp = QStringLiteral("10.0.0.2");
    s.NetMask = QStringLiteral("255.0.0.0");
    s.NetGate = QStringLiteral("10.0.0.254");
    s.PriDnsIp = QStringLiteral("10.0.0.3");
    s.SecDnsIp = QStringLiteral("10.0.0.4");
    s.TestTag = QStringLiteral("AB CD");
    s.EtalonTag = QStringLiteral("EF 01");
    s.AuditToFile = true;
    s.AuditRewrite = true;
    return s;
}

// Takes the record as an argument so that a test can pass a copy in which one deliberately loaded
// field has been put back to its default.
void ExpectDefaults(const TAppSettings& s) {
    EXPECT_EQ(s.Language, 0);
    EXPECT_TRUE(s.AutoSave);
    EXPECT_TRUE(s.DtCurrent);
    EXPECT_EQ(s.InterfaceType, 0);
    EXPECT_EQ(s.Rs485Addr, 1);
    EXPECT_EQ(s.HostIp, QStringLiteral("192.168.0.72"));
    EXPECT_EQ(s.ReaderIp, QStringLiteral("192.168.0.198"));
    EXPECT_EQ(s.NetMask, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(s.NetGate, QStringLiteral("192.168.0.1"));
    EXPECT_EQ(s.PriDnsIp, QStringLiteral("192.168.0.1"));
    EXPECT_EQ(s.SecDnsIp, QStringLiteral("192.168.0.2"));
    EXPECT_EQ(s.TestTag, QStringLiteral("00 11 22 33"));
    EXPECT_EQ(s.EtalonTag, QStringLiteral("00 11 22 33"));
    EXPECT_FALSE(s.AuditToFile);
    EXPECT_FALSE(s.AuditRewrite);
}

class SettingsTest : public TempFileTest {
protected:
    SettingsTest() : TempFileTest("klx.set") {}
    void SetUp() override {
        TempFileTest::SetUp();
        // AppSettings is global and still holds what the test before left in it, so it is made
        // dirty again here.
        AppSettings = Dirty();
    }
};

// A missing file is no error for a load: the dirty record is replaced by the defaults, and reading
// alone must not create the file.
TEST_F(SettingsTest, MissingFileGivesDefaults) {
    LoadSettings(Path());
    ExpectDefaults(AppSettings);
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(SettingsTest, UnusableFilesGiveDefaults) {
    // The length 26 is given because the text holds zero bytes: taken as a plain C string it would
    // end at its first byte and merely repeat the empty-file case.
    const QByteArray files[] = {
        "",
        QByteArray("\x00\xff\xfe\x01[COMMON\x00]\nLANGUAGE\x00=5\n", 26),
        QByteArray(100000, '\xff'),
        "[COMMON]\nLANGUAGE=yes\nAUTOSAVE=\nDT_CURRENT=0x\n[INTERFACE]\nRS485_ADDR=$\n",
        "LANGUAGE=5\nAUTOSAVE=0\n", // keys outside any section
    };
    for (const QByteArray& content : files) {
        // Without a fresh dirty record, the defaults left by the previous content would hide a
        // load that changed nothing.
        AppSettings = Dirty();
        Put(content);
        LoadSettings(Path());
        ExpectDefaults(AppSettings);
    }
    AppSettings = Dirty();
    // The file left by the loop has to go before a folder can take its name; the load then meets a
    // path that exists but cannot be read as a file.
    ASSERT_TRUE(QFile::remove(Path()));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("klx.set")));
    LoadSettings(Path());
    ExpectDefaults(AppSettings);
}

TEST_F(SettingsTest, LoadResetsFieldsTheFileLacks) {
    Put("[COMMON]\nLANGUAGE=1049\n");
    LoadSettings(Path());
    EXPECT_EQ(AppSettings.Language, 1049);
    // Putting the one loaded field back to 0 in a copy lets ExpectDefaults check that the other
    // fields lost their dirty values.
    TAppSettings expected = AppSettings;
    expected.Language = 0;
    ExpectDefaults(expected);
}

// The expectation is a function, not a value, because the rows look at fields of different types.
struct ValueCase {
    const char* section;
    const char* key;
    const char* value;
    std::function<bool(const TAppSettings&)> check;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a row; otherwise it
// would print the bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << '[' << c.section << "] " << c.key << '=' << c.value;
}

class SettingsValueTest : public SettingsTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(SettingsValueTest, LoadsValue) {
    const ValueCase& c = GetParam();
    // Starting with a QByteArray makes each plus a byte-array concatenation; two plain C strings
    // could not be added.
    Put(QByteArray("[") + c.section + "]\n" + c.key + "=" + c.value + "\n");
    LoadSettings(Path());
    EXPECT_TRUE(c.check(AppSettings)) << c.key << "=" << c.value;
}

// Numbers may be decimal or hexadecimal after 0x or $: $F7 is 15 * 16 + 7 = 247. The address keeps
// the low byte, so 300 gives 300 - 256 = 44 and -1 gives 255. Text that is no number, or one too
// large such as 99999999999, gives the key's default, which is why "yes" turns AUTOSAVE on but
// leaves TO_FILE off. Other numbers than 0 count as true. Blanks vanish from IP texts but stay
// inside tags, where quotes also keep a trailing one.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsValueTest,
    testing::Values(
        ValueCase{"INTERFACE", "RS485_ADDR", "300", [](auto& s) { return s.Rs485Addr == 44; }},
        ValueCase{"INTERFACE", "RS485_ADDR", "-1", [](auto& s) { return s.Rs485Addr == 255; }},
        ValueCase{"INTERFACE", "RS485_ADDR", "0x10", [](auto& s) { return s.Rs485Addr == 16; }},
        ValueCase{"INTERFACE", "RS485_ADDR", "$F7", [](auto& s) { return s.Rs485Addr == 247; }},
        ValueCase{"INTERFACE", "RS485_ADDR", "abc", [](auto& s) { return s.Rs485Addr == 1; }},
        ValueCase{"INTERFACE", "RS485_ADDR", "0x", [](auto& s) { return s.Rs485Addr == 1; }},
        ValueCase{"INTERFACE", "RS485_ADDR", "7 8", [](auto& s) { return s.Rs485Addr == 1; }},
        ValueCase{"interface", "rs485_addr", " 9 ", [](auto& s) { return s.Rs485Addr == 9; }},
        ValueCase{"COMMON", "LANGUAGE", "$419", [](auto& s) { return s.Language == 1049; }},
        ValueCase{"COMMON", "LANGUAGE", "0X409", [](auto& s) { return s.Language == 1033; }},
        ValueCase{"COMMON", "LANGUAGE", "99999999999", [](auto& s) { return s.Language == 0; }},
        ValueCase{"COMMON", "AUTOSAVE", "0x10", [](auto& s) { return s.AutoSave; }},
        ValueCase{"COMMON", "AUTOSAVE", "yes", [](auto& s) { return s.AutoSave; }},
        ValueCase{"COMMON", "AUTOSAVE", "0", [](auto& s) { return !s.AutoSave; }},
        ValueCase{"COMMON", "AUTOSAVE", "0x0", [](auto& s) { return !s.AutoSave; }},
        ValueCase{"COMMON", "DT_CURRENT", "-5", [](auto& s) { return s.DtCurrent; }},
        ValueCase{"AUDIT", "TO_FILE", "yes", [](auto& s) { return !s.AuditToFile; }},
        ValueCase{"AUDIT", "TO_FILE", "2", [](auto& s) { return s.AuditToFile; }},
        ValueCase{"AUDIT", "REWRITE", "$1", [](auto& s) { return s.AuditRewrite; }},
        ValueCase{"INTERFACE", "INT_RS_485", "1", [](auto& s) { return s.InterfaceType == 1; }},
        ValueCase{"INTERFACE", "HOST_IP", "192. 168. 0. 72",
                  [](auto& s) { return s.HostIp == QStringLiteral("192.168.0.72"); }},
        ValueCase{"INTERFACE", "SEC_DNS_IP", "\"  10.0.0  .1 \"",
                  [](auto& s) { return s.SecDnsIp == QStringLiteral("10.0.0.1"); }},
        ValueCase{"INTERFACE", "NET_MASK", "",
                  [](auto& s) { return s.NetMask.isEmpty(); }}, // present but empty
        ValueCase{"TAGS_FOR_TEST", "TEST_TAG", "AB  CD EF",
                  [](auto& s) { return s.TestTag == QStringLiteral("AB  CD EF"); }},
        ValueCase{"TAGS_FOR_TEST", "ETALON_TAG", "\"01 02 \"",
                  [](auto& s) { return s.EtalonTag == QStringLiteral("01 02 "); }}));

TEST_F(SettingsTest, NewFileHoldsEverySectionAndKeyInOrder) {
    // The file does not exist yet, so this load only swaps the dirty record for the defaults that
    // the save then writes.
    LoadSettings(Path());
    SaveSettings(Path());
    EXPECT_EQ(Get(), kDefaultFile);
}

// The blanks are dropped on the way to the file; the text in memory stays as it was entered.
TEST_F(SettingsTest, SaveRemovesBlanksFromIpTextsButNotFromTheRecord) {
    AppSettings.ReaderIp = QStringLiteral("192.168.0  .198");
    SaveSettings(Path());
    EXPECT_TRUE(Get().contains("\nREADER_IP=192.168.0.198\n"));
    EXPECT_EQ(AppSettings.ReaderIp, QStringLiteral("192.168.0  .198"));
}

TEST_F(SettingsTest, SaveAndLoadRoundTrip) {
    AppSettings.TestTag = QStringLiteral(" 00 11 22 33 "); // blanks as the key filter leaves them
    AppSettings.Rs485Addr = 240;
    AppSettings.Language = -1;
    // The copy is taken before the load, which overwrites the global record.
    const TAppSettings saved = AppSettings;
    SaveSettings(Path());
    // cleanPath turns "/./klx.set" into "/klx.set", so this reads the file just saved.
    LoadSettings(QDir::cleanPath(dir_.path() + QStringLiteral("/./klx.set")));
    EXPECT_EQ(AppSettings.Language, saved.Language);
    EXPECT_EQ(AppSettings.AutoSave, saved.AutoSave);
    EXPECT_EQ(AppSettings.DtCurrent, saved.DtCurrent);
    EXPECT_EQ(AppSettings.InterfaceType, saved.InterfaceType);
    EXPECT_EQ(AppSettings.Rs485Addr, saved.Rs485Addr);
    EXPECT_EQ(AppSettings.HostIp, saved.HostIp);
    EXPECT_EQ(AppSettings.ReaderIp, saved.ReaderIp);
    EXPECT_EQ(AppSettings.NetMask, saved.NetMask);
    EXPECT_EQ(AppSettings.NetGate, saved.NetGate);
    EXPECT_EQ(AppSettings.PriDnsIp, saved.PriDnsIp);
    EXPECT_EQ(AppSettings.SecDnsIp, saved.SecDnsIp);
    EXPECT_EQ(AppSettings.TestTag, saved.TestTag);
    EXPECT_EQ(AppSettings.EtalonTag, saved.EtalonTag);
    EXPECT_EQ(AppSettings.AuditToFile, saved.AuditToFile);
    EXPECT_EQ(AppSettings.AuditRewrite, saved.AuditRewrite);
}

TEST_F(SettingsTest, SaveKeepsForeignSectionsAndKeys) {
    Put("; written by hand\r\n[MINE]\r\nX=1\r\n[COMMON]\r\nLANGUAGE=5\r\nOWN=keep\r\n");
    SaveSettings(Path());
    const QByteArray after = Get();
    // LANGUAGE is replaced where it stands, with 1031 from the dirty record, while AUTOSAVE is
    // missing and goes to the end of its own section, after OWN. Added lines take the CRLF endings
    // the file already uses.
    EXPECT_TRUE(after.startsWith("; written by hand\r\n[MINE]\r\nX=1\r\n[COMMON]\r\n"
                                 "LANGUAGE=1031\r\nOWN=keep\r\nAUTOSAVE=0\r\n"))
        << after.toStdString();
    EXPECT_TRUE(after.endsWith("[AUDIT]\r\nTO_FILE=1\r\nREWRITE=1\r\n"));
}

TEST_F(SettingsTest, SaveIntoMissingFolderRaisesUnableToWrite) {
    const QString path = dir_.filePath(QStringLiteral("missing/klx.set"));
    try {
        SaveSettings(path);
        // A save that returned normally would skip the handler below and pass unnoticed without
        // this.
        FAIL() << "no error raised";
    } catch (const ESettingsWriteError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + path);
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsTest, SaveOverADirectoryRaises) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("klx.set")));
    EXPECT_THROW(SaveSettings(Path()), ESettingsWriteError);
    EXPECT_TRUE(QFileInfo(Path()).isDir());
}

// Keys are written one by one in file order. SEC_DNS_IP is the last before the tags, so it is in
// the file, while the line break in TEST_TAG stops the save before even the header of its section
// appears.
TEST_F(SettingsTest, FailedKeyEndsTheSaveWithEarlierKeysWritten) {
    AppSettings.TestTag = QStringLiteral("00\n11"); // no INI line can hold it
    const TAppSettings before = AppSettings;
    EXPECT_THROW(SaveSettings(Path()), ESettingsWriteError);
    const QByteArray after = Get();
    EXPECT_TRUE(after.contains("SEC_DNS_IP=10.0.0.4\n"));
    EXPECT_FALSE(after.contains("TAGS_FOR_TEST"));
    EXPECT_FALSE(after.contains("AUDIT"));
    EXPECT_EQ(AppSettings.TestTag, before.TestTag);
}

TEST_F(SettingsTest, WriteErrorTextComesFromTheResourceString) {
    const platform::TLoadResStringProc saved = platform::LoadResStringTarget();
    // The lambda captures nothing, so it converts to the plain function pointer the target holds.
    // It answers for one identifier and passes the rest on to the built-in lookup.
    platform::LoadResStringTarget() = [](platform::PResStringRec rec) {
        return rec->Identifier == SUnableToWrite.Identifier
                   ? QStringLiteral("\"%s\": Schreiben fehlgeschlagen")
                   : platform::BuiltinLoadResString(rec);
    };
    const QString path = dir_.filePath(QStringLiteral("missing/klx.set"));
    QString message;
    try {
        SaveSettings(path);
    } catch (const ESettingsWriteError& e) {
        message = e.Message();
    }
    // The target is shared by the whole process, so it is put back before the result is judged.
    // The quotes round %s in the translation are gone from the expected message.
    platform::LoadResStringTarget() = saved;
    EXPECT_EQ(message, path + QStringLiteral(": Schreiben fehlgeschlagen"));
}

TEST(SettingsFile, DefaultNameIsBesideTheProgram) {
    // Only the ending is compared, as the folder in front of it depends on where the test program
    // lies.
    EXPECT_TRUE(DefaultSettingsFileName().endsWith(QStringLiteral("/common_tests.set")))
        << DefaultSettingsFileName().toStdString();
}

} // namespace
