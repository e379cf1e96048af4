// The settings record of the process and its INI file.
//
// The six IP fields are "8-bit text in the system code page" by their nature.
// Here that code page is UTF-8, which holds every character a QString holds,
// so the 8-bit form would convert to and from QString without loss at every
// use; they are kept as QString, the form every window uses.
#pragma once

#include "Exceptions.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TAppSettings {
    std::int32_t Language = 0;
    bool AutoSave = false;
    bool DtCurrent = false;
    std::int32_t InterfaceType = 0;
    std::uint8_t Rs485Addr = 0;
    QString HostIp;
    QString ReaderIp;
    QString NetMask;
    QString NetGate;
    QString PriDnsIp;
    QString SecDnsIp;
    QString TestTag;
    QString EtalonTag;
    bool AuditToFile = false;
    bool AuditRewrite = false;
};

// Zero, false and empty until the first LoadSettings.
extern TAppSettings AppSettings;

// A key of the settings file could not be written; Message() is the text for
// the user.
class ESettingsWriteError : public Exception {
public:
    using Exception::Exception;
};

// The program's settings file (see AppPaths.h): beside the program in
// portable use, with the extension ".set".
QString DefaultSettingsFileName();

// Sets every field from fileName (the default file when empty); a missing or
// unusable value gives that field's default. Never fails.
void LoadSettings(const QString& fileName);

// For each IP address of AppSettings, as loaded from fileName (the default
// file when empty), that TextToIpMsbFirst would refuse: a line naming the key,
// the file and why. Empty when every address reads.
QStringList BadAddressSettings(const QString& fileName);

// Writes every field to fileName (the default file when empty), changing only
// the lines of the settings' own keys. Raises ESettingsWriteError at the first
// key that cannot be written; the keys before it stay written.
void SaveSettings(const QString& fileName);
