// The windows a user opens only now and then, the fleet inventory and the
// commissioning wizard, live in a module of their own that the program opens
// when one of them is first asked for: starting the program neither loads nor
// relocates their code.
#pragma once

#include <QString>

class FleetRecorder;
class QWidget;

namespace reader {
struct Connection;
}

struct TOnDemandWindows {
    // Runs the commissioning wizard modally over parent; true when a
    // reader-configuration file was applied on the way.
    bool (*Commission)(const reader::Connection& connection, const QString& settingsFile,
                       QWidget* parent);
    // The fleet inventory window, made and parented to parent when window is
    // nullptr, then shown and brought forward; the window shown.
    QWidget* (*ShowFleetInventory)(QWidget* window, FleetRecorder& recorder, QWidget* parent);
};

// The windows, from the module opened at the first call; nullptr with error
// set when the module is missing or not of this program.
const TOnDemandWindows* OnDemandWindows(QString& error);

// The windows as compiled into a program that links them itself, which then
// opens no module; nullptr goes back to the module.
void UseLinkedWindows(const TOnDemandWindows* windows);

// The windows' own table, in the module and in a program that links them.
const TOnDemandWindows& LinkedWindows();

// programVersion: the opening program's; a module of another version gives
// nullptr and says why in error.
using KlxOpenWindows = const TOnDemandWindows* (*)(const char* programVersion, QString* error);
inline constexpr char kWindowsEntry[] = "klx45r_windows";
inline constexpr char kWindowsModuleFile[] = "libklx45r-windows.so";
