// The program's windows, created in their fixed order and destroyed together.
#pragma once

void CreateProgramWindows();
void DestroyProgramWindows();

// Runs the program: the application objects, the windows, the main window
// shown, then the message loop until the main window closes. With
// `quitWhenStarted` the loop ends after its first cycle instead, once the
// start-up and its read-out are done (for measuring the start-up).
int RunProgram(int& argc, char** argv, bool quitWhenStarted);
