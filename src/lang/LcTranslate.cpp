// Component translation needs the control classes, so it lives apart from
// the resource-string lookup, which the units without windows link alone.
#include "LcProps.h"
#include "LcUnitXE.h"

bool TLcf::TranslateComponent(QObject* oComponent, std::uint32_t iLCID) const {
    std::int32_t propIndex = 0;
    std::uint32_t codePage = 0;
    if (!GetLangIndex(iLCID, nullptr, &propIndex, codePage))
        return false;
    TProps props(this, oComponent);
    if (!props.LoadFromResource(propIndex))
        return false;
    props.Translate(codePage);
    return true;
}

bool LcTranslateComponent(QObject* oComponent) {
    if (oActiveLcf == nullptr)
        return false;
    return oActiveLcf->TranslateComponent(oComponent, oActiveLcf->LCID());
}
