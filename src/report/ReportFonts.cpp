/*
 * Loads the regular and bold font files into Qt's font database and keeps either their family or
 * the path of the first file that failed, from which ReportFontFamily answers.
 */
#include "ReportFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QStringList>

namespace report {

namespace {

struct LoadedFont {
    QString family;
    QString missing;
};

LoadedFont Load() {
    const QDir dir(QStringLiteral(KLX_REPORT_FONT_DIR));
    LoadedFont loaded;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        const QString path = dir.filePath(QLatin1String(name));
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // Both files are required: if the bold one fails, the family already found is dropped, and
        // the empty family marks the failure.
        if (id < 0 || families.isEmpty())
            return {QString(), path};
        loaded.family = families.front();
    }
    return loaded;
}

} // namespace

std::optional<QString> ReportFontFamily(QString* missing) {
    // Loaded once a process: each load adds the files to the database again.
    static const LoadedFont font = Load();
    // A failure is kept as well: later calls name the same file without trying again.
    if (font.family.isEmpty()) {
        if (missing != nullptr)
            *missing = font.missing;
        return std::nullopt;
    }
    return font.family;
}

QFont ReportFont(const QString& family, qreal points) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace report
