// The resource-module reader: files from our builder, files from the GNU
// toolchain for mingw-w64, malformed files, and a mutation run.
#include "ResModule.h"
#include "LangFiles.h"
#include "PeImage.h"
#include "StressImage.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <random>

using platform::TResModule;

namespace {

// The set mixes the cases a lookup has to tell apart: mixed-case names, a name made of digits
// ("65152"), an entry with no bytes, and one whose null name makes the builder use the numeric id
// 65157. Tests that expect exact names or bytes depend on this list.
std::vector<lc3::TPeResource> SampleResources() {
    return {
        {QStringLiteral("LCHEADE3"), 0, {'L', 'C', 'H', 'E', 'A', 'D', 'E', 'R', 0, 0, 0, 0}},
        {QStringLiteral("65152"), 0, {1, 2, 3, 4, 5}},
        {QStringLiteral("TfrmMain"), 0, {9}},
        {QStringLiteral("Empty"), 0, {}},
        {QString(), 65157, {7, 7, 7}},
    };
}

// Copies the bytes out so they can be compared as a vector; a resource of size 0 gives an empty
// one. The pointer must not be null, so callers assert the lookup first.
std::vector<std::uint8_t> Bytes(const platform::TResInfo* res) {
    return std::vector<std::uint8_t>(res->data, res->data + res->size);
}

// Runs the same checks on 32-bit and 64-bit images, whose optional headers differ in length and so
// move the data directories and the section table.
class ReaderOnBuilderImage : public testing::TestWithParam<lc3::TImageKind> {};

TEST_P(ReaderOnBuilderImage, FindsEveryNameCaseInsensitivelyWithItsBytes) {
    auto module = TResModule::FromBytes(lc3::BuildResourceImage(SampleResources(), GetParam()));
    ASSERT_TRUE(module);
    for (const lc3::TPeResource& r : SampleResources()) {
        // The entry stored under a numeric id has no name to look up; the next test covers it.
        if (r.name.isEmpty())
            continue;
        for (const QString& name : {r.name, r.name.toLower(), r.name.toUpper()}) {
            const platform::TResInfo* res = module->Find(name);
            ASSERT_NE(res, nullptr) << name.toStdString();
            EXPECT_EQ(Bytes(res), r.data);
        }
    }
    // Names come back in upper case and sorted, digits before letters, so "65152" is first
    // although it was added second. The entry with id 65157 is not listed.
    EXPECT_EQ(module->Names(), (std::vector<QString>{"65152", "EMPTY", "LCHEADE3", "TFRMMAIN"}));
}

// A digit string and a numeric id are different keys: "65152" was stored as a string and is found,
// while 65157 was stored as an id and is not.
TEST_P(ReaderOnBuilderImage, NumericIdIsNeverFoundByName) {
    auto module = TResModule::FromBytes(lc3::BuildResourceImage(SampleResources(), GetParam()));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->Find(QStringLiteral("65157")), nullptr);
    // In the Windows API a leading # asks for a numeric id; Find gives it no such meaning.
    EXPECT_EQ(module->Find(QStringLiteral("#65157")), nullptr);
    EXPECT_EQ(module->Find(QStringLiteral("Missing")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReaderOnBuilderImage,
                         testing::Values(lc3::TImageKind::Pe32, lc3::TImageKind::Pe32Plus));

// Images that windres and ld made from fixtures/mingw.rc at build time.
class ReaderOnMingwImage : public testing::TestWithParam<const char*> {};

TEST_P(ReaderOnMingwImage, ReadsResourcesOfAnImageFromTheGnuToolchain) {
    const QString missing = QStringLiteral(KLX_MINGW_MISSING);
    // A missing toolchain fails the test with instructions instead of skipping it, so the coverage
    // cannot vanish unnoticed.
    ASSERT_TRUE(missing.isEmpty())
        << missing.toStdString()
        << " not found: install the Debian packages binutils-mingw-w64-x86-64 and "
           "binutils-mingw-w64-i686 and configure again";
    const QString path =
        QStringLiteral(KLX_MINGW_FIXTURE_DIR) + QLatin1Char('/') + QString::fromLatin1(GetParam());
    auto module = TResModule::Open(path);
    ASSERT_TRUE(module) << path.toStdString();

    const platform::TResInfo* header = module->Find(QStringLiteral("lcheade3"));
    ASSERT_NE(header, nullptr);
    // Asserted, not just expected, because the reads below go up to byte 17.
    ASSERT_EQ(header->size, 24u);
    EXPECT_EQ(std::memcmp(header->data, "LCHEADER", 8), 0);
    // Joins a little-endian 16-bit value: 1049 is 0x0419, so byte 16 holds 0x19 and byte 17 holds
    // 0x04.
    EXPECT_EQ(header->data[16] | header->data[17] << 8, 1049);

    const platform::TResInfo* named = module->Find(QStringLiteral("65167"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->size, 20u);
    EXPECT_EQ(named->data[16], 'H');
    ASSERT_NE(module->Find(QStringLiteral("TFRMX")), nullptr);
    EXPECT_EQ(module->Find(QStringLiteral("TFRMX"))->size, 68u);
    EXPECT_EQ(module->Find(QStringLiteral("65166")), nullptr) << "stored under a numeric id";
}

INSTANTIATE_TEST_SUITE_P(Toolchains, ReaderOnMingwImage,
                         testing::Values("mingw-pe32plus.lc3", "mingw-pe32.lc3"));

// Walks one handle through its whole life, from refused loads through lookups to a double close.
// The order matters: the last lookup needs a handle that has already been freed.
TEST(ResModuleApi, WindowsStyleCallsOpenFindAndClose) {
    QTemporaryDir dir;
    const QString path =
        langtest::WriteBytes(dir, QStringLiteral("a.lc3"),
                             lc3::BuildResourceImage(SampleResources(), lc3::TImageKind::Pe32Plus));
    const std::u16string name = path.toStdU16String();

    // The file exists and is valid, so flags of 0 are the only reason for this refusal; the same
    // path opens below with 3.
    EXPECT_EQ(platform::LoadLibraryExW(name.c_str(), nullptr, 0), 0u) << "only as a data file";
    const std::u16string missing = dir.filePath(QStringLiteral("none.lc3")).toStdU16String();
    EXPECT_EQ(platform::LoadLibraryExW(missing.c_str(), nullptr, 3), 0u);

    const platform::HMODULE h = platform::LoadLibraryExW(name.c_str(), nullptr, 3);
    ASSERT_NE(h, 0u);
    // TFRMMAIN exists as RT_RCDATA, so a null result shows that the type takes part in the lookup.
    EXPECT_EQ(platform::FindResourceW(h, u"TFRMMAIN", 6), nullptr) << "RT_STRING is no RT_RCDATA";
    platform::HRSRC res = platform::FindResourceW(h, u"65152", platform::RT_RCDATA);
    ASSERT_NE(res, nullptr);
    const auto* data =
        static_cast<const std::uint8_t*>(platform::LockResource(platform::LoadResource(h, res)));
    ASSERT_NE(data, nullptr);
    // Index 4 is the last of the five stored bytes, so the pointer leads to the start of the data.
    EXPECT_EQ(data[4], 5);
    EXPECT_EQ(platform::SizeofResource(h, res), 5u);
    EXPECT_TRUE(platform::FreeLibrary(h));
    // A second close must answer false, and the lookup after it null, so a stale handle is
    // recognised. The data pointer from above is not used again once the module is freed.
    EXPECT_FALSE(platform::FreeLibrary(h));
    EXPECT_EQ(platform::FindResourceW(h, u"65152", platform::RT_RCDATA), nullptr);
}

// Offsets inside an image from BuildResourceImage with one resource.
constexpr std::size_t kNt = 0x40;
// The PE signature takes 4 bytes and the file header 20, so the optional header starts at 0x58.
constexpr std::size_t kOptional = kNt + 24;
// A PE32+ optional header has 112 fixed bytes and 16 directories of 8 bytes, 240 in all, which
// puts the section table at 0x148. It does not hold for PE32.
constexpr std::size_t kSection64 = kOptional + 240;
// File offset of the resource section. Offsets stored inside the resource tree count from here,
// not from the start of the file.
constexpr std::size_t kRsrc = 0x200;
// The root directory has a 16-byte header and one 8-byte entry, so the next directory follows 24
// bytes later, at 0x218.
constexpr std::size_t kTypeDir = kRsrc + 24;
constexpr std::size_t kNameEntry = kTypeDir + 16;
constexpr std::size_t kLanguageDir = kTypeDir + 24;
// The language directory again takes 16 + 8 bytes; the data entry after it holds the RVA at +0 and
// the size at +4.
constexpr std::size_t kDataEntry = kLanguageDir + 24;
// The name follows the 16-byte data entry and starts with a 16-bit length counted in characters.
constexpr std::size_t kName = kDataEntry + 16;

// Writes little-endian whatever the host: 0x9000 becomes 00 90 00 00. The caller must make sure
// that four bytes exist at the offset.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// The damage is applied to a fresh image, so cases cannot affect each other. A usable image is one
// that still opens although LCHEADE3 can no longer be found in it.
struct TMalformed {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool usable;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TMalformed& c, std::ostream* os) {
    *os << c.name;
}

// Exactly one resource keeps each tree level at a single entry; the offset constants above rely on
// that and on the 64-bit kind.
std::vector<std::uint8_t> OneResourceImage() {
    return lc3::BuildResourceImage({{QStringLiteral("LCHEADE3"), 0, {1, 2, 3, 4}}},
                                   lc3::TImageKind::Pe32Plus);
}

class MalformedImage : public testing::TestWithParam<TMalformed> {};

// Opening and finding are judged apart: damage to the structure must refuse the whole file, while
// an image that merely has no such named resource opens and finds nothing.
TEST_P(MalformedImage, IsUnusableWithoutReadingOutsideTheFile) {
    std::vector<std::uint8_t> bytes = OneResourceImage();
    GetParam().damage(bytes);
    auto module = TResModule::FromBytes(bytes);
    EXPECT_EQ(bool(module), GetParam().usable);
    if (module) {
        EXPECT_EQ(module->Find(QStringLiteral("LCHEADE3")), nullptr);
    }
}

// In a tree entry the top bit marks a subdirectory or a string name, and the rest is an offset
// from kRsrc. So 0x80000018 leads to offset 24, the directory that holds the entry itself, and
// 0x80000000 to the root. Without the bit, 0x18 means data and the name 10 is a numeric id. The
// resource directory has index 2: a directory count of 2 covers only 0 and 1, and its RVA lies at
// 112 + 2 * 8.
const TMalformed kMalformed[] = {
    {"Empty", [](auto& b) { b.clear(); }, false},
    {"DosHeaderOnly", [](auto& b) { b.resize(0x3C); }, false},
    {"NoMz", [](auto& b) { b[0] = 'X'; }, false},
    {"NtHeaderPastEnd", [](auto& b) { Put32(b, 0x3C, 0x7FFFFFF0); }, false},
    {"NtHeaderAtLastBytes", [](auto& b) { Put32(b, 0x3C, std::uint32_t(b.size() - 4)); }, false},
    {"NoPeSignature", [](auto& b) { b[kNt + 2] = 'X'; }, false},
    {"UnknownMagic", [](auto& b) { b[kOptional] = 0x07; }, false},
    {"TruncatedInOptionalHeader", [](auto& b) { b.resize(kOptional + 60); }, false},
    {"OptionalHeaderBeyondFile", [](auto& b) { b[kNt + 20] = 0xFF, b[kNt + 21] = 0xFF; }, false},
    {"OptionalHeaderTooShortForCount", [](auto& b) { b[kNt + 20] = 100, b[kNt + 21] = 0; }, false},
    {"NoResourceDirectory", [](auto& b) { Put32(b, kOptional + 108, 2); }, true},
    {"SectionTableBeyondFile", [](auto& b) { b[kNt + 6] = 0xFF, b[kNt + 7] = 0xFF; }, false},
    {"ResourceRvaInNoSection", [](auto& b) { Put32(b, kOptional + 112 + 16, 0x9000); }, false},
    {"SectionRawDataPastEnd", [](auto& b) { Put32(b, kSection64 + 20, 0x7FFFFF00); }, false},
    {"TruncatedInResources", [](auto& b) { b.resize(kRsrc + 40); }, false},
    {"HugeEntryCount", [](auto& b) { b[kTypeDir + 14] = 0xFF, b[kTypeDir + 15] = 0xFF; }, false},
    {"TypeEntryTargetPastEnd", [](auto& b) { Put32(b, kRsrc + 20, 0x8FFFFFF0); }, false},
    {"TypeEntryToData", [](auto& b) { Put32(b, kRsrc + 20, 0x18); }, false},
    {"NameOffsetPastEnd", [](auto& b) { Put32(b, kNameEntry, 0x8000FFF0); }, false},
    {"NameLengthHuge", [](auto& b) { b[kName] = 0xFF, b[kName + 1] = 0xFF; }, false},
    {"NameEntryLoopsToRoot", [](auto& b) { Put32(b, kNameEntry + 4, 0x80000000); }, false},
    {"NameEntryLoopsToItself", [](auto& b) { Put32(b, kNameEntry + 4, 0x80000018); }, false},
    {"LanguageEntryToDirectory",
     [](auto& b) { Put32(b, kLanguageDir + 20, 0x80000000 | std::uint32_t(kLanguageDir - kRsrc)); },
     false},
    {"DataRvaOutside", [](auto& b) { Put32(b, kDataEntry, 0x50000000); }, false},
    {"DataSizeHuge", [](auto& b) { Put32(b, kDataEntry + 4, 0xFFFFFFFF); }, false},
    {"DataRunsOverSectionEnd", [](auto& b) { Put32(b, kDataEntry + 4, 0x1000); }, false},
    {"NumericIdOnly", [](auto& b) { Put32(b, kNameEntry, 10); }, true},
};

// Names each test after its case. GoogleTest needs these names to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedImage, testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// As the system loader does, the directory is found by its start alone: a
// size field of 0, too small or beyond the section does not matter.
TEST(ResourceDirectory, IsJudgedByItsStartWhateverItsSizeSays) {
    for (std::uint32_t size : {0u, 16u, 0x10000u, 0xFFFFFFF0u}) {
        std::vector<std::uint8_t> bytes = OneResourceImage();
        // Directory 2 starts at 112 + 16; its size follows the 4-byte RVA, hence 20.
        Put32(bytes, kOptional + 112 + 20, size);
        auto module = TResModule::FromBytes(bytes);
        ASSERT_TRUE(module) << size;
        const platform::TResInfo* header = module->Find(QStringLiteral("LCHEADE3"));
        ASSERT_NE(header, nullptr) << size;
        EXPECT_EQ(Bytes(header), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    }
}

// Names that overlap each other and one language directory shared by
// thousands of entries: each name and directory is read once.
TEST(ResourceDirectory, OverlappingNamesAndASharedLanguageDirectoryAreIndexed) {
    lc3::TStressShape shape;
    shape.names = 2000;
    shape.languages = 1000;
    shape.locales = 10;
    shape.sharedEntries = 10;
    shape.overlapping = 10;
    auto module = TResModule::FromBytes(lc3::BuildStressLanguageFile(1049, shape));
    ASSERT_TRUE(module);
    EXPECT_NE(module->Find(QStringLiteral("LCHEADE3")), nullptr);
    EXPECT_NE(module->Find(QStringLiteral("tfrmmain")), nullptr);
    // Names of 65 to 90 letters, one for each letter of the cycle they start at.
    const std::vector<QString> names = module->Names();
    // The two fixed names are LCHEADE3 and TFRMMAIN. The overlapping ones repeat the alphabet, so
    // however many there are, they fall together into 26 distinct names.
    EXPECT_EQ(names.size(), 2u + 26u);
    QString bcd;
    // Builds the name that starts at B: the bound is the code of A, 65, so it has 65 letters, runs
    // B to Z, wraps to A and ends at N (65 % 26 = 13).
    for (int i = 1; i <= int(u'A'); ++i)
        bcd += QChar(u'A' + i % 26);
    EXPECT_NE(module->Find(bcd.toLower()), nullptr);
}

// Touches every byte of every resource found, so a sanitizer sees any
// read outside the module's copy of the file.
unsigned ReadEverything(const std::vector<std::uint8_t>& bytes, const std::vector<QString>& names) {
    auto module = TResModule::FromBytes(bytes);
    if (!module)
        return 0;
    unsigned sum = 0;
    // Looks up the fixed names as well as the module's own, since a mutation can rename an entry;
    // the fixed ones then exercise the failing lookup. A name in both lists is simply read twice.
    std::vector<QString> all = names;
    const std::vector<QString> own = module->Names();
    all.insert(all.end(), own.begin(), own.end());
    for (const QString& name : all)
        if (const platform::TResInfo* res = module->Find(name))
            for (std::uint32_t i = 0; i < res->size; ++i)
                sum += res->data[i];
    // The sum may wrap, which is harmless for unsigned. A result of 0 does not prove that the
    // image was refused: its resources may be empty or hold only zeros.
    return sum;
}

std::vector<QString> SampleNames() {
    return {"LCHEADE3", "65152", "TFRMMAIN", "EMPTY", "65157"};
}

// Deterministic: the same seed gives the same thousands of mutants each run.
TEST(ResModuleMutation, FlippedAndTruncatedImagesNeverCrash) {
    std::vector<std::vector<std::uint8_t>> seeds = {
        lc3::BuildResourceImage(SampleResources(), lc3::TImageKind::Pe32Plus),
        lc3::BuildResourceImage(SampleResources(), lc3::TImageKind::Pe32),
    };
    const QString mingw = QStringLiteral(KLX_MINGW_FIXTURE_DIR "/mingw-pe32plus.lc3");
    // The toolchain image is optional here. With it there are three seeds instead of two, so each
    // round number maps to a different mutant than without it.
    if (QFile::exists(mingw))
        seeds.push_back(langtest::ReadBytes(mingw));
    std::mt19937 random(20240611);
    const std::uint32_t interesting[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x1000, 0x200};
    unsigned opened = 0;
    for (int round = 0; round < 6000; ++round) {
        std::vector<std::uint8_t> bytes = seeds[std::size_t(round) % seeds.size()];
        // Most structure sits in the first kilobyte; hit it more often.
        auto position = [&] {
            // One draw in four covers the whole file, the others only its first 0x400 bytes. The
            // seeds are never empty, so the modulo below has a nonzero divisor.
            const std::size_t limit =
                random() % 4 == 0 ? bytes.size() : std::min<std::size_t>(bytes.size(), 0x400);
            return std::size_t(random() % limit);
        };
        switch (random() % 4) {
        case 0:
            // Overwrites one to eight bytes; positions may repeat.
            for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
                bytes[position()] = std::uint8_t(random());
            break;
        case 1:
            bytes[position()] ^= std::uint8_t(1u << (random() % 8));
            break;
        case 2:
            // The clamp keeps all four bytes inside the image: at a size of 1000, position 998
            // becomes 996.
            Put32(bytes, std::min(position(), bytes.size() - 4), interesting[random() % 7]);
            break;
        default:
            // The new size runs from 0 to one less than the old, so this case always cuts
            // something off, possibly everything.
            bytes.resize(random() % bytes.size());
            break;
        }
        // ReadEverything runs for each mutant; the second parse is needed only when the sum is 0,
        // to tell a readable image without nonzero bytes from a refused one.
        if (ReadEverything(bytes, SampleNames()) != 0 || TResModule::FromBytes(bytes))
            ++opened;
    }
    EXPECT_GT(opened, 0u) << "some mutants stay readable, so lookups were exercised";
}

// Every input that once broke the reader stays here.
TEST(ResModuleRegression, SavedInputsAreHandled) {
    const QDir dir(QStringLiteral(KLX_LANG_REGRESSION_DIR));
    for (const QString& file : dir.entryList({QStringLiteral("*.bin")}, QDir::Files)) {
        SCOPED_TRACE(file.toStdString());
        // The result is ignored because a saved input may be refused or readable; the test fails
        // only on a crash, an exception or a sanitizer report.
        ReadEverything(langtest::ReadBytes(dir.filePath(file)), SampleNames());
    }
}

} // namespace
