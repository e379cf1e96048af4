/*
 * Checks the lookup services over objects of the user interface: finding a component by name,
 * asking for its published properties, and reading class names from Qt's meta objects. It also
 * checks the string lists and collections that controls hand out, including their errors for a bad
 * index. Most lookup tests work on one small tree, a window that parents a second window, because
 * the border between the two decides what a search may find.
 */
#include "Classes.h"
#include "Controls.h"
#include "Exceptions.h"
#include "Forms.h"

#include <gtest/gtest.h>

namespace {

// Members are initialized in the order of declaration, so main must come first and dialog before
// its button. The pointers are children of main, directly or through dialog, and are deleted with
// it.
struct TwoWindows {
    TForm main;
    TForm* dialog = new TForm(&main);
    TLabel* mainLabel = new TLabel(QStringLiteral("main"), &main);
    TButton* dialogButton = new TButton(QStringLiteral("OK"), dialog);
    TRadioGroup* group = new TRadioGroup(QStringLiteral("Interface type"), &main);

    TwoWindows() {
        main.setObjectName(QStringLiteral("frmMain"));
        dialog->setObjectName(QStringLiteral("frmDialog"));
        mainLabel->setObjectName(QStringLiteral("lblReaderMode"));
        dialogButton->setObjectName(QStringLiteral("btnClose"));
        group->setObjectName(QStringLiteral("rgrInterfaceType"));
    }
};

TEST(FindComponent, MatchesNamesWithoutRegardToCase) {
    TwoWindows w;
    EXPECT_EQ(platform::FindComponent(&w.main, QStringLiteral("LBLREADERMODE")), w.mainLabel);
    EXPECT_EQ(platform::FindComponent(&w.main, QStringLiteral("lblreadermode")), w.mainLabel);
    EXPECT_EQ(platform::FindComponent(&w.main, QStringLiteral("nothing")), nullptr);
    // An empty name finds nothing, so it cannot hit some child that was given no name.
    EXPECT_EQ(platform::FindComponent(&w.main, QString()), nullptr);
}

TEST(FindComponent, NeverReachesIntoAWindowItParents) {
    TwoWindows w;
    // The dialog is a child of main in Qt's tree, yet the search stops at it. The button is found
    // from the dialog, and its owner is that nearest window, not the outermost one.
    EXPECT_EQ(platform::FindComponent(&w.main, QStringLiteral("btnClose")), nullptr);
    EXPECT_EQ(platform::FindComponent(w.dialog, QStringLiteral("btnClose")), w.dialogButton);
    EXPECT_EQ(platform::OwnerOf(w.dialogButton), w.dialog);
    EXPECT_EQ(platform::OwnerOf(w.mainLabel), &w.main);
}

TEST(PublishedProperty, KindAndWritability) {
    TwoWindows w;
    struct Case {
        QObject* obj;
        const char* name;
        platform::TPropKind kind;
        bool writable;
    };
    // The spellings differ in case on purpose, as lookup ignores it. Items gives an object that
    // can be changed but not replaced, hence not writable; an integer such as ItemIndex counts as
    // Other.
    const Case cases[] = {
        {w.mainLabel, "caption", platform::TPropKind::String, true},
        {w.mainLabel, "HINT", platform::TPropKind::String, true},
        {w.group, "Items", platform::TPropKind::Object, false},
        {w.group, "ItemIndex", platform::TPropKind::Other, true},
    };
    for (const Case& c : cases) {
        platform::TPropInfo info;
        ASSERT_TRUE(platform::FindPublishedProperty(c.obj, QString::fromLatin1(c.name), &info))
            << c.name;
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.writable, c.writable) << c.name;
    }
    // A string list publishes nothing, and Qt's own properties are never published.
    const std::pair<QObject*, const char*> unpublished[] = {
        {w.group->Items(), "Strings"}, {w.group->Items(), "Count"}, {w.group->Items(), "Text"},
        {w.mainLabel, "text"},         {w.mainLabel, "objectName"}, {w.group, "title"},
        {&w.main, "windowTitle"},      {&w.main, "enabled"},
    };
    // A null info is allowed when just the existence of the property is asked for.
    for (const auto& [obj, name] : unpublished)
        EXPECT_FALSE(platform::FindPublishedProperty(obj, QString::fromLatin1(name), nullptr))
            << name;
}

TEST(PublishedProperty, ObjectValuedPropertyGivesTheObject) {
    TwoWindows w;
    platform::TPropInfo info;
    ASSERT_TRUE(platform::FindPublishedProperty(w.group, QStringLiteral("items"), &info));
    // The info filled in by the lookup is the key to the value, so the lookup has to succeed
    // first.
    EXPECT_EQ(platform::ObjectProperty(w.group, info), w.group->Items());
}

TEST(ClassChain, ControlsCarryTheirOwnClassNames) {
    TForm form;
    // Qt reports the nearest class that has a meta object of its own; a control declared without
    // Q_OBJECT would show its base class's name here.
    EXPECT_STREQ(form.metaObject()->className(), "TForm");
    TBitBtn button;
    EXPECT_STREQ(button.metaObject()->className(), "TBitBtn");
    EXPECT_STREQ(button.metaObject()->superClass()->className(), "TButton");
}

TEST(Strings, LinesChangeAndOutOfRangeRaises) {
    TStrings list;
    int changes = 0;
    QObject::connect(&list, &TStrings::Changed, [&] { ++changes; });
    // Assign sets two lines but signals one change; the Put that follows writes the same text and
    // adds none.
    list.Assign({QStringLiteral("Ethernet"), QStringLiteral("RS-485")});
    list.Put(1, QStringLiteral("RS-485"));
    EXPECT_EQ(changes, 1); // an unchanged line is not a change
    list.Put(1, QStringLiteral("Bus"));
    EXPECT_EQ(list.Get(1), QStringLiteral("Bus"));
    // Two lines give the valid indexes 0 and 1, so 2 is the first one too high and -1 the first
    // too low.
    EXPECT_THROW(list.Get(2), EListError);
    EXPECT_THROW(list.Put(-1, QString()), EListError);
    // Both kinds of line end split the text, and the one at the end does not add an empty third
    // line.
    list.SetText(QStringLiteral("a\r\nb\n"));
    EXPECT_EQ(list.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(Collection, ItemsByIndex) {
    TListView view;
    view.AddColumn(QStringLiteral("Ch"), 30);
    view.AddColumn(QStringLiteral("Date"), 120);
    ASSERT_EQ(view.Columns()->Count(), 2);
    // Item returns the general item type, so the cast is needed to reach the caption. The new
    // caption must show up in the view's own header model, not just in the column object.
    static_cast<TListColumn*>(view.Columns()->Item(1))->SetCaption(QStringLiteral("Datum"));
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Datum"));
    EXPECT_THROW(view.Columns()->Item(2), EListError);
}

} // namespace
