// The component model the windows and the translation rely on: string lists
// and collections as property objects, components found by name, published
// properties found by name with their kind.
#pragma once

#include <QHash>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

// The control classes live in the global namespace: their class names are
// what language files name.

// A list of text lines published by a control (Items, Lines). The control
// listens to Changed and mirrors the lines into its widget. It publishes no
// property of its own, so a path's last element Strings(1) or Text(1) names
// a line.
class TStrings : public QObject {
    Q_OBJECT

public:
    explicit TStrings(QObject* parent = nullptr);

    int Count() const { return static_cast<int>(lines_.size()); }
    QString Get(int index) const;
    void Put(int index, const QString& line);
    void Add(const QString& line);
    void Clear();
    void Assign(const QStringList& lines);
    const QStringList& Lines() const { return lines_; }

    QString Text() const;
    void SetText(const QString& text);

signals:
    void Changed();

private:
    QStringList lines_;
};

class TCollectionItem : public QObject {
    Q_OBJECT

public:
    explicit TCollectionItem(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void Changed();
};

// An owned, ordered list of items (Columns, Panels); publishes nothing.
class TCollection : public QObject {
    Q_OBJECT

public:
    explicit TCollection(QObject* parent = nullptr) : QObject(parent) {}

    int Count() const { return static_cast<int>(items_.size()); }
    // Throws EListError when index is out of range.
    TCollectionItem* Item(int index) const;
    template <class T> T* Add() {
        T* item = new T(this);
        Append(item);
        return item;
    }

signals:
    void Changed();

private:
    void Append(TCollectionItem* item);

    std::vector<TCollectionItem*> items_;
};

namespace platform {

// The window a component belongs to: its nearest ancestor that is a form.
QObject* OwnerOf(const QObject* component);

// The component that `owner` owns under `name` (case-insensitive); only the
// owner's own components, never those of windows it parents.
QObject* FindComponent(const QObject* owner, const QString& name);

// FindComponent for many lookups in a row: the names are indexed once. A
// window's names are unique without regard to case, so a name found as
// written is the one FindComponent would find.
class TComponentIndex {
public:
    explicit TComponentIndex(const QObject* owner);
    QObject* Find(const QString& name) const;

private:
    const QObject* owner_;
    QHash<QString, QPointer<QObject>> byName_;
};

// Every component that `owner` owns, in creation order.
std::vector<QObject*> OwnedComponents(const QObject* owner);

enum class TPropKind { Object, String, Other };

struct TPropInfo {
    QMetaProperty property;
    TPropKind kind = TPropKind::Other;
    bool writable = false;
};

// True for the classes that publish properties and that language files
// name: ours, in the global namespace and named T..., as opposed to Qt's own.
bool IsComponentClass(const QMetaObject* meta);

// Published property of obj's class by name, case-insensitive; false when
// none. Only what our classes declare is published, never Qt's own properties.
bool FindPublishedProperty(const QObject* obj, const QString& name, TPropInfo* info);

// Object held by an object-valued property, or nullptr.
QObject* ObjectProperty(const QObject* obj, const TPropInfo& info);

} // namespace platform
