/*
 * Makes one link per module under its own file name; QFile::link does not overwrite, so a second
 * call on a folder returns false.
 */
#include "ProgramModules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace klx_tests {

bool PlaceProgramModules(const QString& folder) {
    for (const char* module : {KLX_FLEET_MODULE, KLX_WINDOWS_MODULE}) {
        const QString path = QString::fromUtf8(module);
        if (!QFile::link(path, QDir(folder).filePath(QFileInfo(path).fileName())))
            return false;
    }
    return true;
}

} // namespace klx_tests
