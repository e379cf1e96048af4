// The language engine: one open language file, the current interface
// language, and the redirection of the resource-string routine to the file.
#pragma once

#include "LcFormat.h"
#include "ResModule.h"
#include "ResString.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// Called once per language of the file, in the file's order; 0 stops the calls.
using TLcCallBack = std::int32_t (*)(std::int32_t iLCID, void* pUd);
// Sees a built-in text before it is served; may change the locale (and the
// code page) for this one fetch, and answers how many leading characters of
// the built-in text to drop.
using TLcOnGetRes = std::int32_t (*)(const QString& sResStr, std::int32_t& iLCID,
                                     std::int32_t& iCPage, void* pUd);

// Options of TLcf::LoadLibEx. iSize must hold 32, the record's size in the
// original 32-bit layout; the check is against that constant whatever
// sizeof says on this build, so callers always write 32.
struct TLcLoadOpts {
    std::int32_t iSize;
    std::uint32_t iLCID;
    TLcCallBack pCallBack;
    TLcOnGetRes pOnGetResStr;
    void* pUd;
};
using TPLcLoadOpts = const TLcLoadOpts*;
inline constexpr std::int32_t kLcLoadOptsSize = 32;

// One redirection: while it exists, the routine slot at pPosition holds
// pNewProc; its destruction puts the routine found there back.
class TProc {
public:
    TProc(platform::TLoadResStringProc* pOldProc, platform::TLoadResStringProc pNewProc);
    ~TProc();
    TProc(const TProc&) = delete;
    TProc& operator=(const TProc&) = delete;

private:
    platform::TLoadResStringProc aOriginal;
    platform::TLoadResStringProc* pPosition;
    // Where the routine now leads; kept with the redirection for a debugger.
    [[maybe_unused]] platform::TLoadResStringProc pNewProc;
};

class TLcf {
public:
    // Becomes oActiveLcf; freeing an earlier engine is the caller's task.
    TLcf();
    ~TLcf();
    TLcf(const TLcf&) = delete;
    TLcf& operator=(const TLcf&) = delete;

    // -1: file unusable; 0: usable, locale not listed; 1: language selected.
    std::int32_t LoadLib(const char16_t* szFileName, std::uint32_t iLCID, TLcCallBack pCallBack,
                         TLcOnGetRes pOnGetResStr, void* pUd);
    // -1 without opening anything when pOpts is null or its iSize is not 32.
    std::int32_t LoadLibEx(const char16_t* szFileName, TPLcLoadOpts pOpts);
    bool GetLangIndex(std::uint32_t iLCID, std::int32_t* pLangIndex, std::int32_t* pPropLangIndex,
                      std::uint32_t& iCPage) const;
    QString GetResString(platform::PResStringRec pResStrRec) const;
    // Redirects the routine slot pO1 to pN1; nothing when either is null.
    void RegProcs(platform::TLoadResStringProc pN1, platform::TLoadResStringProc* pO1);
    // Throws EConvertError or EListError on a faulty path in the file; the
    // texts written before stay.
    bool TranslateComponent(QObject* oComponent, std::uint32_t iLCID) const;

    // The resource `name` of type RT_RCDATA in the open file; empty and
    // false when there is none.
    bool FindRcData(const QString& name, lang::TLcBytes& bytes) const;

    std::uint32_t LCID() const { return iLCID; }

private:
    std::uint32_t CodePageOf(std::uint32_t lcid) const;

    std::int32_t iLangIndex = 0;
    std::int32_t iPropLangIndex = 0;
    platform::HMODULE iLibHandle = 0;
    // The module behind iLibHandle, for the lookups of every string fetch.
    const platform::TResModule* oModule = nullptr;
    std::uint32_t iLCID = 0;
    std::uint32_t iCPage = 0;
    std::unique_ptr<TProc> aProc[1];
    void* pUd = nullptr;
    TLcOnGetRes pOnGetResStr = nullptr;
    // The checked header of the open file; set once its signature is checked.
    std::unique_ptr<lang::TLcHeader> pHeader;
    bool isOldFormat = false;
};

// The current engine, or nullptr.
extern TLcf* oActiveLcf;

// Replaces the current engine by one for sFileName and iLCID; answers LoadLib's
// result. Only an engine with its language selected stays.
std::int32_t LcLoadLanguage(const QString& sFileName, std::uint32_t iLCID, TLcCallBack pCallBack,
                            void* pUd);
// False without an engine; otherwise the engine's TranslateComponent.
bool LcTranslateComponent(QObject* oComponent);
// The redirect target of the resource-string routine.
QString LcLoadResString(platform::PResStringRec pResStrRec);
// Ends the current engine; the program calls it before its application object
// goes away (a static destructor does it otherwise).
void LcFinalize();
