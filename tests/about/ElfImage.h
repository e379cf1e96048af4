// Small ELF files with the sections a test asks for, in either class.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace elf_image {

// Writes the low byte first: 62 in two bytes becomes 3E 00. It overwrites and does not extend, so
// `out` must already reach to at + width.
inline void Put(QByteArray& out, qsizetype at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An executable-looking file: header, the sections' bytes, the section names
// and the section headers (a null entry, the sections, the names).
inline QByteArray Build(const std::vector<std::pair<QByteArray, QByteArray>>& sections,
                        bool wide = true) {
    // The sizes ELF fixes for the file header and for one section header, in 64-bit and 32-bit
    // files.
    const int headerSize = wide ? 64 : 52;
    const int entrySize = wide ? 64 : 40;
    QByteArray out(headerSize, '\0');
    // The magic, the class, little-endian order and version 1. The literal is split because the E
    // after \x7F would be read as another hex digit.
    out.replace(0, 7,
                QByteArray("\x7F"
                           "ELF") +
                    char(wide ? 2 : 1) + char(1) + char(1));
    Put(out, 0x10, 2, 2);             // executable
    Put(out, 0x12, wide ? 62 : 3, 2); // x86-64 or i386
    Put(out, 0x14, 1, 4);
    struct Placed {
        std::uint64_t name, offset, size, type;
    };
    std::vector<Placed> placed;
    // Begins with a zero byte, so offset 0 is the empty name that the null entry refers to.
    QByteArray names(1, '\0');
    for (const auto& [name, bytes] : sections) {
        while (out.size() % 4 != 0)
            out.append('\0');
        // Recorded after the padding and before the bytes are added, so the offset is where they
        // start. Type 1 is program data; the 3 further down is a string table.
        placed.push_back({static_cast<std::uint64_t>(names.size()),
                          static_cast<std::uint64_t>(out.size()),
                          static_cast<std::uint64_t>(bytes.size()), 1});
        names += name + '\0';
        out += bytes;
    }
    const auto namesName = static_cast<std::uint64_t>(names.size());
    // The table holds its own name too, so this must come before its size is taken. After a lone
    // ".text" at offset 1, that name is at 7.
    names += QByteArray(".shstrtab") + '\0';
    placed.push_back({namesName, static_cast<std::uint64_t>(out.size()),
                      static_cast<std::uint64_t>(names.size()), 3});
    out += names;
    while (out.size() % 8 != 0)
        out.append('\0');
    const qsizetype shoff = out.size();
    out.append(QByteArray(entrySize * static_cast<qsizetype>(placed.size() + 1), '\0'));
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // Entry 0 stays all zero, as ELF requires, so section i goes into slot i + 1.
        const qsizetype at = shoff + entrySize * static_cast<qsizetype>(i + 1);
        Put(out, at, placed[i].name, 4);
        Put(out, at + 4, placed[i].type, 4);
        Put(out, at + (wide ? 0x18 : 0x10), placed[i].offset, wide ? 8 : 4);
        Put(out, at + (wide ? 0x20 : 0x14), placed[i].size, wide ? 8 : 4);
    }
    Put(out, wide ? 0x28 : 0x20, static_cast<std::uint64_t>(shoff), wide ? 8 : 4);
    Put(out, wide ? 0x34 : 0x28, static_cast<std::uint64_t>(headerSize), 2);
    Put(out, wide ? 0x3A : 0x2E, static_cast<std::uint64_t>(entrySize), 2);
    // The count includes the null entry, and the names come last. One section gives a count of 3
    // and a names index of 2.
    Put(out, wide ? 0x3C : 0x30, placed.size() + 1, 2);
    Put(out, wide ? 0x3E : 0x32, placed.size(), 2);
    return out;
}

} // namespace elf_image
