// Resource-only modules: a file in the Windows executable-image format (PE32
// or PE32+) opened as data, whose RT_RCDATA resources are looked up by name.
// Nothing in the file is ever run; only its resource section is read.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

constexpr std::uint32_t DONT_RESOLVE_DLL_REFERENCES = 0x1;
constexpr std::uint32_t LOAD_LIBRARY_AS_DATAFILE = 0x2;
constexpr std::uintptr_t RT_RCDATA = 10;

// One resource's bytes inside a module's copy of the file.
struct TResInfo {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// No class name or resource-string number is longer; longer names are not
// indexed, so a file cannot make the index cost more than its own bytes.
constexpr qsizetype kMaxNameLength = 255;

// A resource name inside the file: little-endian UTF-16 units, compared and
// hashed in upper case.
struct TResName {
    const std::uint8_t* units;
    std::uint32_t length;
    std::size_t hash;
};
struct TResNameHash {
    std::size_t operator()(const TResName& n) const;
};
struct TResNameEqual {
    bool operator()(const TResName& a, const TResName& b) const;
};
using TResNameIndex = std::unordered_map<TResName, TResInfo, TResNameHash, TResNameEqual>;

// A whole file read into memory and checked once; the RT_RCDATA resources
// with a name are indexed by that name in upper case.
class TResModule {
public:
    // nullptr when the file cannot be read or fails any check.
    static std::unique_ptr<TResModule> Open(const QString& fileName);
    // The same for bytes already in memory (tests, tools).
    static std::unique_ptr<TResModule> FromBytes(std::vector<std::uint8_t> bytes);

    // The resource named `name` (case-insensitive), or nullptr.
    const TResInfo* Find(const QString& name) const;
    // The resource whose name is the decimal text of `number` (no sign, no
    // leading zero), or nullptr; costs no text at all.
    const TResInfo* FindNumbered(std::uint32_t number) const;
    // Every indexed name, in upper case, sorted.
    std::vector<QString> Names() const;

private:
    explicit TResModule(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool Parse();

    std::vector<std::uint8_t> bytes_;
    TResNameIndex index_;
    // Names that are decimal numbers, as string resources are named, by value.
    std::unordered_map<std::uint32_t, TResInfo> numbered_;
};

// Windows-like operations on top of TResModule; a handle of 0 means failure.
using HMODULE = std::uintptr_t;
using HRSRC = const TResInfo*;
using HGLOBAL = const TResInfo*;

// Only data-file loading exists: without LOAD_LIBRARY_AS_DATAFILE in flags
// the call fails, since nothing in a module can be run here.
HMODULE LoadLibraryExW(const char16_t* fileName, void* reserved, std::uint32_t flags);
// Names only: a numeric resource id is never found, "#123" included.
HRSRC FindResourceW(HMODULE module, const char16_t* name, std::uintptr_t type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);
std::uint32_t SizeofResource(HMODULE module, HRSRC resource);
bool FreeLibrary(HMODULE module);

// The module behind a handle that LoadLibraryExW gave, or nullptr.
const TResModule* ModuleOf(HMODULE module);

} // namespace platform
