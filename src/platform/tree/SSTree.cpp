/*
 * Wraps a single-column QTreeWidget in a keyed node collection. Each node is owned by the
 * collection and each view item carries a raw pointer back to its node, so lookups run both ways
 * without a search. User moves of the current item come back through that pointer as NodeClick,
 * while changes made from code set quiet_ to hold the signal. Text widths are tracked as texts are
 * set, and the column follows the widest one or the viewport, whichever is larger.
 */
#include "platform/tree/SSTree.h"

#include "runtime/Error.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
}

QString SSNode::Text() const { return item_->text(0); }
// The tracked width only grows here: a shorter text leaves the column as wide as before, until
// Clear or a font change resets it.
void SSNode::Text(const QString& text) {
    item_->setText(0, text);
    tree_->noteText(*this, text);
}

int SSNode::Children() const { return item_->childCount(); }

bool SSNode::Selected() const { return tree_->SelectedItem() == this; }

// Deselecting acts only when this node is the selected one, so it cannot drop another node's
// selection.
void SSNode::Selected(bool selected) {
    if (selected)
        tree_->SelectedItem(this);
    else if (Selected())
        tree_->SelectedItem(nullptr);
}

bool SSNode::Italic() const { return item_->font(0).italic(); }

void SSNode::Italic(bool italic) {
    QFont font = item_->font(0);
    font.setItalic(italic);
    item_->setFont(0, font);
}

bool SSNode::Expanded() const { return item_->isExpanded(); }
void SSNode::Expanded(bool expanded) { item_->setExpanded(expanded); }

// The checks run before anything is created, so a failed call leaves the tree unchanged. With an
// empty relative the relationship is ignored.
SSNode& SSNodes::Add(const QString& relative, int relationship, const QString& key, const QString& text,
                     const QString& tag) {
    SSNode* parent = nullptr;
    if (!relative.isEmpty()) {
        if (relationship != sstree::tvwChild)
            rt::raise(rt::kInvalidCall);
        parent = Find(relative);
        if (!parent)
            throw rt::Error(sstree::kErrElementNotFound, "Element not found");
    }
    if (!key.isEmpty() && Find(key))
        throw rt::Error(sstree::kErrKeyNotUnique, "Key is not unique in collection");
    // The item is complete before it joins the tree, so the view hears of
    // it once.
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    // The vector holds pointers, so a node keeps its address when the vector grows; the item data,
    // the key table and child nodes rely on that.
    nodes_.push_back(std::unique_ptr<SSNode>(new SSNode(tree_, parent, key, item)));
    SSNode& node = *nodes_.back();
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(&node)));
    node.tag_ = tag;
    if (!key.isEmpty())
        byKey_.insert(key, &node);
    tree_->noteText(node, text);
    if (parent)
        parent->item_->addChild(item);
    else
        tree_->view_->addTopLevelItem(item);
    return node;
}

// Position 1 is nodes_[0]; 0 and Count() + 1 both raise.
SSNode& SSNodes::Item(int index) const {
    if (index < 1 || index > Count())
        rt::raise(rt::kSubscriptOutOfRange);
    return *nodes_[static_cast<std::size_t>(index - 1)];
}

SSNode& SSNodes::Item(const QString& key) const {
    SSNode* node = Find(key);
    if (!node)
        throw rt::Error(sstree::kErrElementNotFound, "Element not found");
    return *node;
}

// Nodes without a key are not in the table, so an empty key finds nothing.
SSNode* SSNodes::Find(const QString& key) const {
    return key.isEmpty() ? nullptr : byKey_.value(key, nullptr);
}

void SSNodes::Clear() {
    tree_->quiet_ = true;
    // The items go first because they point at the nodes; quiet_ keeps the change of current item
    // from reaching NodeClick handlers.
    tree_->view_->clear();
    tree_->quiet_ = false;
    nodes_.clear();
    byKey_.clear();
    tree_->widest_ = 0;
    tree_->fitColumn();
}

SSTree::SSTree(QWidget* parent) : QWidget(parent), nodes_(this), view_(new QTreeWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setProperty("welkaPart", true);
    view_->setHeaderHidden(true);
    view_->setColumnCount(1);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setRootIsDecorated(true);
    view_->setUniformRowHeights(true);
    // Stretching off and a fixed section leave the column's width to fitColumn alone.
    view_->header()->setStretchLastSection(false);
    view_->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setTextElideMode(Qt::ElideNone);
    view_->viewport()->installEventFilter(this);
    setFocusProxy(view_);
    connect(view_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // The view selects the item only after this signal; handlers read
        // the selection, which must name the new node alone by then.
        if (current) {
            view_->clearSelection();
            current->setSelected(true);
        }
        // The quiet check comes after the selection is brought in line, so changes from code get
        // that step too.
        if (quiet_ || !current)
            return;
        if (SSNode* node = nodeOf(current))
            emit NodeClick(node);
    });
}

SSTree::~SSTree() = default;

// The sum of the characters' advances: kerning only narrows a text, and
// measuring whole texts would cost more than filling the tree.
void SSTree::noteText(const SSNode& node, const QString& text) {
    const QFontMetrics metrics(view_->font());
    int width = 0;
    for (const QChar c : text) {
        auto it = advances_.find(c);
        if (it == advances_.end())
            it = advances_.insert(c, metrics.horizontalAdvance(c));
        width += *it;
    }
    constexpr int kTextMargins = 12;   // the item's focus frame and padding
    // Decorated roots are indented one step themselves: with an indentation of 20, a level 2 node
    // adds 2 * 20 + 12 = 52 to its text.
    width += view_->indentation() * (node.Level() - (view_->rootIsDecorated() ? 0 : 1)) + kTextMargins;
    if (width > widest_) {
        widest_ = width;
        fitColumn();
    }
}

void SSTree::fitColumn() {
    const int width = std::max(widest_, view_->viewport()->width());
    if (view_->header()->sectionSize(0) != width)
        view_->header()->resizeSection(0, width);
}

bool SSTree::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        fitColumn();
    // The event is only observed; the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void SSTree::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // The cached advances belong to the old font, so they are dropped before all nodes are
    // measured again.
    advances_.clear();
    widest_ = 0;
    for (const auto& node : nodes_.nodes_)
        noteText(*node, node->Text());
    // With no nodes the loop never fits the column, so it is done here.
    fitColumn();
}

SSNode* SSTree::nodeOf(const QTreeWidgetItem* item) const {
    return item ? static_cast<SSNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

SSNode* SSTree::SelectedItem() const {
    const auto items = view_->selectedItems();
    return items.isEmpty() ? nullptr : nodeOf(items.first());
}

void SSTree::SelectedItem(SSNode* node) {
    quiet_ = true;
    if (node) {
        view_->setCurrentItem(node->item_);
        node->item_->setSelected(true);
    } else {
        view_->clearSelection();
        // Clearing the current item as well makes a later click on the same node count as a
        // change, which raises NodeClick again.
        view_->setCurrentItem(nullptr);
    }
    quiet_ = false;
}

QList<SSNode*> SSTree::SelectedNodes() const {
    QList<SSNode*> list;
    if (SSNode* node = SelectedItem())
        list << node;
    return list;
}

SSNode* SSTree::FirstNode() const {
    return view_->topLevelItemCount() > 0 ? nodeOf(view_->topLevelItem(0)) : nullptr;
}
