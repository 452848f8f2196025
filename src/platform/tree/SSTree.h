#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class SSTree;

// Relationship of Nodes.Add to its relative.
namespace sstree {
inline constexpr int tvwChild = 4;  // last child of the relative
// Error numbers of the tree.
inline constexpr std::int32_t kErrKeyNotUnique = 35602;
inline constexpr std::int32_t kErrElementNotFound = 35601;
}  // namespace sstree

// One node of a tree: key (unique within the tree, may be empty), text,
// a free tag text, and its place (parent, level 1 for a root).
class SSNode {
public:
    QString Key() const { return key_; }
    QString Text() const;
    void Text(const QString& text);
    QString Tag() const { return tag_; }
    void Tag(const QString& tag) { tag_ = tag; }
    SSNode* Parent() const { return parent_; }
    int Level() const { return parent_ ? parent_->Level() + 1 : 1; }
    int Children() const;
    bool Selected() const;
    // Selecting a node makes it the tree's selected item without NodeClick.
    void Selected(bool selected);
    bool Italic() const;
    void Italic(bool italic);
    bool Expanded() const;
    void Expanded(bool expanded);

    QTreeWidgetItem* item() const { return item_; }

private:
    friend class SSNodes;
    friend class SSTree;
    SSNode(SSTree* tree, SSNode* parent, QString key, QTreeWidgetItem* item)
        : tree_(tree), parent_(parent), key_(std::move(key)), item_(item) {}

    SSTree* tree_;
    SSNode* parent_;
    QString key_;
    QString tag_;
    QTreeWidgetItem* item_;
};

// The nodes of one tree, in the order they were added.
class SSNodes {
public:
    // A root when relative is empty; otherwise the relationship must be
    // tvwChild and relative the key of an existing node (35601 if none).
    // A non-empty key already in the tree fails with 35602.
    SSNode& Add(const QString& relative, int relationship, const QString& key, const QString& text,
                const QString& tag = QString());
    // By 1-based position in adding order (9 outside), or by key (35601).
    SSNode& Item(int index) const;
    SSNode& Item(const QString& key) const;
    SSNode* Find(const QString& key) const;
    int Count() const { return static_cast<int>(nodes_.size()); }
    void Clear();

private:
    friend class SSTree;
    explicit SSNodes(SSTree* tree) : tree_(tree) {}
    SSTree* tree_;
    std::vector<std::unique_ptr<SSNode>> nodes_;
    QHash<QString, SSNode*> byKey_;
};

// The tree control of the choice dialogs. Every change of the selected node
// by the user (mouse or keyboard) raises NodeClick; selecting from code does
// not. A disabled tree keeps its selection.
class SSTree : public QWidget {
    Q_OBJECT
public:
    explicit SSTree(QWidget* parent = nullptr);
    ~SSTree() override;

    SSNodes& Nodes() { return nodes_; }
    const SSNodes& Nodes() const { return nodes_; }
    // The selected node, or null.
    SSNode* SelectedItem() const;
    void SelectedItem(SSNode* node);
    // The selected nodes (at most one: the tree selects single nodes).
    QList<SSNode*> SelectedNodes() const;
    // The first root node, or null.
    SSNode* FirstNode() const;
    bool Enabled() const { return isEnabled(); }
    void Enabled(bool enabled) { setEnabled(enabled); }

    QTreeWidget* view() const { return view_; }
    SSNode* nodeOf(const QTreeWidgetItem* item) const;
    // Pixels the widest node needs, indentation included. The column is
    // always that wide (or as wide as the tree), scrolling when needed, so
    // every text shows whole.
    int WidestText() const { return widest_; }

signals:
    void NodeClick(SSNode* node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class SSNodes;
    friend class SSNode;
    void noteText(const SSNode& node, const QString& text);
    void fitColumn();

    SSNodes nodes_;
    QTreeWidget* view_;
    bool quiet_ = false;  // selection changed from code
    int widest_ = 0;
    QHash<QChar, int> advances_;   // of the view's font
};
