/*
 * Builds small ELF files that hold a version resource and checks which values TVersionInfo reads
 * back from them. A block tree is serialised by Resource, wrapped into an ELF image by
 * WithResource and written to a temporary folder, and the resulting path goes to the reader. The
 * hand-built trees pin down which string table is chosen and when the numeric version stands in
 * for the text. Cut and altered images then go through the same path, and the last test reads a
 * program file in place of a generated one.
 */
#include "VersionInfo.h"
#include "ElfImage.h"
#include "QtPrinters.h"
#include "VersionResource.h"
#include "VersionSection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using verres::Block;
using verres::ParentBlock;
using verres::TextBlock;

// Makes a deep copy, so the array stays valid after the source vector is gone. Resource relies on
// this, as it passes a temporary.
QByteArray Bytes(const verres::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

QByteArray Resource(const Block& root) {
    return Bytes(verres::Write(root));
}

verres::VersionFacts Facts() {
    verres::VersionFacts f;
    f.fileVersion[0] = 2;
    f.fileVersion[1] = 0;
    f.fileVersion[2] = 3;
    f.fileVersion[3] = 7;
    f.translations = {{0x0409, 1200}};
    f.strings = {{u"ProductName", u"Reader Tool"},
                 {u"FileVersion", u"2.0.3 beta"},
                 {u"LegalCopyright", u"© Someone"},
                 {u"Comments", u"A comment"}};
    return f;
}

// A root block with the fixed information of 2.0.3.7 and the given children.
Block Root(std::vector<Block> children) {
    const std::uint16_t version[4] = {2, 0, 3, 7};
    Block root = verres::BinaryBlock(u"VS_VERSION_INFO", verres::FixedFileInfo(version));
    root.children = std::move(children);
    return root;
}

// Packs each pair as two 16-bit words, language first, low byte first. {0x0409, 1200} becomes 09
// 04 B0 04, as 1200 is 0x04B0. The same pair in hexadecimal is the table key 040904B0, so the
// numbers given here must match the key given to Table. An empty list still yields a Translation
// block, only without data.
Block Translations(std::vector<std::pair<std::uint16_t, std::uint16_t>> list) {
    verres::Bytes bytes;
    for (auto [language, codePage] : list)
        for (std::uint16_t w : {language, codePage}) {
            bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        }
    return ParentBlock(u"VarFileInfo", {verres::BinaryBlock(u"Translation", bytes)});
}

class VersionInfoTest : public ::testing::Test {
protected:
    // Each call overwrites the same file, so a returned path stands for the content of the latest
    // call only. The QFile is closed as it goes out of scope, which flushes the bytes before the
    // caller opens the path.
    QString Write(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("program"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // Puts another section before the resource, so the reader has to find the resource by section
    // name and not by position. The flag chooses between the 64-bit and 32-bit ELF layouts.
    QString WithResource(const QByteArray& resource, bool wide = true) {
        return Write(elf_image::Build(
            {{".text", QByteArray(40, '\x90')}, {platform::kVersionSection, resource}}, wide));
    }

    QTemporaryDir dir;
};

class BothClasses : public VersionInfoTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BothClasses, ReadsTheFirstTranslationsValues) {
    const TVersionInfo info(WithResource(Resource(verres::VersionInfo(Facts())), GetParam()));
    ASSERT_TRUE(info.Valid());
    EXPECT_EQ(info.ProductName(), QStringLiteral("Reader Tool"));
    EXPECT_EQ(info.FileVersion(), QStringLiteral("2.0.3 beta"));
    EXPECT_EQ(info.LegalCopyright(), QStringLiteral("© Someone"));
    EXPECT_EQ(info.Comments(), QStringLiteral("A comment"));
    // Facts has no InternalName, so this covers a key that is absent from the table. Qt compares a
    // null and an empty string as equal, so either result passes.
    EXPECT_EQ(info.StringValue(QStringLiteral("InternalName")), QString());
}

INSTANTIATE_TEST_SUITE_P(Elf, BothClasses, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Elf64" : "Elf32"; });

// One block tree and the two values expected from it, both as UTF-8. An empty expected string
// means that the reader finds no value, while the resource as a whole still counts as valid.
struct ResourceCase {
    const char* name;
    Block root;
    const char* product;
    const char* version;
};

class Resources : public VersionInfoTest, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(Resources, GiveTheirValues) {
    const TVersionInfo info(WithResource(Resource(GetParam().root)));
    ASSERT_TRUE(info.Valid());
    EXPECT_EQ(info.ProductName(), QString::fromUtf8(GetParam().product));
    EXPECT_EQ(info.FileVersion(), QString::fromUtf8(GetParam().version));
}

// Wraps a single string table. A layout with several tables has to spell out its StringFileInfo
// block, as SeveralTranslations does.
Block Table(const std::u16string& key, std::vector<Block> strings) {
    return ParentBlock(u"StringFileInfo", {ParentBlock(key, std::move(strings))});
}

// The first translation alone picks the table. In SeveralTranslations {0x0419, 1251} gives the key
// 041904E3, so the second table wins although the English one is stored first. A translation whose
// table is absent, such as {0x0407, 1252} with key 040704E4, gives no strings even when another
// table exists. A missing or empty FileVersion falls back to the fixed numbers, here 2.0.3.7.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Resources,
    ::
        testing::
            Values(
                ResourceCase{"FileVersionMissing",
                             Root({Table(u"040904B0", {TextBlock(u"ProductName", u"P")}),
                                   Translations({{0x0409, 1200}})}),
                             "P", "2.0.3.7"},
                ResourceCase{"FileVersionEmpty",
                             Root({Table(u"040904B0", {TextBlock(u"FileVersion", u"")}),
                                   Translations({{0x0409, 1200}})}),
                             "", "2.0.3.7"},
                ResourceCase{"SeveralTranslations",
                             Root({ParentBlock(u"StringFileInfo", {ParentBlock(u"040904B0", {TextBlock(u"ProductName", u"English")}), ParentBlock(u"041904E3", {TextBlock(u"ProductName", u"Русский"), TextBlock(u"FileVersion", u"9.9")})}),
                                   Translations({{0x0419, 1251}, {0x0409, 1200}})}),
                             "Русский",
                             "9.9"},
                ResourceCase{"TableKeyInLowerCase",
                             Root({Table(u"040904b0", {TextBlock(u"ProductName", u"P")}),
                                   Translations({{0x0409, 1200}})}),
                             "P", "2.0.3.7"},
                ResourceCase{
                    "TranslationWithoutItsTable",
                    Root(
                        {Table(u"040904B0", {TextBlock(u"ProductName", u"P")}), Translations({{0x0407, 1252}})}),
                    "", "2.0.3.7"},
                ResourceCase{
                    "NoTranslations", Root({Table(u"040904B0", {TextBlock(u"ProductName", u"P")})}),
                    "", "2.0.3.7"},
                ResourceCase{
                    "EmptyTranslationList",
                    Root({Table(u"040904B0", {TextBlock(u"ProductName", u"P")}), Translations({})}),
                    "", "2.0.3.7"},
                ResourceCase{
                    "NoFixedInformation",
                    [] {
                        // Built without Root, which would add the fixed information. With neither
                        // a FileVersion string nor numbers to fall back on, the version is empty
                        // while the product name is still found.
                        Block root = ParentBlock(u"VS_VERSION_INFO", {});
                        root.children = {Table(u"040904B0", {TextBlock(u"ProductName", u"P")}),
                                         Translations({{0x0409, 1200}})};
                        return root;
                    }(),
                    "P", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionInfoTest, FilesWithoutAReadableResourceAreNotValid) {
    const QByteArray good = Resource(verres::VersionInfo(Facts()));
    const std::vector<std::pair<const char*, QString>> files = {
        {"missing", dir.filePath(QStringLiteral("nothing"))},
        {"empty", Write(QByteArray())},
        {"text", Write(QByteArray(200, 'x'))},
        {"without the section", Write(elf_image::Build({{".text", QByteArray(40, '\x90')}}))},
        {"other root", WithResource(Resource(ParentBlock(u"VS_OTHER", {})))},
        {"empty section", WithResource(QByteArray())},
    };
    for (const auto& [what, path] : files)
        EXPECT_FALSE(TVersionInfo(path).Valid()) << what;
}

// Outside files may hold anything: no cut or changed byte reads outside the
// file or makes the reader fail.
TEST_F(VersionInfoTest, TruncatedFilesAreReadSafely) {
    const QByteArray resource = Resource(verres::VersionInfo(Facts()));
    const QByteArray file = elf_image::Build({{platform::kVersionSection, resource}});
    // Each length is shorter than the whole file, starting with zero bytes, and none of these
    // prefixes may pass as valid.
    for (qsizetype n = 0; n < file.size(); n += 3)
        EXPECT_FALSE(TVersionInfo(Write(file.left(n))).Valid()) << n;
    // Here the ELF image is whole and only the resource inside it is cut. Validity is left open,
    // as the test just needs the reads to return.
    for (qsizetype n = 0; n < resource.size(); n += 2) {
        const TVersionInfo info(WithResource(resource.left(n)));
        (void)info.ProductName();
        (void)info.FileVersion();
    }
}

TEST_F(VersionInfoTest, ChangedBytesAreReadSafely) {
    const QByteArray resource = Resource(verres::VersionInfo(Facts()));
    // Alters one byte at a time on a fresh copy, so a single field is wrong while everything
    // around it still parses. No value is checked, because a changed letter, for example, may
    // leave a readable resource.
    for (qsizetype i = 0; i < resource.size(); ++i)
        for (char b : {'\0', '\xFF'}) {
            QByteArray changed = resource;
            changed[i] = b;
            const TVersionInfo info(WithResource(changed));
            (void)info.ProductName();
            (void)info.LegalCopyright();
            (void)info.FileVersion();
        }
    QByteArray file = elf_image::Build({{platform::kVersionSection, resource}});
    // The ELF header sits at the start of the file, so these changes hit the offsets, counts and
    // sizes through which the section is found.
    for (qsizetype i = 0; i < 64; ++i) {
        QByteArray changed = file;
        changed[i] = '\xFF';
        (void)TVersionInfo(Write(changed)).FileVersion();
    }
}

TEST_F(VersionInfoTest, TheProgramFileCarriesTheProjectsVersion) {
    // The path and the expected values are macros, so a new project version needs no edit here.
    const TVersionInfo info(QString::fromUtf8(KLX_PROGRAM_FILE));
    ASSERT_TRUE(info.Valid());
    EXPECT_EQ(info.ProductName(), QString::fromUtf8(KLX_PRODUCT_NAME));
    EXPECT_EQ(info.FileVersion(), QString::fromUtf8(KLX_VERSION));
    EXPECT_EQ(info.LegalCopyright(), QString::fromUtf8(KLX_LEGAL_COPYRIGHT));
    EXPECT_EQ(info.Comments(), QString::fromUtf8(KLX_COMMENTS));
}

} // namespace
