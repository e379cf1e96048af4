/*
 * Serves texts by id from an in-memory map and lets one replaceable function pointer decide how
 * LoadResString answers.
 */
#include "ResString.h"

#include <algorithm>

namespace platform {

TModule::TModule(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries)
        strings_[e.id] = QString::fromUtf8(e.text);
}

bool TModule::Has(unsigned id) const {
    return strings_.count(id) != 0;
}

// An id without an entry gives a null QString, so LoadStringW then stores just the terminator and
// returns 0.
QString TModule::Text(unsigned id) const {
    auto it = strings_.find(id);
    return it == strings_.end() ? QString() : it->second;
}

static QString TextAtAddress(std::uintptr_t address) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(address));
}

QString BuiltinLoadResString(PResStringRec rec) {
    if (rec == nullptr)
        return QString();
    if (rec->Identifier >= 0x10000)
        return TextAtAddress(rec->Identifier);
    if (rec->Module == nullptr)
        return QString();
    return rec->Module->Text(static_cast<unsigned>(rec->Identifier));
}

// Handing out a reference to the local static lets a caller swap the routine by assignment.
TLoadResStringProc& LoadResStringTarget() {
    static TLoadResStringProc target = &BuiltinLoadResString;
    return target;
}

QString LoadResString(PResStringRec rec) {
    return LoadResStringTarget()(rec);
}

int LoadStringW(const TModule* module, unsigned id, char16_t* buffer, int size) {
    if (module == nullptr || buffer == nullptr || size <= 0)
        return 0;
    const QString text = module->Text(id);
    // One unit is kept for the terminator: a text of 10 units in a buffer of 4 gives n = 3, with
    // the zero at index 3.
    const int n = std::min<int>(static_cast<int>(text.size()), size - 1);
    for (int i = 0; i < n; ++i)
        buffer[i] = text.at(i).unicode();
    buffer[n] = 0;
    return n;
}

} // namespace platform
