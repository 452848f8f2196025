/*
 * Shows groups of items as a stack of caption buttons with one shared list widget, which is
 * emptied and refilled for whichever group is open. The groups own the items; the rows are only a
 * view of the open group, row n standing for the item with Index() n + 1. Adding or changing an
 * item goes through the bar, which touches the list only if that item's group is open, while
 * opening a group or changing the icon mode rebuilds the rows. Clicks arrive in ClickGroup and
 * ClickItem, which update the view before they emit.
 */
#include "platform/listbar/SSListBar.h"

#include "runtime/Error.h"

#include <QListWidget>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::int32_t kElementNotFound = 35601;
constexpr int kItemRole = Qt::UserRole + 1;

}  // namespace

ListItem::ListItem(ListGroup* group, QString key, QString text)
    : group_(group), key_(std::move(key)), text_(std::move(text)) {
    // Uses the member, because the parameter has already been moved from.
    setObjectName(key_);
}

void ListItem::setText(const QString& text) {
    text_ = text;
    group_->bar_->refreshItem(*this);
}

void ListItem::setIcon(const QIcon& icon) {
    icon_ = icon;
    group_->bar_->refreshItem(*this);
}

// Searches the group by address. The result is 0 for an item the group does not hold; callers then
// ask for row -1, for which QListWidget returns null.
int ListItem::Index() const {
    for (std::size_t i = 0; i < group_->items_.size(); ++i)
        if (group_->items_[i].get() == this)
            return static_cast<int>(i) + 1;
    return 0;
}

void ListGroup::setCaption(const QString& caption) {
    caption_ = caption;
    // The button is null until AddGroup has created it.
    if (button_)
        button_->setText(caption);
}

ListItem& ListGroup::ListItems(int index) const {
    if (index < 1 || index > ListCount())
        throw rt::Error(kElementNotFound, "Element not found");
    return *items_[static_cast<std::size_t>(index - 1)];
}

// With equal keys, the item added first is found.
ListItem& ListGroup::ListItems(const QString& key) const {
    for (const auto& item : items_)
        if (item->Key().compare(key, Qt::CaseInsensitive) == 0)
            return *item;
    throw rt::Error(kElementNotFound, "Element not found: " + key.toStdString());
}

ListItem& ListGroup::AddItem(const QString& key, const QString& text, const QVariant& tag, const QIcon& icon) {
    // The constructor is private, so std::make_unique cannot call it. Holding items by pointer
    // keeps returned references valid when the vector grows.
    items_.push_back(std::unique_ptr<ListItem>(new ListItem(this, key, text)));
    ListItem& item = *items_.back();
    item.tag_ = tag;
    item.icon_ = icon;
    // Must come last: the new row copies the icon and asks for Index(), which needs the item to be
    // in items_ already.
    bar_->itemAdded(item);
    return item;
}

SSListBar::SSListBar(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("items"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->viewport()->setBackgroundRole(QPalette::Mid);
    // The grid follows the viewport's width, which can change without the bar itself being
    // resized, for example when a scroll bar appears.
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* w) {
        if (!current_)
            return;
        const int index = w->data(kItemRole).toInt();
        if (index >= 1 && index <= current_->ListCount())
            ClickItem(current_->ListItems(index));
    });
    // Needs list_ and layout_ to exist, since it ends in rebuild().
    setLargeIcons(true);
}

SSListBar::~SSListBar() = default;

ListGroup& SSListBar::AddGroup(const QString& key, const QString& caption) {
    groups_.push_back(std::unique_ptr<ListGroup>(new ListGroup(this, key, caption)));
    ListGroup& group = *groups_.back();
    group.button_ = new QPushButton(caption, this);
    group.button_->setObjectName(key);
    connect(group.button_, &QPushButton::clicked, this, [this, key] { ClickGroup(key); });
    // The first group added opens by itself, without GroupClick.
    if (!current_)
        current_ = &group;
    rebuild();
    return group;
}

ListGroup& SSListBar::Groups(const QString& key) const {
    for (const auto& g : groups_)
        if (g->Key().compare(key, Qt::CaseInsensitive) == 0)
            return *g;
    throw rt::Error(kElementNotFound, "Element not found: " + key.toStdString());
}

ListGroup& SSListBar::Groups(int index) const {
    if (index < 1 || index > GroupCount())
        throw rt::Error(kElementNotFound, "Element not found");
    return *groups_[static_cast<std::size_t>(index - 1)];
}

void SSListBar::setCurrentGroup(const QString& key) {
    // An unknown key throws before the assignment, so the open group stays as it was.
    current_ = &Groups(key);
    rebuild();
}

void SSListBar::setSmallIconSize(QSize size) {
    smallIconSize_ = size;
    // Applies the size at once in small mode; in large mode it is only kept for later.
    setLargeIcons(large_);
}

void SSListBar::setLargeIcons(bool large) {
    large_ = large;
    if (large) {
        list_->setViewMode(QListView::IconMode);
        list_->setFlow(QListView::TopToBottom);
        list_->setIconSize(QSize(48, 48));
        list_->setSpacing(6);
        fitGrid();
    } else {
        list_->setViewMode(QListView::ListMode);
        list_->setIconSize(smallIconSize_);
        // An invalid size turns the grid off. It also differs from any grid fitGrid computes, so
        // going back to large icons sets the grid again.
        list_->setGridSize(QSize());
        list_->setSpacing(2);
    }
    // Size hint and alignment belong to each row, so the rows are made anew for the new mode.
    rebuild();
}

bool SSListBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        fitGrid();
    return QWidget::eventFilter(watched, event);
}

void SSListBar::fitGrid() {
    // Large items take the whole width, so their texts wrap instead of
    // being cut.
    if (!large_)
        return;
    // A viewport 200 wide gives cells of 196 x 108 and size hints of 184 x 96; below 68 the cell
    // width stays at 64.
    const QSize grid(std::max(64, list_->viewport()->width() - 4), 108);
    if (grid == list_->gridSize())
        return;
    list_->setGridSize(grid);
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setSizeHint(grid - QSize(12, 12));
    // The view lays its items out again only after the resize it reacts to.
    QTimer::singleShot(0, list_, [list = list_] { list->doItemsLayout(); });
}

// Null, or an item of a closed group, only clears the selection.
void SSListBar::SelectItem(ListItem* item) {
    const QSignalBlocker block(list_);
    list_->clearSelection();
    if (!item || &item->Group() != current_)
        return;
    if (QListWidgetItem* w = list_->item(item->Index() - 1))
        w->setSelected(true);
}

void SSListBar::ClickGroup(const QString& key) {
    ListGroup& group = Groups(key);
    current_ = &group;
    // Rebuilding first lets GroupClick handlers find the new group open and its rows in place.
    // Clicking the open group again also rebuilds and emits.
    rebuild();
    emit GroupClick(&group);
}

void SSListBar::ClickItem(ListItem& item) {
    if (&item.Group() == current_)
        SelectItem(&item);
    // Emitted for items of closed groups too, though only the open group can show a selection.
    emit ItemClick(&item);
}

void SSListBar::rebuild() {
    while (layout_->count() > 0)
        layout_->takeAt(0);
    // Buttons of the open group and those above it stand on top, the others
    // at the bottom, as in an outlook bar.
    bool afterCurrent = false;
    // With groups A, B, C and B open, the order is A, B, list, C; the list's stretch of 1 takes
    // the spare height and pushes C down.
    for (const auto& g : groups_) {
        layout_->addWidget(g->button_);
        if (g.get() == current_) {
            layout_->addWidget(list_, 1);
            afterCurrent = true;
        }
    }
    if (!afterCurrent)
        layout_->addWidget(list_, 1);

    const QSignalBlocker block(list_);
    list_->clear();
    if (!current_)
        return;
    for (const auto& item : current_->items_)
        appendItem(*item);
}

void SSListBar::itemAdded(const ListItem& item) {
    if (&item.Group() != current_)
        return;
    const QSignalBlocker block(list_);
    appendItem(item);
}

void SSListBar::appendItem(const ListItem& item) {
    auto* w = new QListWidgetItem(item.Icon(), item.Text(), list_);
    // Rows are only appended, in the order of items_, so the stored index stays right until the
    // next rebuild.
    w->setData(kItemRole, item.Index());
    if (large_ && list_->gridSize().isValid())
        w->setSizeHint(list_->gridSize() - QSize(12, 12));
    w->setTextAlignment(large_ ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
}

// Closed groups need no refresh, as rebuild() reads the current text and icon when they open.
void SSListBar::refreshItem(const ListItem& item) {
    if (&item.Group() != current_)
        return;
    if (QListWidgetItem* w = list_->item(item.Index() - 1)) {
        w->setText(item.Text());
        w->setIcon(item.Icon());
    }
}
