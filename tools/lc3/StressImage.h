// A language file built to cost its reader as much as the format allows:
// table entries that share one property record, records that overlap,
// resource names that overlap, one language directory shared by thousands of
// entries, and thousands of locale ids. Benchmarks and tests open it to show
// that time and memory stay in proportion to the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lc3 {

struct TStressShape {
    std::uint32_t locales = 20000;       // the last one is `lcid`
    std::uint32_t sharedEntries = 60000; // record-table entries naming one record
    std::uint32_t overlapping = 20000;   // records overlapping each other by 8 bytes
    std::uint32_t names = 60000;         // named entries with overlapping names
    std::uint32_t languages = 30000;     // entries of the language directory they share
};

// The file translates the caption of frmMain (class TfrmMain) to "Hostile"
// for `lcid`.
std::vector<std::uint8_t> BuildStressLanguageFile(std::uint32_t lcid,
                                                  const TStressShape& shape = TStressShape());

} // namespace lc3
