// A language file as the tools see it: header options, locales, string
// translations by resource-string id and property records by class; encoded
// into the resources of a .lc3 image and read back from one.
#pragma once

#include "PeImage.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace platform {
class TResModule;
}

namespace lc3 {

// A translation; nullopt means "not translated" (a negative length).
using TText = std::optional<QString>;

struct TRecord {
    QString path;
    std::vector<TText> texts; // one per locale, in the order of the locales
    bool operator==(const TRecord& o) const { return path == o.path && texts == o.texts; }
};

struct TClass {
    QString name; // as written; the resource is named by its upper case
    std::vector<TRecord> records;
    bool operator==(const TClass& o) const { return name == o.name && records == o.records; }
};

struct TLanguageFile {
    std::int32_t options = 0;
    std::vector<std::uint32_t> locales;
    std::map<std::uint32_t, std::vector<TText>> strings; // by resource-string id
    std::map<QString, TClass> classes;                   // by upper-case class name
    bool operator==(const TLanguageFile& o) const {
        return options == o.options && locales == o.locales && strings == o.strings &&
               classes == o.classes;
    }
};

std::vector<std::uint8_t> EncodeHeader(const TLanguageFile& file);
// With bit 0 of the options, entry 0 is an extra entry without text.
std::vector<std::uint8_t> EncodeStrings(const TLanguageFile& file, const std::vector<TText>& texts);
std::vector<std::uint8_t> EncodeClass(const TClass& cls);

// Every resource of the file: header, strings, classes.
std::vector<TPeResource> LanguageResources(const TLanguageFile& file);
std::vector<std::uint8_t> BuildLanguageFile(const TLanguageFile& file, TImageKind kind);

// Reads a file back; false when it has no valid header. Problems that leave
// the rest readable are appended to `problems`.
bool ReadLanguageFile(const platform::TResModule& module, TLanguageFile& file,
                      QStringList& problems);

} // namespace lc3
