// Component translation: the property records of a language file gathered
// for one window and applied to it and to the components it owns.
#pragma once

#include "Classes.h"
#include "LcFormat.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TLcf;

// One property record, read for one language.
class TProp {
public:
    // Reads the record that `record` starts with; always true.
    bool LoadFromResource(std::int32_t iLangIndex, const lang::TLcBytes& record);
    // Writes the translation into the property the path names, when it
    // differs. Throws EConvertError or EListError on a faulty path.
    void Translate(std::uint32_t iCPage, QObject* oComponent) const;
    // The same, finding components through an index of the window's names.
    void Translate(std::uint32_t iCPage, QObject* oComponent,
                   const platform::TComponentIndex& components) const;

    const QString& CompName() const { return sCompName; }
    const QString& PropName() const { return sPropName; }
    const QString& Translation() const { return wTranslation; }
    bool IsTranslated() const { return isTranslated; }

private:
    QString sCompName;
    QString sPropName;
    QString wTranslation;
    bool isTranslated = false;
};

// The records gathered for one component, in the order they are applied.
class TProps {
public:
    TProps(const TLcf* oLcf, QObject* oComponent) : oLcf(oLcf), oComponent(oComponent) {}

    // For the class of the component.
    bool LoadFromResource(std::int32_t iLangIndex);
    // Gathers the records of the component classes from the first one down to
    // oClassType, ancestors first; true when oClassType itself has a resource.
    bool LoadFromResource(std::int32_t iLangIndex, const QMetaObject* oClassType);
    // Applies every translated record in list order.
    void Translate(std::uint32_t iCPage) const;

    const std::vector<std::unique_ptr<TProp>>& Items() const { return oItems; }

private:
    const TLcf* oLcf;
    QObject* oComponent;
    std::vector<std::unique_ptr<TProp>> oItems;
};

namespace lang {

// The token rule of path texts: the next token from position p (counted
// from 1), and p moved behind the separator, or to 0 when there is none or
// it is the last character. A token taken at position 0 is the whole text.
QString NextToken(const QString& text, QChar separator, int& p);

// True for the classes a language file names: ours, in the global namespace
// and named T..., as opposed to Qt's own.
bool IsComponentClass(const QMetaObject* meta);

} // namespace lang
