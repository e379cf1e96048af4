/*
 * Gathers the property records that a language file holds for a component's class and its
 * ancestors, and writes their translated texts into the component and those it owns. TProps loads
 * class by class along ClassChain, and each TProp takes its path and text through one shared
 * TLcTextCache. Loading comes before Translate, which resolves the gathered paths to string
 * properties or string-list lines and then writes. The cache is keyed by addresses inside the
 * file's bytes, so the file has to stay open while records are being loaded.
 */
#include "LcProps.h"

#include "Classes.h"
#include "Exceptions.h"
#include "LcUnitXE.h"

#include <QHash>
#include <QStringList>

#include <exception>
#include <unordered_map>

namespace lang {

// For "A-B" and p = 1 this returns "A" and sets p to 3; the next call returns "B" and sets p to 0.
// A further call would return all of "A-B", so loops have to stop at 0.
QString NextToken(const QString& text, QChar separator, int& p) {
    if (p == 0)
        return text;
    const qsizetype start = p - 1;
    const qsizetype at = text.indexOf(separator, start);
    if (at < 0) {
        p = 0;
        return text.mid(start);
    }
    // at counts from 0 and p from 1, hence + 2 to step behind the separator.
    p = at == text.size() - 1 ? 0 : int(at) + 2;
    return text.mid(start, at - start);
}

namespace {

// The original toolkit's classes from TComponent down to each of our base
// classes; our own chains through Qt differ from them.
const QHash<QString, QStringList>& ToolkitChains() {
    static const QHash<QString, QStringList> chains = [] {
        const QString control = QStringLiteral("TComponent TControl");
        const QString winControl = control + QStringLiteral(" TWinControl");
        const QHash<QString, QString> tails = {
            {QStringLiteral("TForm"),
             winControl + QStringLiteral(" TScrollingWinControl TCustomForm")},
            {QStringLiteral("TLabel"), control + QStringLiteral(" TGraphicControl TCustomLabel")},
            {QStringLiteral("TButton"),
             winControl + QStringLiteral(" TButtonControl TCustomButton")},
            {QStringLiteral("TBitBtn"),
             winControl + QStringLiteral(" TButtonControl TCustomButton TButton")},
            {QStringLiteral("TEdit"), winControl + QStringLiteral(" TCustomEdit")},
            {QStringLiteral("TMaskEdit"),
             winControl + QStringLiteral(" TCustomEdit TCustomMaskEdit")},
            {QStringLiteral("TSpinEdit"), winControl + QStringLiteral(" TCustomEdit")},
            {QStringLiteral("TUpDown"), winControl + QStringLiteral(" TCustomUpDown")},
            {QStringLiteral("TCheckBox"),
             winControl + QStringLiteral(" TButtonControl TCustomCheckBox")},
            {QStringLiteral("TGroupBox"),
             winControl + QStringLiteral(" TCustomControl TCustomGroupBox")},
            {QStringLiteral("TRadioGroup"),
             winControl + QStringLiteral(" TCustomControl TCustomGroupBox TCustomRadioGroup")},
            {QStringLiteral("TPanel"), winControl + QStringLiteral(" TCustomControl TCustomPanel")},
            {QStringLiteral("TComboBox"),
             winControl + QStringLiteral(" TCustomListControl TCustomCombo TCustomComboBox")},
            {QStringLiteral("TMemo"), winControl + QStringLiteral(" TCustomEdit TCustomMemo")},
            {QStringLiteral("TTabSheet"), winControl},
            {QStringLiteral("TPageControl"), winControl + QStringLiteral(" TCustomTabControl")},
            {QStringLiteral("TListView"),
             winControl + QStringLiteral(" TCustomListControl TCustomMultiSelectListControl "
                                         "TCustomListView")},
            {QStringLiteral("TStatusBar"), winControl + QStringLiteral(" TCustomStatusBar")},
            {QStringLiteral("TProgressBar"), winControl},
            {QStringLiteral("TDateTimePicker"), winControl + QStringLiteral(" TCommonCalendar")},
            {QStringLiteral("TAction"),
             QStringLiteral("TComponent TBasicAction TContainedAction TCustomAction")},
            {QStringLiteral("TMenuItem"), QStringLiteral("TComponent")},
        };
        QHash<QString, QStringList> result;
        // Each class is appended to its own ancestors, so TLabel becomes TComponent, TControl,
        // TGraphicControl, TCustomLabel, TLabel. LoadFromResource relies on the class itself being
        // last.
        for (auto it = tails.begin(); it != tails.end(); ++it)
            result.insert(it.key(),
                          (it.value() + QLatin1Char(' ') + it.key()).split(QLatin1Char(' ')));
        return result;
    }();
    return chains;
}

} // namespace

// Climbs Qt's superclasses until one is in the toolkit table, whose ready chain ends the
// recursion, or until a class is no component, which gives an empty list. The names passed on the
// way are appended as the calls return, so a class TMainForm derived from TForm gets TForm's chain
// followed by TMainForm.
QStringList ClassChain(const QMetaObject* meta) {
    if (meta == nullptr || !platform::IsComponentClass(meta))
        return {};
    const QString name = QString::fromLatin1(meta->className());
    if (const auto it = ToolkitChains().find(name); it != ToolkitChains().end())
        return *it;
    QStringList chain = ClassChain(meta->superClass());
    chain.append(name);
    return chain;
}

} // namespace lang

namespace {

enum class TElementForm { Plain, CollectionItem, ListLine };

// One dot-separated step of a property path; index has a meaning only when form is not Plain.
struct TElement {
    QString name;
    TElementForm form = TElementForm::Plain;
    int index = 0;
};

// A missing closing bracket is tolerated: "Lines(3" gives 3 just as "Lines(3)" does. Empty or
// non-numeric digits throw, while a negative number is returned for the caller to judge.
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
    // The angle bracket is looked for first, so an element with both kinds counts as a collection
    // item. "Columns<1>" gives the name Columns and index 1; whatever follows the closing bracket
    // is ignored.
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

// The body has to run before p is tested, because NextToken reports the end together with the last
// token. An empty path therefore gives one empty element, and a trailing dot adds none.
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

// Walks the path one object at a time. In "Columns<1>.Caption" the first element moves r.object to
// item 1 of the collection, and the last names the property returned. A step that cannot go on
// returns what has been reached instead of failing, and TargetOf decides whether that is of use.
TResolved Resolve(QObject* target, const QStringList& elements) {
    TResolved r;
    r.object = target;
    for (qsizetype k = 0; k < elements.size(); ++k) {
        const TElement e = ParseElement(elements[k]);
        // Stored before the lookup, since a string list is reached by a lookup that fails: in
        // "Lines.Strings(2)", when the list publishes no Strings, r holds the list, ListLine and
        // 2.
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
        // Only an object can be stepped into; a plain value with elements still to come leads
        // nowhere.
        if (info.kind != platform::TPropKind::Object)
            return r;
        r.object = platform::ObjectProperty(r.object, info);
        // A line ends the walk with r.object already on the list. A null object ends it too, and
        // its cast in TargetOf then fails quietly.
        if (e.form == TElementForm::ListLine || r.object == nullptr)
            return r;
        if (e.form == TElementForm::CollectionItem) {
            auto* collection = qobject_cast<TCollection*>(r.object);
            // Unlike an unset object, an index on something that is no collection is a fault in
            // the path itself, so it throws.
            if (collection == nullptr)
                throw EConvertError(QStringLiteral("Property %1 holds no collection").arg(e.name));
            r.object = collection->Item(e.index);
        }
    }
    return r;
}

// What one record writes: a property of an object, or a line of a string
// list; `line` is -1 for a property.
struct TTarget {
    QObject* object = nullptr;
    platform::TPropInfo property;
    int line = -1;
};

// The target of a resolved path; false when the record writes nothing.
bool TargetOf(const TResolved& r, TTarget& target) {
    if (r.hasProperty) {
        // Other kinds and read-only properties are skipped without an error, so one unsuitable
        // record does not stop the others.
        if (r.property.kind != platform::TPropKind::String || !r.property.writable)
            return false;
        target = TTarget{r.object, r.property, -1};
        return true;
    }
    auto* list = qobject_cast<TStrings*>(r.object);
    // Negative indexes are skipped like those past the last line.
    if (list == nullptr || r.form != TElementForm::ListLine || r.index < 0 ||
        r.index >= list->Count())
        return false;
    target = TTarget{r.object, {}, r.index};
    return true;
}

void WriteIfDifferent(const TTarget& t, const QString& text) {
    if (t.line >= 0) {
        // The plain cast holds because TargetOf sets a line only after qobject_cast has confirmed
        // a TStrings.
        auto* list = static_cast<TStrings*>(t.object);
        if (list->Get(t.line) != text)
            list->Put(t.line, text);
        return;
    }
    const QMetaProperty& p = t.property.property;
    // Comparing first means that the setter, with whatever it triggers, does not run for a text
    // already in place.
    if (p.read(t.object).toString() != text)
        p.write(t.object, text);
}

// Where a record of `path` writes in `oComponent`; false when nowhere.
bool FindTarget(const TPropPath& path, QObject* oComponent,
                const platform::TComponentIndex& components, TTarget& target) {
    // The root is compared by name before the index is asked, so a record can address the window
    // itself as well as a component in it. Case is ignored here.
    QObject* component = oComponent->objectName().compare(path.sCompName, Qt::CaseInsensitive) == 0
                             ? oComponent
                             : components.Find(path.sCompName);
    if (component == nullptr)
        return false;
    return TargetOf(Resolve(component, SplitPath(path.sPropName)), target);
}

// Two paths that lead to one property or line have one key.
std::pair<QObject*, int> KeyOf(const TTarget& t) {
    // Lines keep their number from 0 up and properties go below zero, so the two never meet in one
    // int: property 0 becomes -1 and property 5 becomes -6.
    return {t.object, t.line >= 0 ? t.line : -1 - t.property.property.propertyIndex()};
}

struct TTargetKeyHash {
    std::size_t operator()(const std::pair<QObject*, int>& k) const {
        return std::hash<QObject*>()(k.first) ^ std::hash<int>()(k.second);
    }
};

} // namespace

namespace lang {

// One shared instance keeps TProp::path_ from ever being null, so CompName and PropName need no
// test. It also gives records without a path the same pointer, which TProps::Translate then
// resolves once.
const std::shared_ptr<const TPropPath>& EmptyPath() {
    static const auto empty = std::make_shared<const TPropPath>();
    return empty;
}

std::size_t TLcTextCache::TKeyHash::operator()(const TKey& k) const {
    return std::hash<const std::uint8_t*>()(k.first) ^ std::hash<std::int32_t>()(k.second);
}

// Records that share a path text get the same object, and TProps::Translate groups them by that
// pointer. A refused text is not remembered as a path, so it is asked for again the next time.
std::shared_ptr<const TPropPath> TLcTextCache::Path(const TLcSpan& span) {
    if (const auto known = paths_.find({span.data, span.length}); known != paths_.end())
        return known->second;
    const std::optional<QString> text = Text(span);
    if (!text)
        return nullptr;
    int p = 1;
    auto parsed = std::make_shared<TPropPath>();
    parsed->sCompName = NextToken(*text, QLatin1Char('-'), p);
    // "Label1-Caption" splits into Label1 and Caption, and anything behind a second hyphen is
    // ignored. Without a hyphen p is already 0, so the property name becomes the whole text as
    // well.
    parsed->sPropName = NextToken(*text, QLatin1Char('-'), p);
    paths_.emplace(TKey{span.data, span.length}, parsed);
    return parsed;
}

std::optional<QString> TLcTextCache::Text(const TLcSpan& span) {
    if (const auto known = texts_.find({span.data, span.length}); known != texts_.end())
        return known->second;
    const std::size_t bytes = std::size_t(span.length);
    // used_ never passes budget_, so the difference cannot wrap. With one resource of 100 bytes
    // the budget is 200: after a text of 150 bytes one of 60 is refused, while one of 50 still
    // fits. Texts already held cost nothing again.
    if (bytes > budget_ - used_)
        return std::nullopt;
    used_ += bytes;
    return texts_.emplace(TKey{span.data, span.length}, LcSpanText(span)).first->second;
}

} // namespace lang

bool TProp::LoadFromResource(std::int32_t iLangIndex, const lang::TLcBytes& resource,
                             std::size_t record, lang::TLcTextCache& texts) {
    const std::optional<lang::TLcSpan> path = lang::LcEntrySpan(resource, record, 0);
    std::shared_ptr<const TPropPath> parsed = path ? texts.Path(*path) : nullptr;
    path_ = parsed ? std::move(parsed) : lang::EmptyPath();
    // Entry 0 of a record is its path, so the language with index 0 has its text in entry 1.
    const std::optional<lang::TLcSpan> span =
        lang::LcEntrySpan(resource, record, std::size_t(iLangIndex) + 1);
    const std::optional<QString> text = span ? texts.Text(*span) : std::nullopt;
    // An empty text that is present counts as translated and will clear its target; only a missing
    // or refused one leaves the record out.
    isTranslated = text.has_value();
    wTranslation = text.value_or(QString());
    return true;
}

// Builds a component index for this single record; TProps::Translate shares one among all its
// records instead.
void TProp::Translate(std::uint32_t /*iCPage: texts are UTF-16 already*/,
                      QObject* oComponent) const {
    TTarget target;
    if (FindTarget(*path_, oComponent, platform::TComponentIndex(oComponent), target))
        WriteIfDifferent(target, wTranslation);
}

bool TProps::LoadFromResource(std::int32_t iLangIndex) {
    return LoadFromResource(iLangIndex, oComponent->metaObject());
}

bool TProps::LoadFromResource(std::int32_t iLangIndex, const QMetaObject* oClassType) {
    const QStringList chain = lang::ClassChain(oClassType);
    // Besides reporting a class that is no component, this protects last() below, which needs a
    // non-empty list.
    if (chain.isEmpty())
        return false;
    // The results for ancestors are dropped, because a class without records of its own is no
    // failure. Ancestors go first so that the records of the class itself come later in oItems and
    // win.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        LoadClass(iLangIndex, chain[i]);
    return LoadClass(iLangIndex, chain.last());
}

bool TProps::LoadClass(std::int32_t iLangIndex, const QString& className) {
    lang::TLcBytes bytes;
    if (!oLcf->FindRcData(className.toUpper(), bytes))
        return false;
    // Has to precede the reading of records: the budget starts at 0, and until it grows every text
    // that is not empty would be refused.
    texts_.AddResource(bytes.Size());
    const lang::TLcPropResource res = lang::LcReadPropResource(bytes);
    // Within one class the records are applied from the last to the first.
    for (auto it = res.records.rbegin(); it != res.records.rend(); ++it) {
        // As later writes win, the reversed order lets the first record of the table decide when
        // two of them name one target.
        auto prop = std::make_unique<TProp>();
        prop->LoadFromResource(iLangIndex, bytes, *it, texts_);
        oItems.push_back(std::move(prop));
    }
    return true;
}

void TProps::Translate(std::uint32_t /*iCPage: texts are UTF-16 already*/) const {
    const platform::TComponentIndex components(oComponent);
    // Many records may share a path and a target. Each path is resolved once
    // and each target is written once, with the text that the last of its
    // records would leave, at the place of that record: the outcome of
    // writing them all in turn, at a cost in proportion to the records.
    std::unordered_map<const TPropPath*, std::optional<TTarget>> targets;
    // Both pointers stay good while the loop runs: unordered_map does not move its values when it
    // grows, and oItems is not changed here.
    std::vector<std::pair<const TTarget*, const QString*>> writes;
    std::unordered_map<std::pair<QObject*, int>, std::size_t, TTargetKeyHash> lastWrite;
    std::exception_ptr failure;
    for (const auto& prop : oItems) {
        if (!prop->IsTranslated())
            continue;
        // A new path starts as nullopt and stays so if it leads nowhere, so later records with
        // that path are skipped without another search.
        auto [known, added] = targets.try_emplace(prop->Path());
        if (added) {
            TTarget target;
            try {
                if (FindTarget(*prop->Path(), oComponent, components, target))
                    known->second = target;
            } catch (...) {
                // A faulty path ends the translation; what came before stays.
                failure = std::current_exception();
                break;
            }
        }
        if (!known->second)
            continue;
        // writes.size() is the index that the next line fills. For records aimed at X, Y and X
        // again, X ends with 2 and Y with 1, so the loop below skips entry 0 and writes entries 1
        // and 2.
        lastWrite[KeyOf(*known->second)] = writes.size();
        writes.emplace_back(&*known->second, &prop->Translation());
    }
    for (std::size_t i = 0; i < writes.size(); ++i)
        if (lastWrite[KeyOf(*writes[i].first)] == i)
            WriteIfDifferent(*writes[i].first, *writes[i].second);
    // Held back until here so that the writes gathered before the faulty path are made first.
    if (failure)
        std::rethrow_exception(failure);
}
