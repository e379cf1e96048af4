// The language engine against what it replaces or accompanies:
//   a resource-string fetch with a language loaded against the built-in one
//   (goal: at most 3 times), and the translation of the main window, first
//   and repeated, against the creation of the program's windows (goal: at
//   most a tenth). The ratios are printed after the run, from its own figures.
//   And the start of the program's windows with a language file of 2 MB built
//   to be costly (goal: under a second; run it alone under /usr/bin/time -v
//   for the peak memory, goal under 120 MiB).
#include "Forms.h"
#include "Klx45Test.h"
#include "LanguageFile.h"
#include "LcUnitXE.h"
#include "LcsSource.h"
#include "Main.h"
#include "Program.h"
#include "ProgramPath.h"
#include "StressImage.h"
#include "TxtConst.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr std::uint32_t kRussian = 1049;
constexpr std::uint32_t kGerman = 1031;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "lang_bench: %s\n", what);
    std::exit(1);
}

// The program's files and the language file built from the shipped source,
// in a folder of their own.
class TBenchFiles {
public:
    TBenchFiles() {
        if (!dir_.isValid())
            Fail("no temporary folder");
        // The language file lies apart from the program's path, so creating
        // the windows finds none and translates nothing.
        platform::SetProgramFilePath(dir_.filePath(QStringLiteral("program/klx45r-setup")));
        QFile source(QStringLiteral(KLX_LCS_PATH));
        if (!source.open(QIODevice::ReadOnly))
            Fail("cannot read the .lcs source");
        lc3::TLanguageFile file;
        QStringList problems;
        if (!lc3::ParseLcs(QString::fromUtf8(source.readAll()), source.fileName(), file, problems))
            Fail("the .lcs source has problems");
        const std::vector<std::uint8_t> image =
            lc3::BuildLanguageFile(file, lc3::TImageKind::Pe32Plus);
        languageFile_ = dir_.filePath(QStringLiteral("klx45r-setup.lc3"));
        QFile out(languageFile_);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char*>(image.data()), qint64(image.size())) !=
                qint64(image.size()))
            Fail("cannot write the language file");
        if (!QDir().mkpath(dir_.filePath(QStringLiteral("program"))))
            Fail("cannot make the program folder");
    }
    ~TBenchFiles() { platform::SetProgramFilePath(QString()); }

    // Writes `bytes` into the file `name` beside the program.
    void WriteBesideProgram(const QString& name, const QByteArray& bytes) const {
        QFile out(dir_.filePath(QStringLiteral("program/") + name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            Fail("cannot write beside the program");
    }
    void RemoveBesideProgram(const QString& name) const {
        QFile::remove(dir_.filePath(QStringLiteral("program/") + name));
    }

    void Load(std::uint32_t lcid) const {
        if (LcLoadLanguage(languageFile_, lcid, nullptr, nullptr) != 1)
            Fail("the language file has no such language");
    }

private:
    QTemporaryDir dir_;
    QString languageFile_;
};

const TBenchFiles& Files() {
    static const TBenchFiles files;
    return files;
}

// The simulated reader answers at once and sends no vehicles.
void ResetDevice() {
    klx45r::test::ResetToDefaults();
    klx45r::test::SetTimeout(0);
    klx45r::test::SetTrafficInterval(0);
}

void CheckFetch(benchmark::State& state, const QString& start) {
    if (!platform::LoadResString(&SStatusWords).startsWith(start))
        state.SkipWithError("the fetch gives the wrong text");
}

void BM_Fetch_Builtin(benchmark::State& state) {
    LcFinalize();
    CheckFetch(state, QStringLiteral("OK Invalid_Param "));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::LoadResString(&SStatusWords));
}

void BM_Fetch_WithLanguage(benchmark::State& state) {
    Files().Load(kRussian);
    CheckFetch(state, QStringLiteral("OK Неверный_параметр "));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::LoadResString(&SStatusWords));
    LcFinalize();
}

void BM_Windows_Create(benchmark::State& state) {
    Files();
    for (auto _ : state) {
        ResetDevice();
        CreateProgramWindows();
        state.PauseTiming();
        DestroyProgramWindows();
        state.ResumeTiming();
    }
    LcFinalize();
}

// Every iteration translates into the other language, so every text is written.
void BM_Translate_First(benchmark::State& state) {
    ResetDevice();
    CreateProgramWindows();
    const QString english = frmMain->Caption();
    bool russian = false;
    for (auto _ : state) {
        state.PauseTiming();
        russian = !russian;
        Files().Load(russian ? kRussian : kGerman);
        state.ResumeTiming();
        if (!LcTranslateComponent(frmMain))
            state.SkipWithError("no translation for the main window");
    }
    if (frmMain->Caption() == english)
        state.SkipWithError("the caption was not translated");
    DestroyProgramWindows();
    LcFinalize();
}

// The window holds the language already: nothing is written.
void BM_Translate_Repeated(benchmark::State& state) {
    ResetDevice();
    CreateProgramWindows();
    Files().Load(kRussian);
    LcTranslateComponent(frmMain);
    for (auto _ : state)
        benchmark::DoNotOptimize(LcTranslateComponent(frmMain));
    DestroyProgramWindows();
    LcFinalize();
}

// Start-up as far as the shown main window, with the costly file beside the
// program and its last language stored in the settings.
void BM_Start_HostileFile(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = lc3::BuildStressLanguageFile(kRussian);
    Files().WriteBesideProgram(
        QStringLiteral("klx45r-setup.lc3"),
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    Files().WriteBesideProgram(QStringLiteral("klx45r-setup.set"), "[COMMON]\nLANGUAGE=1049\n");
    for (auto _ : state) {
        ResetDevice();
        CreateProgramWindows();
        frmMain->show();
        platform::Application()->ProcessMessages();
        state.PauseTiming();
        if (frmMain->Caption() != QStringLiteral("Hostile"))
            state.SkipWithError("the main window was not translated");
        frmMain->hide();
        DestroyProgramWindows();
        LcFinalize();
        state.ResumeTiming();
    }
    Files().RemoveBesideProgram(QStringLiteral("klx45r-setup.lc3"));
    Files().RemoveBesideProgram(QStringLiteral("klx45r-setup.set"));
    state.counters["file_bytes"] = double(bytes.size());
}

BENCHMARK(BM_Fetch_Builtin);
BENCHMARK(BM_Fetch_WithLanguage);
BENCHMARK(BM_Windows_Create)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Translate_First)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Translate_Repeated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Start_HostileFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps the real time per iteration (ns) of each benchmark beside the console
// output; with repetitions, the median of them.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && !run.error_occurred)
                times[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * UnitToNanoseconds(run.time_unit);
        }
    }

    static double UnitToNanoseconds(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kNanosecond:
            break;
        }
        return 1;
    }

    // Prints a / b against its upper bound; false when both ran and it is exceeded.
    bool Ratio(const char* a, const char* b, double goal) const {
        const auto ta = times.find(a);
        const auto tb = times.find(b);
        if (ta == times.end() || tb == times.end())
            return true; // filtered out of this run
        const double ratio = ta->second / tb->second;
        const bool met = ratio <= goal;
        std::printf("%-22s / %-17s = %8.4f  (goal <= %g: %s)\n", a, b, ratio, goal,
                    met ? "met" : "MISSED");
        return met;
    }

    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::TApplication application;
    // A message box nobody answers would stop the run.
    application.SetMessageHook([](const TMessageRequest& r) -> int {
        std::fprintf(stderr, "lang_bench: unexpected message: %s\n", qPrintable(r.text));
        std::exit(1);
    });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    bool met = reporter.Ratio("BM_Fetch_WithLanguage", "BM_Fetch_Builtin", 3);
    met = reporter.Ratio("BM_Translate_First", "BM_Windows_Create", 0.1) && met;
    met = reporter.Ratio("BM_Translate_Repeated", "BM_Windows_Create", 0.1) && met;
    if (const auto hostile = reporter.times.find("BM_Start_HostileFile");
        hostile != reporter.times.end()) {
        const bool fast = hostile->second < 1e9;
        std::printf("%-22s = %8.1f ms  (goal < 1000 ms: %s)\n", "BM_Start_HostileFile",
                    hostile->second / 1e6, fast ? "met" : "MISSED");
        met = fast && met;
    }
    return met ? 0 : 1;
}
