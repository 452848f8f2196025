/*
 * Checks SSTree along two routes: nodes built and looked up in code, and selection driven by
 * simulated mouse and key input on the QTreeWidget behind it. The first test adds nodes, reads
 * them back by key, by one-based index and through their links, then provokes errors. The second
 * shows that user input raises NodeClick while selection from code does not.
 */
#include "platform/tree/SSTree.h"
#include "ErrorNumber.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The click goes to the viewport, as item views take mouse input there and visualItemRect is in
// viewport coordinates. Scrolling first brings the node into view, so that the centre of its
// rectangle can be hit.
void clickOn(SSTree& tree, SSNode& node) {
    QTreeWidget* view = tree.view();
    view->scrollToItem(node.item());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(node.item()).center());
}

TEST(Tree, NodesKnowTheirPlaceKeyAndTag) {
    SSTree tree;
    SSNode& root = tree.Nodes().Add({}, 0, "G01", "Group");
    SSNode& child = tree.Nodes().Add("G01", sstree::tvwChild, "T01", "Type", "0000000012");
    SSNode& leaf = tree.Nodes().Add("T01", sstree::tvwChild, {}, "Vehicle");
    EXPECT_EQ(root.Level(), 1);
    EXPECT_EQ(child.Level(), 2);
    EXPECT_EQ(leaf.Level(), 3);
    EXPECT_EQ(leaf.Parent()->Parent(), &root);
    EXPECT_EQ(child.Tag(), "0000000012");
    EXPECT_EQ(tree.FirstNode(), &root);
    EXPECT_EQ(&tree.Nodes().Item("T01"), &child);
    EXPECT_EQ(&tree.Nodes().Item(3), &leaf);
    EXPECT_EQ(root.Children(), 1);
    leaf.Italic(true);
    EXPECT_TRUE(leaf.Italic());

    EXPECT_EQ(errorOf([&] { tree.Nodes().Add({}, 0, "G01", "again"); }), sstree::kErrKeyNotUnique);
    EXPECT_EQ(errorOf([&] { tree.Nodes().Add("G09", sstree::tvwChild, "X", "x"); }), sstree::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { tree.Nodes().Item("nope"); }), sstree::kErrElementNotFound);
    EXPECT_EQ(errorOf([&] { tree.Nodes().Item(4); }), rt::kSubscriptOutOfRange);
    // Empty keys never clash.
    tree.Nodes().Add("T01", sstree::tvwChild, {}, "Second vehicle");
    // Three nodes plus the second vehicle make four, so the two failed calls of Add left nothing
    // behind.
    EXPECT_EQ(tree.Nodes().Count(), 4);
}

TEST(Tree, UserSelectionRaisesNodeClickCodeSelectionDoesNot) {
    SSTree tree;
    tree.resize(300, 300);
    tree.show();
    SSNode& a = tree.Nodes().Add({}, 0, "A", "Alpha");
    SSNode& b = tree.Nodes().Add("A", sstree::tvwChild, "B", "Beta");
    // Beta must be visible, or the Down key below could not move to it from Alpha.
    a.Expanded(true);
    QSignalSpy clicks(&tree, &SSTree::NodeClick);
    // Handlers read the selection: it already names the clicked node alone.
    QList<QList<SSNode*>> seen;
    QObject::connect(&tree, &SSTree::NodeClick, [&] { seen << tree.SelectedNodes(); });

    b.Selected(true);
    EXPECT_EQ(tree.SelectedItem(), &b);
    EXPECT_EQ(clicks.count(), 0);

    clickOn(tree, a);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<SSNode*>(), &a);
    EXPECT_EQ(tree.SelectedNodes(), QList<SSNode*>({&a}));

    QTest::keyClick(tree.view(), Qt::Key_Down);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(tree.SelectedItem(), &b);
    clickOn(tree, a);
    EXPECT_EQ(seen, QList<QList<SSNode*>>({{&a}, {&b}, {&a}}));

    // A disabled tree keeps its selection.
    tree.Enabled(false);
    EXPECT_EQ(tree.SelectedItem(), &a);
    tree.Nodes().Clear();
    EXPECT_EQ(tree.SelectedItem(), nullptr);
    EXPECT_EQ(tree.FirstNode(), nullptr);
}

}  // namespace
