/*
 * Supplies observable string lists and item collections, and finds components and their properties
 * by name at run time. Changes to the lists and items travel through the Changed signal, to which
 * controls listen. Lookups start from a form: its object tree is walked down without entering
 * nested forms, a component is matched by object name, and its meta-object then yields the
 * property, from which ObjectProperty can step on to the next object of a path.
 */
#include "Classes.h"

#include "Exceptions.h"
#include "Forms.h"

#include <cstring>

TStrings::TStrings(QObject* parent) : QObject(parent) {}

QString TStrings::Get(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return lines_.at(index);
}

void TStrings::Put(int index, const QString& line) {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // An unchanged line stays silent, which spares the listeners an update of their widgets.
    if (lines_.at(index) == line)
        return;
    lines_[index] = line;
    emit Changed();
}

void TStrings::Add(const QString& line) {
    lines_.append(line);
    emit Changed();
}

void TStrings::Clear() {
    if (lines_.isEmpty())
        return;
    lines_.clear();
    emit Changed();
}

void TStrings::Assign(const QStringList& lines) {
    if (lines_ == lines)
        return;
    lines_ = lines;
    emit Changed();
}

QString TStrings::Text() const {
    QString text;
    for (const QString& line : lines_)
        text += line + QLatin1Char('\n');
    return text;
}

void TStrings::SetText(const QString& text) {
    // A final newline ends the last line instead of starting another: "a\r\nb\n" gives the two
    // lines a and b, and "\n" gives one empty line.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // split() answers one empty string for an empty text, which would count as a line, so that
    // case is turned into an empty list.
    Assign(text.isEmpty() ? QStringList() : lines);
}

TCollectionItem* TCollection::Item(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return items_[static_cast<size_t>(index)];
}

void TCollection::Append(TCollectionItem* item) {
    items_.push_back(item);
    // A change inside an item is passed on as the collection's own, so a control needs a single
    // connection for all its items.
    connect(item, &TCollectionItem::Changed, this, &TCollection::Changed);
    emit Changed();
}

namespace platform {

static bool IsForm(const QObject* obj) {
    return obj->isWidgetType() && qobject_cast<const TForm*>(obj) != nullptr;
}

QObject* OwnerOf(const QObject* component) {
    for (QObject* p = component->parent(); p != nullptr; p = p->parent())
        if (IsForm(p))
            return p;
    return nullptr;
}

static void CollectOwned(const QObject* node, std::vector<QObject*>& out) {
    for (QObject* child : node->children()) {
        if (IsForm(child)) // another window keeps its own components
            continue;
        // A parent comes before its children, and siblings keep their child order; objects without
        // a name are collected too.
        out.push_back(child);
        CollectOwned(child, out);
    }
}

std::vector<QObject*> OwnedComponents(const QObject* owner) {
    std::vector<QObject*> out;
    CollectOwned(owner, out);
    return out;
}

QObject* FindComponent(const QObject* owner, const QString& name) {
    if (owner == nullptr || name.isEmpty())
        return nullptr;
    for (QObject* obj : OwnedComponents(owner))
        if (obj->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return obj;
    return nullptr;
}

TComponentIndex::TComponentIndex(const QObject* owner) : owner_(owner) {
    // The first of several equal names wins, as it does in FindComponent's walk over the same
    // list.
    for (QObject* obj : OwnedComponents(owner))
        if (!obj->objectName().isEmpty() && !byName_.contains(obj->objectName()))
            byName_.insert(obj->objectName(), obj);
}

QObject* TComponentIndex::Find(const QString& name) const {
    // Names are usually written as declared: the index answers those. Any
    // other case, and a component renamed or gone since, take the slow way.
    const QPointer<QObject> found = byName_.value(name);
    // The QPointer turns null when the component is destroyed, and comparing the name catches a
    // rename, so a stale entry leads to a fresh search instead of a wrong answer.
    if (found.isNull() || found->objectName() != name)
        return FindComponent(owner_, name);
    return found.data();
}

static TPropKind KindOf(const QMetaProperty& p) {
    if (p.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return TPropKind::Object;
    if (p.metaType().id() == QMetaType::QString)
        return TPropKind::String;
    return TPropKind::Other;
}

bool IsComponentClass(const QMetaObject* meta) {
    const char* name = meta->className();
    return name[0] == 'T' && std::strchr(name, ':') == nullptr;
}

// The index of the published property named `name` in any case; -1 when
// there is none. Qt's classes come first in a chain: ours declare from the
// first component class's offset on.
static int IndexOfProperty(const QMetaObject* mo, const QString& name) {
    const QMetaObject* first = nullptr;
    // Climbs while the classes are ours and stops at the topmost of them, whose property offset
    // separates Qt's inherited properties from ours.
    for (const QMetaObject* m = mo; m != nullptr && IsComponentClass(m); m = m->superClass())
        first = m;
    if (first == nullptr)
        return -1;
    const int published = first->propertyOffset();
    // Files name properties as they are declared: try that first, it is cheap.
    const int exact = mo->indexOfProperty(name.toLatin1().constData());
    // A hit below the offset is one of Qt's own properties and does not count; the loop may still
    // find one of ours that differs in case.
    if (exact >= published)
        return exact;
    for (int i = published; i < mo->propertyCount(); ++i)
        if (QLatin1String(mo->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool FindPublishedProperty(const QObject* obj, const QString& name, TPropInfo* info) {
    if (obj == nullptr)
        return false;
    const int index = IndexOfProperty(obj->metaObject(), name);
    if (index < 0)
        return false;
    if (info != nullptr) {
        info->property = obj->metaObject()->property(index);
        info->kind = KindOf(info->property);
        info->writable = info->property.isWritable();
    }
    return true;
}

QObject* ObjectProperty(const QObject* obj, const TPropInfo& info) {
    if (info.kind != TPropKind::Object)
        return nullptr;
    return info.property.read(obj).value<QObject*>();
}

} // namespace platform
