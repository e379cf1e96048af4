// How our containers present themselves to accessibility tools.
#pragma once

namespace platform {

// Qt gives a plain frame the accessible role of a window's border, which the
// AT-SPI bridge turns into "frame", the role of a top-level window. A screen
// reader then takes the nearest such container for the focused control's
// window, finds it inactive and stays silent. From this call on, frames
// inside a window are panels and the status bar is a status bar; their look
// is unchanged. Call once the QApplication exists: its end drops the rule.
void InstallContainerRoles();

// From this call on, screen readers read a mask edit's text as the edit
// shows it, literals and blanks included. Call once the QApplication exists.
void InstallMaskEditText();

} // namespace platform
