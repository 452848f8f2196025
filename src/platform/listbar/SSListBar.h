#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;
class SSListBar;
class ListGroup;

// One item of a list-bar group.
class ListItem : public QObject {
    Q_OBJECT
public:
    const QString& Key() const { return key_; }
    QString Text() const { return text_; }
    void setText(const QString& text);
    QVariant TagVariant() const { return tag_; }
    void setTagVariant(const QVariant& tag) { tag_ = tag; }
    QIcon Icon() const { return icon_; }
    void setIcon(const QIcon& icon);
    ListGroup& Group() const { return *group_; }
    int Index() const;  // 1-based

private:
    friend class ListGroup;
    ListItem(ListGroup* group, QString key, QString text);
    ListGroup* group_;
    QString key_;
    QString text_;
    QVariant tag_;
    QIcon icon_;
};

// One group: a caption button and its list of items.
class ListGroup {
public:
    const QString& Key() const { return key_; }
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    // Items by 1-based index or by key; error 35601 when there is none.
    ListItem& ListItems(int index) const;
    ListItem& ListItems(const QString& key) const;
    int ListCount() const { return static_cast<int>(items_.size()); }
    ListItem& AddItem(const QString& key, const QString& text, const QVariant& tag = {}, const QIcon& icon = {});
    SSListBar& Bar() const { return *bar_; }

private:
    friend class SSListBar;
    friend class ListItem;
    ListGroup(SSListBar* bar, QString key, QString caption) : bar_(bar), key_(std::move(key)), caption_(std::move(caption)) {}
    SSListBar* bar_;
    QString key_;
    QString caption_;
    std::vector<std::unique_ptr<ListItem>> items_;
    QPushButton* button_ = nullptr;
};

// A bar of groups, one open at a time, each showing a list of items with
// large or small pictures. Setting CurrentGroup from code raises no event.
class SSListBar : public QWidget {
    Q_OBJECT
public:
    explicit SSListBar(QWidget* parent = nullptr);
    ~SSListBar() override;

    ListGroup& AddGroup(const QString& key, const QString& caption);
    ListGroup& Groups(const QString& key) const;
    ListGroup& Groups(int index) const;  // 1-based
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    ListGroup* CurrentGroup() const { return current_; }
    void setCurrentGroup(const QString& key);
    void setLargeIcons(bool large);
    // The size of the small icons.
    QSize SmallIconSize() const { return smallIconSize_; }
    void setSmallIconSize(QSize size);
    // Marks the item as the chosen one, without an event.
    void SelectItem(ListItem* item);

    // What a user does, for the widgets and for tests.
    void ClickGroup(const QString& key);
    void ClickItem(ListItem& item);

signals:
    void GroupClick(ListGroup* group);
    void ItemClick(ListItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ListGroup;
    friend class ListItem;
    void fitGrid();
    void rebuild();
    // Shows an item added to a group: only the open group's items are listed.
    void itemAdded(const ListItem& item);
    void appendItem(const ListItem& item);
    void refreshItem(const ListItem& item);

    std::vector<std::unique_ptr<ListGroup>> groups_;
    ListGroup* current_ = nullptr;
    QVBoxLayout* layout_;
    QListWidget* list_;
    bool large_ = true;
    QSize smallIconSize_{24, 24};
};
