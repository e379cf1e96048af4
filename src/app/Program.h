// The program's windows, created in their fixed order and destroyed together.
#pragma once

void CreateProgramWindows();
void DestroyProgramWindows();
