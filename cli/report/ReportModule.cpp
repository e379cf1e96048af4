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

// Qt's notes on the platform (no XDG_RUNTIME_DIR, say) are no business of
// the command's standard error: the drawing's outcome says what failed.
QtMessageHandler loudHandler = nullptr;

void QuietNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && loudHandler != nullptr)
        loudHandler(type, context, text);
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
    // A locale the file does not list draws in English, as the desktop
    // program then shows it; a file that cannot be used draws nothing but
    // English.
    if (loaded < 0 && language != kEnglish) {
        error = QStringLiteral("the language file %1 cannot be used, and the report's language "
                               "(locale %2) needs it")
                    .arg(languageFile, QString::number(language));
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
    loudHandler = qInstallMessageHandler(QuietNotes);
    const QString error = Draw(QByteArray(json, static_cast<qsizetype>(jsonSize)),
                               QString::fromUtf8(languageFile), &drawn);
    qInstallMessageHandler(loudHandler);
    if (!error.isEmpty()) {
        Give(message, context, error.toUtf8());
        return 1;
    }
    Give(pdf, context, drawn);
    return 0;
}
