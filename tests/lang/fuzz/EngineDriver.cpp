/*
 * Turns arbitrary bytes into a language file and drives the language engine with it as a program
 * would. The input is cut at the separators, each part becomes the resource its position stands
 * for, and the image is written to disk because the engine loads by path. RunEngine then tries
 * local engines for both locales, without and with a fetch hook, and finally the global engine,
 * translating a fresh window each time. SampleFile and SeedInputs build valid inputs whose keys
 * must match the object names of that window.
 */
#include "EngineDriver.h"

#include "Controls.h"
#include "Exceptions.h"
#include "Forms.h"
#include "LanguageFile.h"
#include "LcUnitXE.h"
#include "ResString.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>

// The window the engine translates; its own class gives the first property
// resource, TForm the second.
class TfrmFuzz : public TForm {
    Q_OBJECT

public:
    // The object names, the two radio items and the three columns are what the paths in SampleFile
    // refer to, such as lvData-Columns<2>.Caption for the third column. Renaming or removing one
    // here leaves its translation without a target. The controls get the form as their parent,
    // which deletes them.
    TfrmFuzz() {
        setObjectName(QStringLiteral("frmFuzz"));
        SetCaption(QStringLiteral("Built-in"));
        auto* label = new TLabel(QStringLiteral("Name"), this);
        label->setObjectName(QStringLiteral("lblName"));
        auto* group = new TRadioGroup(QStringLiteral("Kind"), this);
        group->setObjectName(QStringLiteral("rgrKind"));
        group->Items()->Assign({QStringLiteral("Ethernet"), QStringLiteral("RS-485")});
        auto* list = new TListView(this);
        list->setObjectName(QStringLiteral("lvData"));
        for (const char* c : {"Time", "Tag", "Event"})
            list->AddColumn(QString::fromLatin1(c), 50);
    }
};

namespace langfuzz {

namespace {

// The order is also the order of the texts in SampleFile: Russian first, German second.
constexpr std::uint32_t kLocales[] = {1049, 1031};
// A built-in text, one without a translation resource, one without a text.
constexpr std::uint32_t kOtherStringId = kStringId + 1;
constexpr std::uint32_t kMissingStringId = kStringId + 2;

// Static because the string records keep its address; kMissingStringId is left out on purpose.
const platform::TModule& Strings() {
    static const platform::TModule module{{kStringId, "New tag found"}, {kOtherStringId, "Reader"}};
    return module;
}

// Keeps empty parts: "A|LC||LC|B" gives A, an empty part and B. Input without a separator, even
// empty input, gives one part, so the result is never empty.
std::vector<std::vector<std::uint8_t>> SplitParts(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::string_view separator(kPartSeparator);
    std::vector<std::vector<std::uint8_t>> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = all.find(separator, start);
        const std::size_t stop = end == std::string_view::npos ? size : end;
        parts.emplace_back(data + start, data + stop);
        if (end == std::string_view::npos)
            return parts;
        start = end + separator.size();
    }
}

std::vector<std::uint8_t> Image(const std::uint8_t* data, std::size_t size) {
    // Position decides the resource: part 0 is the header, 1 the string, 2 the window class and 3
    // TForm. Parts after the fourth are dropped.
    const QString names[] = {QString::fromLatin1(lang::kLcHeaderName), QString::number(kStringId),
                             QStringLiteral("TFRMFUZZ"), QStringLiteral("TFORM")};
    std::vector<lc3::TPeResource> resources;
    const std::vector<std::vector<std::uint8_t>> parts = SplitParts(data, size);
    for (std::size_t i = 0; i < parts.size() && i < std::size(names); ++i)
        resources.push_back({names[i], 0, parts[i]});
    return lc3::BuildResourceImage(resources, lc3::TImageKind::Pe32Plus);
}

// Reaches both callbacks through the one user pointer: CountLocale uses calls, SwitchLocale uses
// switchTo.
struct TFetchState {
    std::uint32_t switchTo = 0;
    int calls = 0;
};

// Counts the languages; stops after the second, as a caller may.
std::int32_t CountLocale(std::int32_t, void* pUd) {
    return ++static_cast<TFetchState*>(pUd)->calls < 2 ? 1 : 0;
}

// Switches every fetch to another language and drops two characters, so the
// per-fetch paths of the engine run too.
std::int32_t SwitchLocale(const QString&, std::int32_t& iLCID, std::int32_t&, void* pUd) {
    iLCID = std::int32_t(static_cast<TFetchState*>(pUd)->switchTo);
    return 2;
}

bool Translate(const std::function<bool(QObject*)>& translate) {
    // A new form for every attempt, so each translation starts from the built-in texts and not
    // from an earlier result.
    TfrmFuzz form;
    try {
        return translate(&form);
    } catch (const EConvertError&) {
    } catch (const EListError&) {
    }
    // Reached only after one of the two expected exceptions, so a faulty path counts as not
    // translated; other exceptions leave the function and reach the fuzzer.
    return false;
}

void Consume(const QString& text) {
    // Volatile, so the compiler cannot drop the loop and every character is really read, which
    // lets a sanitizer see a bad string.
    volatile std::size_t sink = 0;
    for (QChar c : text)
        sink = sink + c.unicode();
}

} // namespace

// The inverse of SplitParts as long as no part contains the separator itself; such a part would
// come back as two.
std::vector<std::uint8_t> JoinParts(const std::vector<std::vector<std::uint8_t>>& parts) {
    std::vector<std::uint8_t> input;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            input.insert(input.end(), kPartSeparator, kPartSeparator + std::strlen(kPartSeparator));
        input.insert(input.end(), parts[i].begin(), parts[i].end());
    }
    return input;
}

int RunEngine(const std::uint8_t* data, std::size_t size, const QString& dir) {
    const QString path = dir + QStringLiteral("/fuzz.lc3");
    {
        // The inner block closes the file before the engine opens it, so no bytes are still
        // waiting in the buffer.
        const std::vector<std::uint8_t> image = Image(data, size);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(image.data()), qint64(image.size())) !=
                qint64(image.size()))
            throw std::runtime_error("cannot write the fuzz image");
    }
    const std::u16string name = path.toStdU16String();
    const platform::TResStringRec records[] = {
        {&Strings(), kStringId}, {&Strings(), kOtherStringId}, {&Strings(), kMissingStringId}};

    int translated = 0;
    for (std::uint32_t lcid : kLocales) {
        // Shared by both engines of this locale, so calls is not reset between them: if the first
        // load brings it to 2, the first callback of the second makes it 3 and stops at once.
        TFetchState state;
        state.switchTo = lcid == kLocales[0] ? kLocales[1] : kLocales[0];
        for (TLcOnGetRes onGetRes : {TLcOnGetRes(nullptr), TLcOnGetRes(&SwitchLocale)}) {
            TLcf engine;
            // A refused file ends the run here with the count so far; the global engine has not
            // been loaded yet, so LcFinalize is not needed.
            if (engine.LoadLib(name.c_str(), lcid, &CountLocale, onGetRes, &state) < 0)
                return translated;
            std::int32_t index = 0;
            std::int32_t propIndex = 0;
            std::uint32_t codePage = 0;
            engine.GetLangIndex(lcid, &index, &propIndex, codePage);
            for (const platform::TResStringRec& rec : records)
                Consume(engine.GetResString(&rec));
            // Each success adds 1: two locales with two hook settings give 4, and the global
            // engine below makes 5 the highest result.
            translated +=
                Translate([&](QObject* form) { return engine.TranslateComponent(form, lcid); });
        }
    }

    // The program's way: the global engine behind LoadResString.
    if (LcLoadLanguage(path, kLocales[0], nullptr, nullptr) >= 1) {
        for (const platform::TResStringRec& rec : records)
            Consume(platform::LoadResString(&rec));
        translated += Translate([](QObject* form) { return LcTranslateComponent(form); });
    }
    // Outside the condition, so it also runs when the load reports no language; the global engine
    // outlives this call and would otherwise carry over into the next input.
    LcFinalize();
    return translated;
}

// Each list of texts follows the order of file.locales. A default TText marks a text that is
// missing, unlike text(""), which is present but empty; the entries use both.
lc3::TLanguageFile SampleFile(std::int32_t options) {
    auto text = [](const char* utf8) { return lc3::TText(QString::fromUtf8(utf8)); };
    const lc3::TText none;
    lc3::TLanguageFile file;
    file.options = options;
    file.locales = {kLocales[0], kLocales[1]};
    file.strings[kStringId] = {text("Найдена метка"), none};
    file.classes[QStringLiteral("TFRMFUZZ")] = {
        QStringLiteral("TfrmFuzz"),
        {{QStringLiteral("frmFuzz-Caption"), {text("Окно"), text("Fenster")}},
         {QStringLiteral("lblName-Caption"), {text("Имя"), none}},
         {QStringLiteral("rgrKind-Items(1).Strings"), {text("Шина"), text("Bus")}},
         {QStringLiteral("rgrKind-Items.Strings(0)"), {text("Сеть"), text("")}},
         {QStringLiteral("lvData-Columns<2>.Caption"), {text("Событие"), none}},
         {QStringLiteral("lvData-Hint"), {none, text("Liste")}}}};
    file.classes[QStringLiteral("TFORM")] = {
        QStringLiteral("TForm"),
        {{QStringLiteral("frmFuzz-Hint"), {text("Подсказка"), text("Hinweis")}}}};
    return file;
}

std::vector<std::vector<std::uint8_t>> SeedInputs() {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (std::int32_t options : {0, 1}) {
        const lc3::TLanguageFile file = SampleFile(options);
        const std::vector<std::uint8_t> header = lc3::EncodeHeader(file);
        const std::vector<std::uint8_t> strings =
            lc3::EncodeStrings(file, file.strings.at(kStringId));
        // The complete seed comes before the short one, and the fuzzer's start-up relies on it: it
        // runs the first seed to warm up Qt, which takes a window that gets translated.
        seeds.push_back(JoinParts({header, strings,
                                   lc3::EncodeClass(file.classes.at(QStringLiteral("TFRMFUZZ"))),
                                   lc3::EncodeClass(file.classes.at(QStringLiteral("TFORM")))}));
        seeds.push_back(JoinParts({header, strings}));
    }
    return seeds;
}

} // namespace langfuzz

#include "EngineDriver.moc"
