#include "ResModule.h"

#include <QFile>

#include <algorithm>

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

// One resource directory table, every entry's target inside the resources.
bool ReadDirectory(const TBytes& rsrc, std::uint32_t offset, std::vector<TDirEntry>& entries) {
    std::uint32_t named = 0, ids = 0;
    if (!rsrc.U16(std::size_t(offset) + 12, named) || !rsrc.U16(std::size_t(offset) + 14, ids))
        return false;
    const std::size_t count = std::size_t(named) + ids;
    if (!rsrc.Has(std::size_t(offset) + 16, count * 8))
        return false;
    entries.clear();
    for (std::size_t i = 0; i < count; ++i) {
        TDirEntry e{};
        const std::size_t at = std::size_t(offset) + 16 + i * 8;
        rsrc.U32(at, e.name);
        rsrc.U32(at + 4, e.target);
        if (!rsrc.Has(e.target & ~kHighBit, 16))
            return false;
        entries.push_back(e);
    }
    return true;
}

bool ReadName(const TBytes& rsrc, std::uint32_t offset, QString& name) {
    std::uint32_t length = 0;
    if (!rsrc.U16(offset, length) || !rsrc.Has(std::size_t(offset) + 2, std::size_t(length) * 2))
        return false;
    name.resize(qsizetype(length));
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t unit = 0;
        rsrc.U16(std::size_t(offset) + 2 + std::size_t(i) * 2, unit);
        name[qsizetype(i)] = QChar(char16_t(unit)).toUpper();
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

QString UpperName(const QString& name) {
    QString upper = name;
    for (QChar& c : upper)
        c = c.toUpper(); // unit by unit, as Windows compares resource names
    return upper;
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
    std::uint32_t rsrcRva = 0, rsrcSize = 0;
    file.U32(optional + directories + 16, rsrcRva);
    file.U32(optional + directories + 20, rsrcSize);
    if (rsrcRva == 0 && rsrcSize == 0)
        return true;
    std::size_t rsrcOffset = 0;
    if (rsrcSize < 16 || !sections.ToFile(rsrcRva, rsrcSize, bytes_.size(), rsrcOffset))
        return false;
    const TBytes rsrc(file.At(rsrcOffset), rsrcSize);

    // Exactly three levels (type, name, language) are read, so no directory
    // can lead back to one already visited.
    std::vector<TDirEntry> types, names, languages;
    if (!ReadDirectory(rsrc, 0, types))
        return false;
    for (const TDirEntry& type : types) {
        if ((type.name & kHighBit) != 0 || type.name != RT_RCDATA)
            continue;
        if ((type.target & kHighBit) == 0 || !ReadDirectory(rsrc, type.target & ~kHighBit, names))
            return false;
        for (const TDirEntry& entry : names) {
            if ((entry.name & kHighBit) == 0)
                continue; // numeric ids are never looked up
            QString name;
            if (!ReadName(rsrc, entry.name & ~kHighBit, name) || (entry.target & kHighBit) == 0 ||
                !ReadDirectory(rsrc, entry.target & ~kHighBit, languages))
                return false;
            if (languages.empty())
                continue;
            // The first language stands for the resource.
            const TDirEntry& language = languages.front();
            std::uint32_t dataRva = 0, dataSize = 0;
            if ((language.target & kHighBit) != 0)
                return false;
            rsrc.U32(language.target, dataRva);
            rsrc.U32(std::size_t(language.target) + 4, dataSize);
            std::size_t dataOffset = 0;
            if (!sections.ToFile(dataRva, dataSize, bytes_.size(), dataOffset))
                return false;
            const TResInfo info{bytes_.data() + dataOffset, dataSize};
            if (index_.emplace(name, info).second) {
                std::uint32_t number = 0;
                if (DecimalName(name.utf16(), std::size_t(name.size()), number))
                    numbered_.emplace(number, info);
            }
        }
        break;
    }
    return true;
}

const TResInfo* TResModule::Find(const QString& name) const {
    auto it = index_.find(UpperName(name));
    return it == index_.end() ? nullptr : &it->second;
}

const TResInfo* TResModule::FindNumbered(std::uint32_t number) const {
    auto it = numbered_.find(number);
    return it == numbered_.end() ? nullptr : &it->second;
}

std::vector<QString> TResModule::Names() const {
    std::vector<QString> names;
    for (const auto& entry : index_)
        names.push_back(entry.first);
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
