// A commissioning with every configuration value and every kind of step, for
// the report's tests and benchmark and for whatever stores or prints one.
#pragma once

#include "Commissioning.h"

namespace sample {

// Every field present; site, gate and installer with German and Cyrillic
// letters and markup characters. The car sensor of channel 1 passed, the
// gate sensor of channel 1 failed, channel 2's radio was skipped; channel 1's
// radio step has 12 cycles.
fleet::Commissioning SampleCommissioning();

} // namespace sample
