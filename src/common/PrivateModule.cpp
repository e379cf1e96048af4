/*
 * Finds a shared library in one of two places, opens it and looks up its functions. The
 * constructor fixes the path once; Load comes next, then Resolve. A failure leaves its sentence in
 * error_, which a later success does not clear, so Error() means something only right after a
 * failure.
 */
#include "PrivateModule.h"

#include "ProgramPath.h"

#include <QDir>
#include <QFileInfo>

namespace common {

namespace {

// The installed tree first: a module beside an installed program would be
// one nobody shipped.
QString ModulePath(const QString& fileName) {
    const QString programFolder = QFileInfo(platform::ProgramFilePath()).absolutePath();
    const QString installed =
        QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(KLX_LIBDIR_FROM_BIN) +
                        QLatin1Char('/') + fileName);
    if (QFileInfo::exists(installed))
        return installed;
    // Returned without a test of its existence; Load reports a missing file under this path.
    return programFolder + QLatin1Char('/') + fileName;
}

} // namespace

PrivateModule::PrivateModule(const QString& fileName) : library_(ModulePath(fileName)) {}

bool PrivateModule::Load() {
    if (library_.isLoaded())
        return true;
    // Tested apart from loading, so that a missing file gets its own message instead of the
    // loader's.
    if (!QFileInfo::exists(library_.fileName())) {
        error_ = QStringLiteral("%1 is missing; reinstall klx45r-setup")
                     .arg(QDir::toNativeSeparators(library_.fileName()));
        return false;
    }
    if (!library_.load()) {
        error_ = QStringLiteral("%1 does not load: %2")
                     .arg(QDir::toNativeSeparators(library_.fileName()), library_.errorString());
        return false;
    }
    return true;
}

QFunctionPointer PrivateModule::ResolveAddress(const char* name) {
    const QFunctionPointer f = library_.resolve(name);
    if (f == nullptr)
        error_ = QStringLiteral("%1 lacks %2: it is not of this version of klx45r-setup")
                     .arg(QDir::toNativeSeparators(library_.fileName()), QLatin1String(name));
    return f;
}

} // namespace common
