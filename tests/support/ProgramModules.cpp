#include "ProgramModules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace klx_tests {

bool PlaceProgramModules(const QString& folder) {
    const QString module = QStringLiteral(KLX_FLEET_MODULE);
    return QFile::link(module, QDir(folder).filePath(QFileInfo(module).fileName()));
}

} // namespace klx_tests
