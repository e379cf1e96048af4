// A module of the program's own, opened at run time by the one command that
// needs it, so that what it links (Qt Gui, say) loads for that command only.
// It lies in the install's private library folder, or beside the program in
// a build tree or a portable copy.
#pragma once

#include <QLibrary>
#include <QString>

namespace common {

class PrivateModule {
public:
    // fileName: "libklx45r-report.so".
    explicit PrivateModule(const QString& fileName);

    // False with a sentence in Error() when the module is missing or does
    // not open.
    bool Load();
    // The function `name` of a loaded module, or nullptr with Error() set.
    template <class Function> Function Resolve(const char* name) {
        return reinterpret_cast<Function>(ResolveAddress(name));
    }
    const QString& Error() const { return error_; }
    // Where it was looked for first; the path opened once loaded.
    QString Path() const { return library_.fileName(); }

private:
    QFunctionPointer ResolveAddress(const char* name);

    QLibrary library_;
    QString error_;
};

} // namespace common
