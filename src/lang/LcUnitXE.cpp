/*
 * Answers requests for resource strings from the active language file and falls back on the
 * program's built-in text. LcLoadLanguage replaces the engine in oActiveLcf and, once a language
 * is selected, redirects the platform's string routine to LcLoadResString, which passes each
 * request to GetResString. Destroying the engine undoes the redirection and closes the file. The
 * language indexes found here also serve component translation.
 */
#include "LcUnitXE.h"

#include "LocaleInfo.h"
#include "QtTexts.h"

#include <cstring>

// Set by the constructor and cleared by the destructor of the engine it points to; null means that
// built-in texts are used.
TLcf* oActiveLcf = nullptr;

namespace {

constexpr int kBuiltinBufferSize = 1024;

// Frees an engine still alive when static objects are destroyed, for a
// program that ends without calling LcFinalize.
struct TLcFinalizer {
    ~TLcFinalizer() { LcFinalize(); }
} lcFinalizer;

} // namespace

// The old routine is saved in the initializers, before the body overwrites the slot. The slot has
// to outlive this object, because the destructor writes to it again.
TProc::TProc(platform::TLoadResStringProc* pOldProc, platform::TLoadResStringProc pNewProc)
    : aOriginal(*pOldProc), pPosition(pOldProc), pNewProc(pNewProc) {
    *pPosition = pNewProc;
}

TProc::~TProc() {
    *pPosition = aOriginal;
}

// The engine is active before it has loaded anything, so a caller whose load fails has to delete
// it to get back to no engine.
TLcf::TLcf() {
    oActiveLcf = this;
}

TLcf::~TLcf() {
    // An older engine freed late must not clear the reference to a newer one.
    if (oActiveLcf == this)
        oActiveLcf = nullptr;
    // The redirection goes before the file, so that the string routine no longer leads here when
    // the module is freed.
    aProc[0].reset();
    if (iLibHandle != 0)
        platform::FreeLibrary(iLibHandle);
}

// Returns -1 when the file or its header cannot be used, 0 when the file lacks the language, and 1
// when it is selected.
std::int32_t TLcf::LoadLib(const char16_t* szFileName, std::uint32_t iLCID, TLcCallBack pCallBack,
                           TLcOnGetRes pOnGetResStr, void* pUd) {
    // A second load on one engine gives up the first file instead of leaking it.
    if (iLibHandle != 0) {
        // Without a header GetLangIndex finds nothing, so if the new file fails to load,
        // GetResString stays away from oModule and gives built-in texts.
        pHeader.reset();
        oModule = nullptr;
        platform::FreeLibrary(iLibHandle);
    }
    iLibHandle = platform::LoadLibraryExW(szFileName, nullptr,
                                          platform::LOAD_LIBRARY_AS_DATAFILE |
                                              platform::DONT_RESOLVE_DLL_REFERENCES);
    if (iLibHandle == 0)
        return -1;
    oModule = platform::ModuleOf(iLibHandle);
    this->pUd = pUd;
    this->pOnGetResStr = pOnGetResStr;
    isOldFormat = true;

    lang::TLcBytes bytes;
    auto header = std::make_unique<lang::TLcHeader>();
    if (!FindRcData(QString::fromLatin1(lang::kLcHeaderName), bytes) || !header->Assign(bytes))
        return -1;
    // Only a header that was read successfully is kept, so a non-null pHeader can be relied on
    // elsewhere.
    pHeader = std::move(header);

    // A callback that returns 0 ends the listing of locales, not the load.
    if (pCallBack != nullptr)
        for (std::uint32_t id : pHeader->Locales())
            if (pCallBack(std::int32_t(id), pUd) == 0)
                break;
    if (!GetLangIndex(iLCID, &iLangIndex, &iPropLangIndex, iCPage))
        return 0;
    this->iLCID = iLCID;
    return 1;
}

std::int32_t TLcf::LoadLibEx(const char16_t* szFileName, TPLcLoadOpts pOpts) {
    // The size is checked before any other field is read, so a structure of another layout is
    // refused.
    if (pOpts == nullptr || pOpts->iSize != kLcLoadOptsSize)
        return -1;
    return LoadLib(szFileName, pOpts->iLCID, pOpts->pCallBack, pOpts->pOnGetResStr, pOpts->pUd);
}

bool TLcf::GetLangIndex(std::uint32_t iLCID, std::int32_t* pLangIndex, std::int32_t* pPropLangIndex,
                        std::uint32_t& iCPage) const {
    if (!pHeader)
        return false;
    // The held values answer only once a language has been selected: an
    // engine that holds none does not count locale 0 as found.
    if (this->iLCID != 0 && iLCID == this->iLCID) {
        if (pLangIndex != nullptr)
            *pLangIndex = iLangIndex;
        if (pPropLangIndex != nullptr)
            *pPropLangIndex = iPropLangIndex;
        iCPage = this->iCPage;
        return true;
    }
    const std::vector<std::uint32_t>& locales = pHeader->Locales();
    for (std::size_t i = 0; i < locales.size(); ++i) {
        if (locales[i] != iLCID)
            continue;
        // String tables may begin with an extra entry, property records do not count it: the
        // locale at position 2 then has string index 3 and property index 2.
        if (pLangIndex != nullptr)
            *pLangIndex = std::int32_t(i) + (pHeader->HasLeadingEntry() ? 1 : 0);
        if (pPropLangIndex != nullptr)
            *pPropLangIndex = std::int32_t(i);
        iCPage = CodePageOf(iLCID);
        return true;
    }
    return false;
}

std::uint32_t TLcf::CodePageOf(std::uint32_t lcid) const {
    if (!isOldFormat)
        return 0;
    char16_t buffer[7] = {};
    if (platform::GetLocaleInfoW(lcid, platform::LOCALE_IDEFAULTANSICODEPAGE, buffer, 7) == 0)
        return 0;
    bool ok = false;
    // The code page arrives as decimal text, so "1252" becomes 1252; a text that is no number
    // gives 0.
    const std::uint32_t codePage = QString::fromUtf16(buffer).toUInt(&ok);
    return ok ? codePage : 0;
}

QString TLcf::GetResString(platform::PResStringRec pResStrRec) const {
    if (pResStrRec == nullptr)
        return QString();
    char16_t builtin[kBuiltinBufferSize];
    int builtinLength = 0;
    bool fetched = false;
    // Loads the built-in text at most once, and not at all when the file has a translation and no
    // callback is set.
    auto fetch = [&] {
        if (fetched)
            return;
        fetched = true;
        builtinLength = platform::LoadStringW(pResStrRec->Module, unsigned(pResStrRec->Identifier),
                                              builtin, kBuiltinBufferSize);
    };
    std::int32_t h = 0;
    std::int32_t codePage = 0;
    std::int32_t lcid = std::int32_t(iLCID);
    if (pOnGetResStr != nullptr) {
        fetch();
        if (builtinLength > 0)
            h = pOnGetResStr(QString::fromUtf16(builtin, builtinLength), lcid, codePage, pUd);
    }
    std::int32_t index = 0;
    std::uint32_t languageCodePage = 0;
    // Success also implies that a header was read and oModule set, which the lookup below depends
    // on. A locale the file lacks sets lcid to 0 and leads straight to the built-in text.
    if (!GetLangIndex(std::uint32_t(lcid), &index, nullptr, languageCodePage))
        lcid = 0;
    if (lcid != 0) {
        // String resources are named by their ids in decimal: the module's
        // index of such names finds one without building its name.
        if (const platform::TResInfo* res =
                oModule->FindNumbered(std::uint32_t(pResStrRec->Identifier)))
            if (std::optional<QString> text =
                    lang::LcEntryText(lang::TLcBytes(res->data, res->size), std::size_t(index)))
                return std::move(*text);
    }
    fetch();
    if (builtinLength <= 0)
        return QString();
    // A positive callback result cuts that many characters from the front: 3 turns "abcdef" into
    // "def". Translated texts are returned whole.
    return QString::fromUtf16(builtin, builtinLength).mid(h > 0 ? h : 0);
}

void TLcf::RegProcs(platform::TLoadResStringProc pN1, platform::TLoadResStringProc* pO1) {
    if (pN1 != nullptr && pO1 != nullptr)
        aProc[0] = std::make_unique<TProc>(pO1, pN1);
}

bool TLcf::FindRcData(const QString& name, lang::TLcBytes& bytes) const {
    const std::u16string key = name.toStdU16String();
    platform::HRSRC res = platform::FindResourceW(iLibHandle, key.c_str(), platform::RT_RCDATA);
    platform::HGLOBAL data = platform::LoadResource(iLibHandle, res);
    const void* p = platform::LockResource(data);
    if (p == nullptr)
        return false;
    // This is a view into the module, not a copy, so it must not be used after the file is freed.
    bytes = lang::TLcBytes(static_cast<const std::uint8_t*>(p),
                           platform::SizeofResource(iLibHandle, res));
    return true;
}

std::int32_t LcLoadLanguage(const QString& sFileName, std::uint32_t iLCID, TLcCallBack pCallBack,
                            void* pUd) {
    delete oActiveLcf; // restores the routine and closes the file
    auto* lcf = new TLcf;
    const std::u16string name = sFileName.toStdU16String();
    const std::int32_t r = lcf->LoadLib(name.c_str(), iLCID, pCallBack, nullptr, pUd);
    // A file that opens but lacks the language gives 0 and is dropped like one that fails, so an
    // engine is left only with a language selected.
    if (r >= 1)
        lcf->RegProcs(&LcLoadResString, &platform::LoadResStringTarget());
    else
        delete lcf;
    // Qt's own texts switch with the rest: into the language, or back to English.
    LoadQtTexts(r >= 1 ? lcf->LCID() : 0);
    return r;
}

QString LcLoadResString(platform::PResStringRec pResStrRec) {
    if (pResStrRec == nullptr)
        return QString();
    // From 0x10000 up the Identifier is no string id but the address of a zero-terminated UTF-16
    // text.
    if (pResStrRec->Identifier >= 0x10000)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(pResStrRec->Identifier));
    // The redirection exists only while an engine does; this guards a stray call.
    if (oActiveLcf == nullptr)
        return platform::BuiltinLoadResString(pResStrRec);
    return oActiveLcf->GetResString(pResStrRec);
}

// May be called again, since the destructor clears oActiveLcf and deleting null does nothing.
void LcFinalize() {
    delete oActiveLcf;
    LoadQtTexts(0);
}
