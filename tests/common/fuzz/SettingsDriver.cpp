/*
 * Runs arbitrary bytes through load, save and load, and compares the two loaded records. They pass
 * through the global AppSettings, so runs must not overlap.
 */
#include "SettingsDriver.h"

#include "Settings.h"

#include <QFile>

#include <stdexcept>
#include <tuple>

namespace settingsfuzz {

namespace {

// The tuple holds references, so it must not outlive s. A new settings field has to be added here
// to be compared.
auto Fields(const TAppSettings& s) {
    return std::tie(s.Language, s.AutoSave, s.DtCurrent, s.InterfaceType, s.Rs485Addr, s.HostIp,
                    s.ReaderIp, s.NetMask, s.NetGate, s.PriDnsIp, s.SecDnsIp, s.TestTag,
                    s.EtalonTag, s.AuditToFile, s.AuditRewrite);
}

} // namespace

bool RunSettings(const std::uint8_t* data, std::size_t size, const QString& dir) {
    const QString path = dir + QStringLiteral("/fuzz.set");
    {
        // The block closes the file before LoadSettings opens it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            throw std::runtime_error("cannot write the fuzz settings file");
    }
    LoadSettings(path);
    const TAppSettings loaded = AppSettings;
    try {
        SaveSettings(path);
    } catch (const ESettingsWriteError&) {
        return false;
    }
    LoadSettings(path);
    return Fields(AppSettings) == Fields(loaded);
}

} // namespace settingsfuzz
