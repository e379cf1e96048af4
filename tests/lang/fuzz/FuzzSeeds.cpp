// Writes the seed corpora of the fuzz targets: engine inputs (split parts)
// into DIR/engine, whole language files of both image kinds into DIR/module.
#include "EngineDriver.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Tells whether every byte reached the file: a short count or the -1 of a failed write makes the
// comparison false. WriteOnly empties an existing file first, so a longer old seed leaves no tail.
bool Write(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
               qint64(bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds for a folder that is already there, so a second run into the same DIR
    // replaces the seeds.
    if (!dir.mkpath(QStringLiteral("engine")) || !dir.mkpath(QStringLiteral("module")))
        return 1;
    bool ok = true;
    const std::vector<std::vector<std::uint8_t>> seeds = langfuzz::SeedInputs();
    // Write stands left of && so that one failed seed does not stop the later ones from being
    // written; the failure still reaches the exit code.
    for (std::size_t i = 0; i < seeds.size(); ++i)
        ok = Write(dir.filePath(QStringLiteral("engine/seed%1").arg(i)), seeds[i]) && ok;
    // Two option values times two image kinds give four files, from sample0-pe32 to
    // sample1-pe32plus.
    for (std::int32_t options : {0, 1})
        for (lc3::TImageKind kind : {lc3::TImageKind::Pe32, lc3::TImageKind::Pe32Plus})
            ok = Write(dir.filePath(QStringLiteral("module/sample%1-%2")
                                        .arg(options)
                                        .arg(kind == lc3::TImageKind::Pe32 ? "pe32" : "pe32plus")),
                       lc3::BuildLanguageFile(langfuzz::SampleFile(options), kind)) &&
                 ok;
    return ok ? 0 : 1;
}
