/*
 * Turns the connection options into a Target and starts the device library on it. ResolveTarget
 * first makes sure there is something to connect with, then loads the settings into the shared
 * AppSettings and lets the options override them, with CheckedIp and ParseAddresses vetting what
 * was typed. Only --rs485 can name several readers; the other ways give a single address.
 * StartLibrary takes the finished Target.
 */
#include "Target.h"

#include "Klx45Dll.h"
#include "RUtils.h"
#include "Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace cli {
namespace {

constexpr int kFirstAddress = 1;
constexpr int kLastAddress = 254;

std::optional<QString> CheckedIp(const std::string& text, const char* option, QString* error) {
    const QString ip = QString::fromStdString(text);
    if (IsValidIpText(ip))
        return ip;
    *error = QStringLiteral("%1: not an IPv4 address: %2").arg(QLatin1String(option), ip);
    return std::nullopt;
}

// The settings file can be opened; else the reason in *error.
bool Readable(const QString& path, QString* error) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return true;
    *error = QStringLiteral("--settings: cannot read %1: %2").arg(path, file.errorString());
    return false;
}

} // namespace

std::optional<std::uint16_t> ParseAddress(const std::string& text) {
    // Empty text would make stoul throw. At most nine digits keep the value, 999999999 at the
    // largest, inside even a 32-bit unsigned long, so the range check below decides and no
    // exception is thrown.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned long value = std::stoul(text, nullptr, 10);
    if (value < kFirstAddress || value > kLastAddress)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

reader::Connection Target::ConnectionTo(std::uint16_t address) const {
    reader::Connection c;
    c.ethernet = ethernet;
    c.readerIp = readerIp;
    c.address = address;
    return c;
}

std::optional<std::vector<std::uint16_t>> ParseAddresses(const std::string& text, QString* error) {
    std::vector<std::uint16_t> addresses;
    const QString all = QString::fromStdString(text);
    // An item without a dash splits into one piece, so front and back are the same and "5" is the
    // range 5 to 5. Empty text or a trailing comma gives an empty item, which ParseAddress
    // refuses, so a returned list holds at least one address.
    for (const QString& item : all.split(QLatin1Char(','))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        const std::optional<std::uint16_t> from = ParseAddress(ends.front().toStdString());
        const std::optional<std::uint16_t> to = ParseAddress(ends.back().toStdString());
        // Judged by its ends alone, "3-5-7" would pass as 3 to 7, hence the count of pieces.
        if (ends.size() > 2 || !from || !to || *to < *from) {
            *error = QStringLiteral("--rs485: \"%1\" is not an address from %2 to %3 or a "
                                    "rising range of them (3-7)")
                         .arg(item)
                         .arg(kFirstAddress)
                         .arg(kLastAddress);
            return std::nullopt;
        }
        for (int a = *from; a <= *to; ++a) {
            // The search covers all earlier items, so overlaps count as well: "3-5,4" fails at the
            // second 4.
            if (std::find(addresses.begin(), addresses.end(), a) != addresses.end()) {
                *error = QStringLiteral("--rs485: address %1 is named twice").arg(a);
                return std::nullopt;
            }
            addresses.push_back(static_cast<std::uint16_t>(a));
        }
    }
    return addresses;
}

std::optional<Target> ResolveTarget(const ConnectionOptions& options, QString* error,
                                    ExitStatus* exit) {
    *exit = kExitUsage;
    const QString settingsFile = QString::fromStdString(options.settings.value_or(std::string()));
    if (options.settings && !QFileInfo(settingsFile).isFile()) {
        *error = QStringLiteral("--settings: no such file: %1").arg(settingsFile);
        return std::nullopt;
    }
    const bool named = options.rs485 || options.ethernet;
    if (!options.settings && !named && !QFileInfo::exists(DefaultSettingsFileName())) {
        *error = QStringLiteral("no connection given: give --rs485 ADDRESS or --ethernet "
                                "READER_IP (or --settings FILE)");
        return std::nullopt;
    }
    // The default settings file must be readable only when the whole connection comes from it.
    // With --rs485 or --ethernet and no --settings, this test is skipped.
    if ((options.settings || !named) &&
        !Readable(options.settings ? settingsFile : DefaultSettingsFileName(), error)) {
        *exit = kExitFile;
        return std::nullopt;
    }
    // The settings give what the options leave out: the host IP, the address
    // Ethernet calls carry, or the whole connection.
    LoadSettings(settingsFile);
    Target t;
    t.hostIp = AppSettings.HostIp.trimmed();
    // An address of 0 in the settings becomes 1. The value serves the targets that do not come
    // from --rs485.
    const std::uint16_t settingsAddress = std::max<std::uint16_t>(AppSettings.Rs485Addr, 1);
    if (options.hostIp) {
        const std::optional<QString> host = CheckedIp(*options.hostIp, "--host-ip", error);
        if (!host)
            return std::nullopt;
        t.hostIp = *host;
    }
    // RS-485 is looked at first, so it wins when both interfaces are given, and the --ethernet
    // value is then not checked.
    if (options.rs485) {
        std::optional<std::vector<std::uint16_t>> list = ParseAddresses(*options.rs485, error);
        if (!list)
            return std::nullopt;
        t.addresses = std::move(*list);
        return t;
    }
    if (options.ethernet) {
        const std::optional<QString> ip = CheckedIp(*options.ethernet, "--ethernet", error);
        if (!ip)
            return std::nullopt;
        t.ethernet = true;
        t.readerIp = *ip;
    } else {
        // The settings' interface: 0 is Ethernet, as the desktop program has it.
        t.ethernet = AppSettings.InterfaceType == 0;
        t.readerIp = AppSettings.ReaderIp.trimmed();
        if (t.ethernet && !IsValidIpText(t.readerIp)) {
            *error = QStringLiteral("the settings hold no usable reader IP; give --ethernet or "
                                    "--rs485");
            return std::nullopt;
        }
    }
    // A bad host IP in the settings stops Ethernet only, as RS-485 has returned above. One from
    // --host-ip was checked whatever the interface.
    if (t.ethernet && !IsValidIpText(t.hostIp)) {
        *error = QStringLiteral("the settings hold no usable host IP; give --host-ip");
        return std::nullopt;
    }
    t.addresses = {settingsAddress};
    return t;
}

// A library already running is stopped first, and both IPs are set before DllStart. Success is
// read back from DllStarted.
bool StartLibrary(const Target& target) {
    if (DllStarted() != 0)
        DllStop();
    if (target.ethernet) {
        SetServerIp(TextToIpMsbFirst(target.hostIp));
        SetReaderIp(TextToIpMsbFirst(target.readerIp));
    }
    DllStart(target.ethernet ? 1 : 0);
    return DllStarted() != 0;
}

} // namespace cli
