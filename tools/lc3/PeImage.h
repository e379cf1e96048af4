// Writing a minimal resource-only image in the Windows executable-image
// format: headers, one ".rsrc" section, no code. Windows can load it as a
// data file, and so can our reader.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace lc3 {

enum class TImageKind { Pe32, Pe32Plus };

// An RT_RCDATA resource under a name or, with an empty name, under a
// numeric id (which our reader never finds: tests use it to prove that).
struct TPeResource {
    QString name;
    std::uint16_t id = 0;
    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> BuildResourceImage(const std::vector<TPeResource>& resources,
                                             TImageKind kind);

// The relative virtual address at which the ".rsrc" section is loaded.
constexpr std::uint32_t kResourceRva = 0x1000;

// An image around a ".rsrc" section written by the caller, whose data
// entries address it from kResourceRva on.
std::vector<std::uint8_t> BuildImageAround(const std::vector<std::uint8_t>& rsrc, TImageKind kind);

} // namespace lc3
