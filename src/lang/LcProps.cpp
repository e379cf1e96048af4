#include "LcProps.h"

#include "Classes.h"
#include "Exceptions.h"
#include "LcUnitXE.h"

#include <QStringList>

#include <cstring>

namespace lang {

QString NextToken(const QString& text, QChar separator, int& p) {
    if (p == 0)
        return text;
    const qsizetype start = p - 1;
    const qsizetype at = text.indexOf(separator, start);
    if (at < 0) {
        p = 0;
        return text.mid(start);
    }
    p = at == text.size() - 1 ? 0 : int(at) + 2;
    return text.mid(start, at - start);
}

bool IsComponentClass(const QMetaObject* meta) {
    const char* name = meta->className();
    return name[0] == 'T' && std::strchr(name, ':') == nullptr;
}

} // namespace lang

namespace {

enum class TElementForm { Plain, CollectionItem, ListLine };

struct TElement {
    QString name;
    TElementForm form = TElementForm::Plain;
    int index = 0;
};

int ParseIndex(const QString& element, qsizetype open, QChar close) {
    qsizetype end = element.indexOf(close, open + 1);
    if (end < 0)
        end = element.size();
    const QString digits = element.mid(open + 1, end - open - 1);
    bool ok = false;
    const int index = digits.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    return index;
}

TElement ParseElement(const QString& element) {
    TElement e;
    if (const qsizetype at = element.indexOf(QLatin1Char('<')); at >= 0) {
        e.name = element.left(at);
        e.form = TElementForm::CollectionItem;
        e.index = ParseIndex(element, at, QLatin1Char('>'));
    } else if (const qsizetype at = element.indexOf(QLatin1Char('(')); at >= 0) {
        e.name = element.left(at);
        e.form = TElementForm::ListLine;
        e.index = ParseIndex(element, at, QLatin1Char(')'));
    } else {
        e.name = element;
    }
    return e;
}

QStringList SplitPath(const QString& path) {
    QStringList elements;
    int p = 1;
    do
        elements.append(lang::NextToken(path, QLatin1Char('.'), p));
    while (p != 0);
    return elements;
}

// Where a property path leads: a property of `object`, or no property with
// the object reached and the form and index of the element parsed last.
struct TResolved {
    bool hasProperty = false;
    platform::TPropInfo property;
    QObject* object = nullptr;
    TElementForm form = TElementForm::Plain;
    int index = 0;
};

TResolved Resolve(QObject* target, const QStringList& elements) {
    TResolved r;
    r.object = target;
    for (qsizetype k = 0; k < elements.size(); ++k) {
        const TElement e = ParseElement(elements[k]);
        r.form = e.form;
        r.index = e.index;
        platform::TPropInfo info;
        if (!platform::FindPublishedProperty(r.object, e.name, &info))
            return r;
        if (k == elements.size() - 1) {
            r.hasProperty = true;
            r.property = info;
            return r;
        }
        if (info.kind != platform::TPropKind::Object)
            return r;
        r.object = platform::ObjectProperty(r.object, info);
        if (e.form == TElementForm::ListLine || r.object == nullptr)
            return r;
        if (e.form == TElementForm::CollectionItem) {
            auto* collection = qobject_cast<TCollection*>(r.object);
            if (collection == nullptr)
                throw EConvertError(QStringLiteral("Property %1 holds no collection").arg(e.name));
            r.object = collection->Item(e.index);
        }
    }
    return r;
}

void WriteIfDifferent(const TResolved& r, const QString& text) {
    const QMetaProperty& p = r.property.property;
    if (r.property.kind != platform::TPropKind::String || !r.property.writable)
        return;
    if (p.read(r.object).toString() != text)
        p.write(r.object, text);
}

void ReplaceLineIfDifferent(const TResolved& r, const QString& text) {
    auto* list = qobject_cast<TStrings*>(r.object);
    // Negative indexes are skipped like those past the last line.
    if (list == nullptr || r.form != TElementForm::ListLine || r.index < 0 ||
        r.index >= list->Count())
        return;
    if (list->Get(r.index) != text)
        list->Put(r.index, text);
}

} // namespace

bool TProp::LoadFromResource(std::int32_t iLangIndex, const lang::TLcBytes& record) {
    const QString path = lang::LcEntryText(record, 0).value_or(QString());
    int p = 1;
    sCompName = lang::NextToken(path, QLatin1Char('-'), p);
    sPropName = lang::NextToken(path, QLatin1Char('-'), p);
    const std::optional<QString> text = lang::LcEntryText(record, std::size_t(iLangIndex) + 1);
    isTranslated = text.has_value();
    wTranslation = text.value_or(QString());
    return true;
}

void TProp::Translate(std::uint32_t iCPage, QObject* oComponent) const {
    Translate(iCPage, oComponent, platform::TComponentIndex(oComponent));
}

void TProp::Translate(std::uint32_t /*iCPage: texts are UTF-16 already*/, QObject* oComponent,
                      const platform::TComponentIndex& components) const {
    QObject* target = oComponent->objectName().compare(sCompName, Qt::CaseInsensitive) == 0
                          ? oComponent
                          : components.Find(sCompName);
    if (target == nullptr)
        return;
    const TResolved r = Resolve(target, SplitPath(sPropName));
    if (r.hasProperty)
        WriteIfDifferent(r, wTranslation);
    else
        ReplaceLineIfDifferent(r, wTranslation);
}

bool TProps::LoadFromResource(std::int32_t iLangIndex) {
    return LoadFromResource(iLangIndex, oComponent->metaObject());
}

bool TProps::LoadFromResource(std::int32_t iLangIndex, const QMetaObject* oClassType) {
    const QMetaObject* parent = oClassType->superClass();
    if (parent != nullptr && lang::IsComponentClass(parent))
        LoadFromResource(iLangIndex, parent);
    lang::TLcBytes bytes;
    if (!oLcf->FindRcData(QString::fromLatin1(oClassType->className()).toUpper(), bytes))
        return false;
    const lang::TLcPropResource res = lang::LcReadPropResource(bytes);
    // Within one class the records are applied from the last to the first.
    for (auto it = res.records.rbegin(); it != res.records.rend(); ++it) {
        auto prop = std::make_unique<TProp>();
        prop->LoadFromResource(iLangIndex, *it);
        oItems.push_back(std::move(prop));
    }
    return true;
}

void TProps::Translate(std::uint32_t iCPage) const {
    const platform::TComponentIndex components(oComponent);
    for (const auto& prop : oItems)
        if (prop->IsTranslated())
            prop->Translate(iCPage, oComponent, components);
}
