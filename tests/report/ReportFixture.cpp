/*
 * Runs command-line tools on a PDF and hands back what they print, turning a failed run into a
 * test failure at the point of use. Apart from that, it ties a loaded language to an object's
 * lifetime.
 */
#include "ReportFixture.h"

#include "LcUnitXE.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace reporttest {

namespace {

QString Run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString Poppler(const QString& tool, const QString& pdf) {
    return Run(tool, {pdf});
}

QString PdfText(const QString& pdf) {
    // The final "-" sends the text to standard output, where Run collects it, instead of to a
    // file.
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

Language::Language(std::uint32_t lcid) {
    loaded_ = LcLoadLanguage(QStringLiteral(KLX_SHIPPED_LC3), lcid, nullptr, nullptr) == 1;
}

Language::~Language() {
    LcFinalize();
}

} // namespace reporttest
