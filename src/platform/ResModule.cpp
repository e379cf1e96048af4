#include "ResModule.h"

#include <QFile>

#include <algorithm>
#include <unordered_set>

namespace platform {

namespace {

// Language files are small; anything this big is no language file, and we
// would rather refuse it than read it into memory.
constexpr qint64 kMaxFileSize = qint64(256) << 20;

constexpr std::uint32_t kHighBit = 0x80000000u;

bool InRange(std::size_t offset, std::size_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

// Little-endian reads that refuse to leave the buffer.
class TBytes {
public:
    TBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Has(std::size_t offset, std::size_t length) const {
        return InRange(offset, length, size_);
    }
    bool U16(std::size_t offset, std::uint32_t& value) const {
        if (!Has(offset, 2))
            return false;
        value = std::uint32_t(data_[offset]) | std::uint32_t(data_[offset + 1]) << 8;
        return true;
    }
    bool U32(std::size_t offset, std::uint32_t& value) const {
        if (!Has(offset, 4))
            return false;
        value = std::uint32_t(data_[offset]) | std::uint32_t(data_[offset + 1]) << 8 |
                std::uint32_t(data_[offset + 2]) << 16 | std::uint32_t(data_[offset + 3]) << 24;
        return true;
    }
    const std::uint8_t* At(std::size_t offset) const { return data_ + offset; }
    std::size_t Size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

struct TSection {
    std::uint32_t virtualAddress;
    std::uint32_t span; // bytes of the section that come from the file
    std::uint32_t rawPointer;
};

// Maps a range of relative virtual addresses to file offsets; a range must
// lie inside the file-backed part of one section and inside the file.
class TSectionMap {
public:
    bool Load(const TBytes& file, std::size_t tableOffset, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = tableOffset + std::size_t(i) * 40;
            std::uint32_t virtualSize = 0, va = 0, rawSize = 0, rawPointer = 0;
            if (!file.U32(at + 8, virtualSize) || !file.U32(at + 12, va) ||
                !file.U32(at + 16, rawSize) || !file.U32(at + 20, rawPointer))
                return false;
            // Bytes past the virtual size are not part of the image.
            const std::uint32_t span = virtualSize != 0 ? std::min(virtualSize, rawSize) : rawSize;
            sections_.push_back({va, span, rawPointer});
        }
        return true;
    }

    // The file-backed rest of the section from `rva` on, as the system
    // loader sees a data directory: by its start, whatever its size field says.
    bool Tail(std::uint32_t rva, std::size_t fileSize, std::size_t& offset,
              std::size_t& length) const {
        for (const TSection& s : sections_) {
            if (rva < s.virtualAddress || rva - s.virtualAddress >= s.span)
                continue;
            const std::uint32_t delta = rva - s.virtualAddress;
            offset = std::size_t(s.rawPointer) + delta;
            length = s.span - delta;
            return InRange(offset, length, fileSize);
        }
        return false;
    }

    bool ToFile(std::uint32_t rva, std::uint32_t length, std::size_t fileSize,
                std::size_t& offset) const {
        for (const TSection& s : sections_) {
            if (rva < s.virtualAddress)
                continue;
            const std::uint32_t delta = rva - s.virtualAddress;
            if (!InRange(delta, length, s.span))
                continue;
            const std::size_t at = std::size_t(s.rawPointer) + delta;
            if (!InRange(at, length, fileSize))
                return false;
            offset = at;
            return true;
        }
        return false;
    }

private:
    std::vector<TSection> sections_;
};

struct TDirEntry {
    std::uint32_t name;
    std::uint32_t target;
};

// The entry table of the resource directory at `offset`; false when the
// table does not fit into the resources.
bool DirectoryTable(const TBytes& rsrc, std::uint32_t offset, std::size_t& first,
                    std::size_t& count) {
    std::uint32_t named = 0, ids = 0;
    if (!rsrc.U16(std::size_t(offset) + 12, named) || !rsrc.U16(std::size_t(offset) + 14, ids))
        return false;
    first = std::size_t(offset) + 16;
    count = std::size_t(named) + ids;
    return rsrc.Has(first, count * 8);
}

TDirEntry EntryAt(const TBytes& rsrc, std::size_t first, std::size_t i) {
    TDirEntry e{};
    rsrc.U32(first + i * 8, e.name);
    rsrc.U32(first + i * 8 + 4, e.target);
    return e;
}

// One resource directory table, every entry's target inside the resources.
bool ReadDirectory(const TBytes& rsrc, std::uint32_t offset, std::vector<TDirEntry>& entries) {
    std::size_t first = 0, count = 0;
    if (!DirectoryTable(rsrc, offset, first, count))
        return false;
    entries.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const TDirEntry e = EntryAt(rsrc, first, i);
        if (!rsrc.Has(e.target & ~kHighBit, 16))
            return false;
        entries.push_back(e);
    }
    return true;
}

// The value of a name that is a number written the canonical way: digits
// only, no leading zero, small enough for 32 bits.
template <class Units>
bool DecimalName(const Units& name, std::size_t length, std::uint32_t& value) {
    if (length == 0 || length > 9 || (name[0] == u'0' && length > 1))
        return false;
    value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = char16_t(name[i]);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + std::uint32_t(c - u'0');
    }
    return true;
}

// Unit by unit, as Windows compares resource names.
char16_t UpperUnit(char16_t unit) {
    return QChar(unit).toUpper().unicode();
}

// The units of a name stored little-endian in the file, read on demand.
class TNameUnits {
public:
    explicit TNameUnits(const std::uint8_t* at) : at_(at) {}
    char16_t operator[](std::size_t i) const { return char16_t(at_[2 * i] | at_[2 * i + 1] << 8); }

private:
    const std::uint8_t* at_;
};

std::size_t HashOfUpper(const TNameUnits& units, std::size_t length) {
    std::size_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ UpperUnit(units[i])) * 1099511628211ull;
    return hash;
}

// A name in the same little-endian form as the file's.
std::vector<std::uint8_t> LittleEndianUnits(const QString& name) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(name.size()) * 2);
    for (QChar c : name) {
        bytes.push_back(std::uint8_t(c.unicode()));
        bytes.push_back(std::uint8_t(c.unicode() >> 8));
    }
    return bytes;
}

// Indexes the named entries of the RT_RCDATA directory.
bool IndexNames(const TBytes& file, const TBytes& rsrc, const TSectionMap& sections,
                const std::vector<TDirEntry>& names, TResNameIndex& index,
                std::unordered_map<std::uint32_t, TResInfo>& numbered) {
    // Entries may share names and language directories: each is read once.
    std::unordered_set<std::uint32_t> namesSeen;
    std::unordered_map<std::uint32_t, TResInfo> firstLanguage;
    for (const TDirEntry& entry : names) {
        if ((entry.name & kHighBit) == 0)
            continue; // numeric ids are never looked up
        const std::uint32_t nameAt = entry.name & ~kHighBit;
        std::uint32_t length = 0;
        if (!rsrc.U16(nameAt, length) ||
            !rsrc.Has(std::size_t(nameAt) + 2, std::size_t(length) * 2))
            return false;
        if ((entry.target & kHighBit) == 0)
            return false;
        // The first entry of a name stands for it; no class name or number is
        // longer than the longest name kept.
        if (!namesSeen.insert(nameAt).second || length > kMaxNameLength)
            continue;
        const std::uint32_t directory = entry.target & ~kHighBit;
        auto known = firstLanguage.find(directory);
        if (known == firstLanguage.end()) {
            std::size_t first = 0, count = 0;
            if (!DirectoryTable(rsrc, directory, first, count))
                return false;
            TResInfo info{};
            // The first language stands for the resource; the others are not read.
            if (count != 0) {
                const TDirEntry language = EntryAt(rsrc, first, 0);
                std::uint32_t dataRva = 0, dataSize = 0;
                if ((language.target & kHighBit) != 0 || !rsrc.U32(language.target, dataRva) ||
                    !rsrc.U32(std::size_t(language.target) + 4, dataSize))
                    return false;
                std::size_t dataOffset = 0;
                if (!sections.ToFile(dataRva, dataSize, file.Size(), dataOffset))
                    return false;
                info = TResInfo{file.At(dataOffset), dataSize};
            }
            known = firstLanguage.emplace(directory, info).first;
        }
        if (known->second.data == nullptr)
            continue; // a directory without languages
        const std::uint8_t* units = rsrc.At(std::size_t(nameAt) + 2);
        const TNameUnits text(units);
        const TResName key{units, length, HashOfUpper(text, length)};
        if (index.emplace(key, known->second).second) {
            std::uint32_t number = 0;
            if (DecimalName(text, length, number))
                numbered.emplace(number, known->second);
        }
    }
    return true;
}

// Usually one module is open: a vector finds it fastest.
std::vector<const TResModule*>& LiveModules() {
    // Never destroyed: a module may be freed from a static destructor.
    static auto* live = new std::vector<const TResModule*>;
    return *live;
}

} // namespace

std::unique_ptr<TResModule> TResModule::Open(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return nullptr;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return nullptr;
    return FromBytes(std::vector<std::uint8_t>(data.begin(), data.end()));
}

std::unique_ptr<TResModule> TResModule::FromBytes(std::vector<std::uint8_t> bytes) {
    std::unique_ptr<TResModule> module(new TResModule(std::move(bytes)));
    if (!module->Parse())
        return nullptr;
    return module;
}

bool TResModule::Parse() {
    const TBytes file(bytes_.data(), bytes_.size());
    if (!file.Has(0, 64) || bytes_[0] != 'M' || bytes_[1] != 'Z')
        return false;
    std::uint32_t nt = 0;
    file.U32(0x3C, nt);
    if (!file.Has(nt, 24) || file.At(nt)[0] != 'P' || file.At(nt)[1] != 'E' ||
        file.At(nt)[2] != 0 || file.At(nt)[3] != 0)
        return false;
    std::uint32_t sectionCount = 0, optionalSize = 0, magic = 0;
    file.U16(std::size_t(nt) + 6, sectionCount);
    file.U16(std::size_t(nt) + 20, optionalSize);
    const std::size_t optional = std::size_t(nt) + 24;
    if (!file.Has(optional, optionalSize) || !file.U16(optional, magic))
        return false;
    std::size_t countField = 0;
    if (magic == 0x10B)
        countField = 92;
    else if (magic == 0x20B)
        countField = 108;
    else
        return false;
    const std::size_t directories = countField + 4;
    std::uint32_t directoryCount = 0;
    if (!InRange(countField, 4, optionalSize))
        return false;
    file.U32(optional + countField, directoryCount);
    TSectionMap sections;
    if (!sections.Load(file, optional + optionalSize, sectionCount))
        return false;
    // The resource directory is entry 2; a module without one has no resources.
    if (directoryCount < 3)
        return true;
    if (!InRange(directories + 2 * 8, 8, optionalSize))
        return false;
    std::uint32_t rsrcRva = 0;
    file.U32(optional + directories + 16, rsrcRva);
    if (rsrcRva == 0)
        return true;
    std::size_t rsrcOffset = 0, rsrcSize = 0;
    if (!sections.Tail(rsrcRva, bytes_.size(), rsrcOffset, rsrcSize))
        return false;
    const TBytes rsrc(file.At(rsrcOffset), rsrcSize);

    // Exactly three levels (type, name, language) are read, so no directory
    // can lead back to one already visited.
    std::vector<TDirEntry> types, names;
    if (!ReadDirectory(rsrc, 0, types))
        return false;
    for (const TDirEntry& type : types) {
        if ((type.name & kHighBit) != 0 || type.name != RT_RCDATA)
            continue;
        if ((type.target & kHighBit) == 0 || !ReadDirectory(rsrc, type.target & ~kHighBit, names))
            return false;
        return IndexNames(file, rsrc, sections, names, index_, numbered_);
    }
    return true;
}

std::size_t TResNameHash::operator()(const TResName& n) const {
    return n.hash;
}

bool TResNameEqual::operator()(const TResName& a, const TResName& b) const {
    if (a.length != b.length)
        return false;
    const TNameUnits x(a.units), y(b.units);
    for (std::size_t i = 0; i < a.length; ++i)
        if (UpperUnit(x[i]) != UpperUnit(y[i]))
            return false;
    return true;
}

const TResInfo* TResModule::Find(const QString& name) const {
    if (name.size() > kMaxNameLength)
        return nullptr;
    const std::vector<std::uint8_t> units = LittleEndianUnits(name);
    const TResName key{units.data(), std::uint32_t(name.size()),
                       HashOfUpper(TNameUnits(units.data()), std::size_t(name.size()))};
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second;
}

const TResInfo* TResModule::FindNumbered(std::uint32_t number) const {
    auto it = numbered_.find(number);
    return it == numbered_.end() ? nullptr : &it->second;
}

std::vector<QString> TResModule::Names() const {
    std::vector<QString> names;
    names.reserve(index_.size());
    for (const auto& entry : index_) {
        QString name(qsizetype(entry.first.length), Qt::Uninitialized);
        const TNameUnits units(entry.first.units);
        for (std::uint32_t i = 0; i < entry.first.length; ++i)
            name[qsizetype(i)] = QChar(UpperUnit(units[i]));
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

HMODULE LoadLibraryExW(const char16_t* fileName, void* /*reserved*/, std::uint32_t flags) {
    if (fileName == nullptr || (flags & LOAD_LIBRARY_AS_DATAFILE) == 0)
        return 0;
    std::unique_ptr<TResModule> module = TResModule::Open(QString::fromUtf16(fileName));
    if (!module)
        return 0;
    LiveModules().push_back(module.get());
    return reinterpret_cast<HMODULE>(module.release());
}

const TResModule* ModuleOf(HMODULE module) {
    const auto* m = reinterpret_cast<const TResModule*>(module);
    const std::vector<const TResModule*>& live = LiveModules();
    return std::find(live.begin(), live.end(), m) != live.end() ? m : nullptr;
}

HRSRC FindResourceW(HMODULE module, const char16_t* name, std::uintptr_t type) {
    const TResModule* m = ModuleOf(module);
    if (m == nullptr || name == nullptr || type != RT_RCDATA)
        return nullptr;
    // String resources are named by numbers: find those without building a text.
    const std::size_t length = std::char_traits<char16_t>::length(name);
    std::uint32_t number = 0;
    if (DecimalName(name, length, number))
        return m->FindNumbered(number);
    return m->Find(QString::fromUtf16(name, qsizetype(length)));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    return ModuleOf(module) != nullptr ? resource : nullptr;
}

const void* LockResource(HGLOBAL data) {
    return data != nullptr ? data->data : nullptr;
}

std::uint32_t SizeofResource(HMODULE module, HRSRC resource) {
    return ModuleOf(module) != nullptr && resource != nullptr ? resource->size : 0;
}

bool FreeLibrary(HMODULE module) {
    const TResModule* m = ModuleOf(module);
    if (m == nullptr)
        return false;
    std::vector<const TResModule*>& live = LiveModules();
    live.erase(std::find(live.begin(), live.end(), m));
    delete m;
    return true;
}

} // namespace platform
