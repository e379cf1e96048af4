/*
 * Moves the AppSettings record to and from an INI file through platform::GetPrivateProfileString
 * and WritePrivateProfileString. A constant for each field ties together section, key name and
 * default, and LoadSettings and SaveSettings go through the same constants, so a value is read
 * back from where it was written. Typed helpers sit in between: integers and flags travel as
 * decimal text, and a failed write becomes an exception. BadAddressSettings examines the addresses
 * already in the record, so it tells something about the file only after LoadSettings.
 */
#include "Settings.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "RUtils.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <utility>

TAppSettings AppSettings;

namespace {

// Sections and keys of the file, in the order of a new file, with defaults.
const QString kCommon = QStringLiteral("COMMON");
const QString kInterface = QStringLiteral("INTERFACE");
const QString kTagsForTest = QStringLiteral("TAGS_FOR_TEST");
const QString kAudit = QStringLiteral("AUDIT");

// section is a reference, not a copy. The section names it refers to are defined earlier in this
// file, so they are constructed before the keys and destroyed after them; keep that order when
// adding a section.
struct IntKey {
    const QString& section;
    QString key;
    std::int32_t defaultValue;
};

struct TextKey {
    const QString& section;
    QString key;
    QString defaultValue;
};

const IntKey kLanguage{kCommon, QStringLiteral("LANGUAGE"), 0};
const IntKey kAutoSave{kCommon, QStringLiteral("AUTOSAVE"), 1};
const IntKey kDtCurrent{kCommon, QStringLiteral("DT_CURRENT"), 1};
const IntKey kInterfaceType{kInterface, QStringLiteral("INT_RS_485"), 0};
const IntKey kRs485Addr{kInterface, QStringLiteral("RS485_ADDR"), 1};
const TextKey kHostIp{kInterface, QStringLiteral("HOST_IP"), QStringLiteral("192.168.0.72")};
const TextKey kReaderIp{kInterface, QStringLiteral("READER_IP"), QStringLiteral("192.168.0.198")};
const TextKey kNetMask{kInterface, QStringLiteral("NET_MASK"), QStringLiteral("255.255.255.0")};
const TextKey kNetGate{kInterface, QStringLiteral("NET_GATE"), QStringLiteral("192.168.0.1")};
const TextKey kPriDnsIp{kInterface, QStringLiteral("PRI_DNS_IP"), QStringLiteral("192.168.0.1")};
const TextKey kSecDnsIp{kInterface, QStringLiteral("SEC_DNS_IP"), QStringLiteral("192.168.0.2")};
const TextKey kTestTag{kTagsForTest, QStringLiteral("TEST_TAG"), QStringLiteral("00 11 22 33")};
const TextKey kEtalonTag{kTagsForTest, QStringLiteral("ETALON_TAG"), QStringLiteral("00 11 22 33")};
const IntKey kAuditToFile{kAudit, QStringLiteral("TO_FILE"), 0};
const IntKey kAuditRewrite{kAudit, QStringLiteral("REWRITE"), 0};

QString ChosenFile(const QString& fileName) {
    return fileName.isEmpty() ? DefaultSettingsFileName() : fileName;
}

// The default stands in for an absent key only. A malformed address is returned as it is written,
// and BadAddressSettings reports it later.
QString ReadText(const TextKey& k, const QString& file) {
    return platform::GetPrivateProfileString(k.section, k.key, k.defaultValue, file);
}

// Reads with an empty fallback, so that an absent key and a malformed text both fail in
// TryStrToInt and end at defaultValue. "$10" gives 16, while "12x" under AUTOSAVE gives 1.
std::int32_t ReadInteger(const IntKey& k, const QString& file) {
    std::int32_t value = 0;
    const QString text = platform::GetPrivateProfileString(k.section, k.key, QString(), file);
    return TryStrToInt(text, value) ? value : k.defaultValue;
}

// Any integer but 0 counts as true, so "2" and "-1" switch a flag on. Text that is no integer
// takes the key's default, not false.
bool ReadBool(const IntKey& k, const QString& file) {
    return ReadInteger(k, file) != 0;
}

// WriteText and WriteInteger both end here, so a failed write is noticed in one place. The message
// names the file but not the key.
void Write(const QString& section, const QString& key, const QString& value, const QString& file) {
    if (!platform::WritePrivateProfileString(section, key, value, file))
        throw ESettingsWriteError(FormatText(ResText(SUnableToWrite), {file}));
}

void WriteText(const TextKey& k, const QString& value, const QString& file) {
    Write(k.section, k.key, value, file);
}

void WriteInteger(const IntKey& k, std::int32_t value, const QString& file) {
    Write(k.section, k.key, QString::number(value), file);
}

void WriteBool(const IntKey& k, bool value, const QString& file) {
    WriteInteger(k, value ? 1 : 0, file);
}

} // namespace

QString DefaultSettingsFileName() {
    return platform::SettingsFile();
}

void LoadSettings(const QString& fileName) {
    const QString file = ChosenFile(fileName);
    AppSettings.Language = ReadInteger(kLanguage, file);
    AppSettings.AutoSave = ReadBool(kAutoSave, file);
    AppSettings.DtCurrent = ReadBool(kDtCurrent, file);
    AppSettings.InterfaceType = ReadInteger(kInterfaceType, file);
    // Keeps the low eight bits instead of refusing larger numbers: 257 becomes 1, 300 becomes 44
    // and -1 becomes 255.
    AppSettings.Rs485Addr = static_cast<std::uint8_t>(ReadInteger(kRs485Addr, file) & 0xFF);
    AppSettings.HostIp = StripSpaces(ReadText(kHostIp, file));
    AppSettings.ReaderIp = StripSpaces(ReadText(kReaderIp, file));
    AppSettings.NetMask = StripSpaces(ReadText(kNetMask, file));
    AppSettings.NetGate = StripSpaces(ReadText(kNetGate, file));
    AppSettings.PriDnsIp = StripSpaces(ReadText(kPriDnsIp, file));
    AppSettings.SecDnsIp = StripSpaces(ReadText(kSecDnsIp, file));
    // The tag texts keep the blanks between their hexadecimal pairs; HexToInt ignores them when
    // the number is needed.
    AppSettings.TestTag = ReadText(kTestTag, file);
    AppSettings.EtalonTag = ReadText(kEtalonTag, file);
    AppSettings.AuditToFile = ReadBool(kAuditToFile, file);
    AppSettings.AuditRewrite = ReadBool(kAuditRewrite, file);
}

// fileName only names the file in the lines returned; nothing is read from it. Pass the name given
// to LoadSettings, or the lines blame the wrong file.
QStringList BadAddressSettings(const QString& fileName) {
    const QString file = ChosenFile(fileName);
    // Pairs each key with the live field, without copying the text. A further address field needs
    // a row here besides its lines in LoadSettings and SaveSettings.
    const std::pair<const TextKey*, const QString*> addresses[] = {
        {&kHostIp, &AppSettings.HostIp},     {&kReaderIp, &AppSettings.ReaderIp},
        {&kNetMask, &AppSettings.NetMask},   {&kNetGate, &AppSettings.NetGate},
        {&kPriDnsIp, &AppSettings.PriDnsIp}, {&kSecDnsIp, &AppSettings.SecDnsIp}};
    QStringList lines;
    for (const auto& [key, text] : addresses) {
        const QString error = IpTextError(*text);
        if (!error.isEmpty())
            lines << FormatText(ResText(SBadAddressSetting), {key->key, file, error});
    }
    return lines;
}

// The order below decides what a failure leaves behind: when HOST_IP cannot be written, the five
// keys before it already hold their new values.
void SaveSettings(const QString& fileName) {
    const QString file = ChosenFile(fileName);
    WriteInteger(kLanguage, AppSettings.Language, file);
    WriteBool(kAutoSave, AppSettings.AutoSave, file);
    WriteBool(kDtCurrent, AppSettings.DtCurrent, file);
    WriteInteger(kInterfaceType, AppSettings.InterfaceType, file);
    WriteInteger(kRs485Addr, AppSettings.Rs485Addr, file);
    // Stripped again because the field may have been given padded text since loading. The record
    // itself keeps its blanks.
    WriteText(kHostIp, StripSpaces(AppSettings.HostIp), file);
    WriteText(kReaderIp, StripSpaces(AppSettings.ReaderIp), file);
    WriteText(kNetMask, StripSpaces(AppSettings.NetMask), file);
    WriteText(kNetGate, StripSpaces(AppSettings.NetGate), file);
    WriteText(kPriDnsIp, StripSpaces(AppSettings.PriDnsIp), file);
    WriteText(kSecDnsIp, StripSpaces(AppSettings.SecDnsIp), file);
    WriteText(kTestTag, AppSettings.TestTag, file);
    WriteText(kEtalonTag, AppSettings.EtalonTag, file);
    WriteBool(kAuditToFile, AppSettings.AuditToFile, file);
    WriteBool(kAuditRewrite, AppSettings.AuditRewrite, file);
}
