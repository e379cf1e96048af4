#include "Classes.h"

#include "Exceptions.h"

TStrings::TStrings(QObject* parent) : QObject(parent) {}

QString TStrings::Get(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return lines_.at(index);
}

void TStrings::Put(int index, const QString& line) {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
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
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    Assign(text.isEmpty() ? QStringList() : lines);
}

TCollectionItem* TCollection::Item(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return items_[static_cast<size_t>(index)];
}

void TCollection::Append(TCollectionItem* item) {
    items_.push_back(item);
    connect(item, &TCollectionItem::Changed, this, &TCollection::Changed);
    emit Changed();
}

namespace platform {

static bool IsForm(const QObject* obj) {
    return obj->inherits("TForm");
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

static TPropKind KindOf(const QMetaProperty& p) {
    if (p.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return TPropKind::Object;
    if (p.metaType().id() == QMetaType::QString)
        return TPropKind::String;
    return TPropKind::Other;
}

bool FindPublishedProperty(const QObject* obj, const QString& name, TPropInfo* info) {
    if (obj == nullptr)
        return false;
    const QMetaObject* mo = obj->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (info != nullptr) {
            info->property = p;
            info->kind = KindOf(p);
            info->writable = p.isWritable();
        }
        return true;
    }
    return false;
}

QObject* ObjectProperty(const QObject* obj, const TPropInfo& info) {
    if (info.kind != TPropKind::Object)
        return nullptr;
    return info.property.read(obj).value<QObject*>();
}

} // namespace platform
