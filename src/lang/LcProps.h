// Component translation: the property records of a language file gathered
// for one window and applied to it and to the components it owns.
#pragma once

#include "Classes.h"
#include "LcFormat.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class TLcf;

// The component name and property path of a record's path text.
struct TPropPath {
    QString sCompName;
    QString sPropName;
};

namespace lang {

// The path of a record without a readable path text.
const std::shared_ptr<const TPropPath>& EmptyPath();

// Texts of the records of one translation, by where they lie in the file:
// records and texts that many table entries share are read once.
class TLcTextCache {
public:
    // Texts are read while their total stays within twice the bytes of the
    // resources they come from: distinct texts of an honest file never overlap,
    // so only a file built to repeat its bytes reaches the limit, and its
    // further texts read as missing.
    void AddResource(std::size_t bytes) { budget_ += 2 * bytes; }
    // nullptr or nullopt once the limit is reached.
    std::shared_ptr<const TPropPath> Path(const TLcSpan& span);
    std::optional<QString> Text(const TLcSpan& span);

private:
    struct TKeyHash {
        std::size_t operator()(const std::pair<const std::uint8_t*, std::int32_t>& k) const;
    };
    using TKey = std::pair<const std::uint8_t*, std::int32_t>;
    std::unordered_map<TKey, std::shared_ptr<const TPropPath>, TKeyHash> paths_;
    std::unordered_map<TKey, QString, TKeyHash> texts_;
    std::size_t budget_ = 0;
    std::size_t used_ = 0;
};

} // namespace lang

// One property record, read for one language.
class TProp {
public:
    // Reads the record that starts `record` bytes into `resource`; always true.
    bool LoadFromResource(std::int32_t iLangIndex, const lang::TLcBytes& resource,
                          std::size_t record, lang::TLcTextCache& texts);
    // Writes the translation into the property the path names, when it
    // differs. Throws EConvertError or EListError on a faulty path.
    void Translate(std::uint32_t iCPage, QObject* oComponent) const;

    const QString& CompName() const { return path_->sCompName; }
    const QString& PropName() const { return path_->sPropName; }
    const TPropPath* Path() const { return path_.get(); }
    const QString& Translation() const { return wTranslation; }
    bool IsTranslated() const { return isTranslated; }

private:
    std::shared_ptr<const TPropPath> path_ = lang::EmptyPath();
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
    bool LoadClass(std::int32_t iLangIndex, const QString& className);

    const TLcf* oLcf;
    QObject* oComponent;
    std::vector<std::unique_ptr<TProp>> oItems;
    lang::TLcTextCache texts_;
};

namespace lang {

// The token rule of path texts: the next token from position p (counted
// from 1), and p moved behind the separator, or to 0 when there is none or
// it is the last character. A token taken at position 0 is the whole text.
QString NextToken(const QString& text, QChar separator, int& p);

// The names of the classes whose records a component of class `meta`
// gathers, from TComponent down to its own: the original toolkit's
// ancestors of a form or control take the place of Qt's classes.
QStringList ClassChain(const QMetaObject* meta);

} // namespace lang
