#include "platform/tree/SSTree.h"

#include "runtime/Error.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
}

QString SSNode::Text() const { return item_->text(0); }
void SSNode::Text(const QString& text) { item_->setText(0, text); }

int SSNode::Children() const { return item_->childCount(); }

bool SSNode::Selected() const { return tree_->SelectedItem() == this; }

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
    auto* item = parent ? new QTreeWidgetItem(parent->item_) : new QTreeWidgetItem(tree_->view_);
    item->setText(0, text);
    nodes_.push_back(std::unique_ptr<SSNode>(new SSNode(tree_, parent, key, item)));
    SSNode& node = *nodes_.back();
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(&node)));
    node.tag_ = tag;
    return node;
}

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

SSNode* SSNodes::Find(const QString& key) const {
    if (key.isEmpty())
        return nullptr;
    for (const auto& node : nodes_)
        if (node->key_ == key)
            return node.get();
    return nullptr;
}

void SSNodes::Clear() {
    tree_->quiet_ = true;
    tree_->view_->clear();
    tree_->quiet_ = false;
    nodes_.clear();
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
    view_->header()->setStretchLastSection(true);
    setFocusProxy(view_);
    connect(view_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // The view selects the item only after this signal; handlers read
        // the selection, which must name the new node alone by then.
        if (current) {
            view_->clearSelection();
            current->setSelected(true);
        }
        if (quiet_ || !current)
            return;
        if (SSNode* node = nodeOf(current))
            emit NodeClick(node);
    });
}

SSTree::~SSTree() = default;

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
