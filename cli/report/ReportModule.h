// The report module's one entry, between `klx45r fleet report` and the
// module it opens at run time: plain C, so nothing of either side's C++
// crosses. The module brings Qt Gui with it; klx45r itself links none.
#pragma once

#include <cstddef>

extern "C" {

// Takes bytes the module hands back: the PDF, or a message in UTF-8.
using KlxReportSink = void (*)(void* context, const char* data, std::size_t size);

// Draws the commissioning given as its stored JSON text, in its own language
// taken from the language file (a UTF-8 path). On success gives the whole
// PDF to `pdf` once and answers 0; otherwise gives a sentence to `message`
// and answers nonzero. Makes the process's Qt Gui application on the
// offscreen platform when there is none.
int klx45r_draw_commissioning_report(const char* json, std::size_t jsonSize,
                                     const char* languageFile, KlxReportSink pdf,
                                     KlxReportSink message, void* context);
}

// The name klx45r resolves, and the module's file.
inline constexpr char kReportEntry[] = "klx45r_draw_commissioning_report";
inline constexpr char kReportModuleFile[] = "libklx45r-report.so";
