#include "ReportModule.h"

#include "CommissioningReport.h"
#include "LcUnitXE.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace {

// English is the texts' own language: it needs no file.
constexpr std::uint32_t kEnglish = 1033;

void Give(KlxReportSink sink, void* context, const QByteArray& bytes) {
    sink(context, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The application the drawing needs: the process's own when it has a Gui
// one, else one of ours on the offscreen platform, which needs no display.
std::unique_ptr<QGuiApplication> MakeApplication(QString* problem) {
    if (QCoreApplication::instance() != nullptr) {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
            *problem = QStringLiteral("the report needs Qt Gui, and this process runs without");
        return nullptr;
    }
    // The application keeps these and takes its options out of them.
    static char name[] = "klx45r";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static int argc;
    static char* argv[4];
    argc = 3;
    argv[0] = name;
    argv[1] = option;
    argv[2] = platform;
    argv[3] = nullptr;
    return std::make_unique<QGuiApplication>(argc, argv);
}

QString Draw(const QByteArray& json, const QString& languageFile, QByteArray* pdf) {
    const fleet::Result<fleet::Commissioning> c = fleet::CommissioningFromJsonText(json);
    if (!c.Ok())
        return QStringLiteral("the stored commissioning does not read: ") + c.error;
    QString problem;
    const std::unique_ptr<QGuiApplication> app = MakeApplication(&problem);
    if (!problem.isEmpty())
        return problem;
    const std::uint32_t language = c.value.language == 0 ? kEnglish : c.value.language;
    const std::int32_t loaded = LcLoadLanguage(languageFile, language, nullptr, nullptr);
    QString error;
    if (loaded != 1 && language != kEnglish) {
        error = QStringLiteral("the report's language (locale %1) is not in the language file %2")
                    .arg(QString::number(language), languageFile);
    } else {
        QBuffer buffer(pdf);
        buffer.open(QIODevice::WriteOnly);
        error = report::DrawCommissioningReport(c.value, &buffer).error;
    }
    // The engine goes before the application it may have given texts to.
    LcFinalize();
    return error;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
klx45r_draw_commissioning_report(const char* json, std::size_t jsonSize, const char* languageFile,
                                 KlxReportSink pdf, KlxReportSink message, void* context) {
    QByteArray drawn;
    const QString error = Draw(QByteArray(json, static_cast<qsizetype>(jsonSize)),
                               QString::fromUtf8(languageFile), &drawn);
    if (!error.isEmpty()) {
        Give(message, context, error.toUtf8());
        return 1;
    }
    Give(pdf, context, drawn);
    return 0;
}
