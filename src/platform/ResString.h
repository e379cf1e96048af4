// Resource strings: every text the program composes at run time is fetched
// through LoadResString, which dispatches through a replaceable routine so
// that a language engine can serve the texts of another language.
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <map>

namespace platform {

// A module's string table: the program's own texts under their ids.
class TModule {
public:
    struct Entry {
        unsigned id;
        const char* text; // UTF-8
    };

    TModule(std::initializer_list<Entry> entries);

    bool Has(unsigned id) const;
    QString Text(unsigned id) const;
    const std::map<unsigned, QString>& Strings() const { return strings_; }

private:
    std::map<unsigned, QString> strings_;
};

// Identifier below 0x10000: an id in Module's table; from 0x10000 on: the
// address of a zero-terminated UTF-16 text.
struct TResStringRec {
    const TModule* Module;
    std::uintptr_t Identifier;
};
using PResStringRec = const TResStringRec*;

using TLoadResStringProc = QString (*)(PResStringRec);

// The one routine through which every resource string is fetched.
QString LoadResString(PResStringRec rec);

// The routine LoadResString currently runs; replace it to redirect every fetch.
TLoadResStringProc& LoadResStringTarget();

// The built-in behaviour: the text from the module's own string table.
QString BuiltinLoadResString(PResStringRec rec);

// Copies string `id` of `module` into buffer (at most size - 1 code units and a
// terminating zero) and answers its length; 0 when the table has no such id.
int LoadStringW(const TModule* module, unsigned id, char16_t* buffer, int size);

} // namespace platform
