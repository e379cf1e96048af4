// The program, ended after the first cycle of its message loop: by then its
// windows are created, the reader is read and the main window is shown.
#include "Program.h"

int main(int argc, char* argv[]) {
    return RunProgram(argc, argv, true);
}
