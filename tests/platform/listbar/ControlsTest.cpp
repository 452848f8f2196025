/*
 * Checks three controls without a main window: the list bar, the splitter and the status bar.
 * Their parts are reached by key, by an index that starts at 1, or both, and an unknown one throws
 * rt::Error. Signals are collected in lists or counters to show which changes are reported.
 */
#include "platform/listbar/SSListBar.h"
#include "platform/splitter/SSSplitter.h"
#include "platform/statusbar/StatusBar.h"
#include "runtime/Error.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ListBar, GroupsItemsAndEvents) {
    SSListBar bar;
    ListGroup& a = bar.AddGroup("kA", "A");
    ListGroup& b = bar.AddGroup("kB", "B");
    a.AddItem("Type_1", "one", 9100);
    b.AddItem("Type_2", "two", 9101);
    b.AddItem("Type_3", "three", 9102);
    QStringList events;
    QObject::connect(&bar, &SSListBar::GroupClick, [&](ListGroup* g) { events << "group:" + g->Key(); });
    QObject::connect(&bar, &SSListBar::ItemClick, [&](ListItem* i) { events << "item:" + i->Key(); });

    EXPECT_EQ(bar.CurrentGroup(), &a);
    // The key was added as "kB", so keys are found without regard to case.
    bar.setCurrentGroup("kb");  // from code: no event
    EXPECT_EQ(bar.CurrentGroup(), &b);
    EXPECT_EQ(bar.CurrentGroup()->ListItems(1).Key(), "Type_2");
    // The index counts within the group: Type_3 is the second item of its group.
    EXPECT_EQ(b.ListItems("type_3").Index(), 2);
    EXPECT_EQ(&b.ListItems(2).Group(), &b);
    EXPECT_THROW(b.ListItems(3), rt::Error);
    EXPECT_THROW(bar.Groups("kC"), rt::Error);

    // The list shows the open group; a click on it reports the item.
    auto* list = bar.findChild<QListWidget*>("items");
    // The list widget counts from 0, so its item(1) is ListItems(2) of the open group.
    ASSERT_EQ(list->count(), 2);
    b.ListItems(2).setText("drei");
    EXPECT_EQ(list->item(1)->text(), "drei");
    // Emitting the widget's own signal takes the place of a mouse click on that row.
    emit list->itemClicked(list->item(1));
    bar.ClickGroup("kA");
    // The change made by setCurrentGroup is missing here, because only clicks are reported.
    EXPECT_EQ(events, QStringList({"item:Type_3", "group:kA"}));
    EXPECT_EQ(list->count(), 1);
}

TEST(Splitter, PanesHostWindowsAndReportTheirSize) {
    SSSplitter splitter(Qt::Horizontal);
    splitter.AddPane("Left");
    SSPane& view = splitter.AddPane("ViewPane", 1);
    int resizes = 0;
    // Connected before the splitter is shown, so the first layout is counted.
    QObject::connect(&splitter, &SSSplitter::PaneResize, [&](SSPane*) { ++resizes; });
    splitter.resize(600, 400);
    splitter.show();
    EXPECT_EQ(&splitter.Panes("viewpane"), &view);
    EXPECT_GT(resizes, 0);
    EXPECT_EQ(view.Height(), 400);

    QWidget first, second;
    view.setControl(&first);
    EXPECT_EQ(first.parentWidget(), &view);
    // A pane holds one control; setting another gives the first one back without a parent.
    view.setControl(&second);
    EXPECT_EQ(first.parentWidget(), nullptr);  // released, not deleted
    EXPECT_EQ(view.Control(), &second);
    // Null empties the pane.
    view.setControl(nullptr);
    EXPECT_THROW(splitter.Panes("Top"), rt::Error);
}

TEST(StatusBar, PanelsByIndexWithDateAndTime) {
    StatusBar bar;
    bar.AddPanel();
    bar.AddPanel(Panel::sbrDate);
    bar.AddPanel(Panel::sbrTime);
    bar.Panels(1).setText("12,000 mm");
    bar.Panels(1).setVisible(false);
    // A hidden panel keeps its text.
    EXPECT_EQ(bar.Panels(1).Text(), "12,000 mm");
    EXPECT_FALSE(bar.Panels(1).Visible());
    // Date and time panels fill in their text themselves.
    EXPECT_FALSE(bar.Panels(2).widget()->text().isEmpty());
    EXPECT_FALSE(bar.Panels(3).widget()->text().isEmpty());
    // Three panels make 1 to 3 the valid indexes; both neighbours are refused.
    EXPECT_THROW(bar.Panels(0), rt::Error);
    EXPECT_THROW(bar.Panels(4), rt::Error);
}

}  // namespace
