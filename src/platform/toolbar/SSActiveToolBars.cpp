/*
 * Keeps a registry of tools and places them in menus, a menu bar and toolbars through the one
 * QAction each tool has. Combos, labels and drop-downs need real widgets, which ToolWidgetAction
 * makes for each place and refreshes from the tool after a change. Input on those widgets goes
 * back through Click, ChooseCombo and PressDropDown, which check the tool and emit the signals;
 * plain and state buttons report from their action's triggered signal. A tool must be added before
 * a menu or toolbar names it, because its ID is looked up at once.
 */
#include "platform/toolbar/SSActiveToolBars.h"

#include "runtime/Error.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

constexpr std::int32_t kElementNotFound = 35601;

[[noreturn]] void notFound(const QString& what) {
    throw rt::Error(kElementNotFound, "Element not found: " + what.toStdString());
}

// Drops the mark of the keyboard shortcut where it would show as a character: "&Open" becomes
// "Open".
QString plainText(QString text) { return text.remove(QLatin1Char('&')); }

}  // namespace

// Tools that stand as widgets (combos, labels, drop-downs): one widget per
// place, all kept in step with the tool.
class ToolWidgetAction : public QWidgetAction {
public:
    ToolWidgetAction(Tool* tool, QObject* parent) : QWidgetAction(parent), tool_(tool) {}

    void sync() {
        for (const QPointer<QWidget>& w : widgets_)
            if (w)
                syncOne(w);
    }

protected:
    QWidget* createWidget(QWidget* parent) override {
        QWidget* w = nullptr;
        switch (tool_->Kind()) {
        case ToolKind::ComboBox: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            // The list belongs to the tool. If the combo added typed text as a row of its own, its
            // rows would no longer match the tool's indexes that syncOne relies on.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            combo->setMinimumContentsLength(4);
            // textActivated comes only from the user's choice, not from setting the combo in code,
            // so the sync that ChooseCombo causes does not lead back here.
            connect(combo, &QComboBox::textActivated, this,
                    [this](const QString& text) { tool_->owner_->ChooseCombo(tool_->ID(), text); });
            w = combo;
            break;
        }
        case ToolKind::Label: {
            auto* label = new QLabel(parent);
            // A short caption does not shrink the label below the width of these thirteen
            // characters.
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("000000,000000")));
            label->setContentsMargins(6, 0, 6, 0);
            w = label;
            break;
        }
        case ToolKind::DropDown: {
            auto* box = new QWidget(parent);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto* button = new QToolButton(box);
            // syncOne finds the button by this name. The arrow is a QToolButton too, so the type
            // alone would not tell them apart.
            button->setObjectName(QStringLiteral("button"));
            button->setAutoRaise(true);
            auto* arrow = new QToolButton(box);
            arrow->setObjectName(QStringLiteral("arrow"));
            arrow->setAutoRaise(true);
            arrow->setArrowType(Qt::DownArrow);
            arrow->setFixedWidth(14);
            layout->addWidget(button);
            layout->addWidget(arrow);
            connect(button, &QToolButton::clicked, this, [this] { tool_->owner_->Click(tool_->ID()); });
            connect(arrow, &QToolButton::clicked, this, [this, arrow] {
                // The point is the arrow's lower left corner on the screen, so a menu popped up
                // there opens right below it.
                tool_->owner_->PressDropDown(tool_->ID(), arrow->mapToGlobal(QPoint(0, arrow->height())));
            });
            w = box;
            break;
        }
        default:
            return nullptr;
        }
        widgets_.push_back(w);
        // A toolbar may be filled long after its tools were set up, so a new widget takes over the
        // tool's present state at once.
        syncOne(w);
        return w;
    }

    void deleteWidget(QWidget* widget) override {
        // The base class may put off the deletion, and until then the QPointer is not null;
        // removing the widget here stops further syncs to it.
        widgets_.removeAll(widget);
        QWidgetAction::deleteWidget(widget);
    }

private:
    void syncOne(QWidget* w) {
        w->setEnabled(tool_->Enabled());
        w->setToolTip(plainText(tool_->Text()));
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Refreshing the widget must not look like a change made by the user to whoever
            // listens to the combo.
            const QSignalBlocker block(combo);
            const ToolComboBox& c = tool_->ComboBox();
            // Items are only ever appended, so a widget lacks at most the
            // newest ones; refilling it on every add would cost n² adds.
            for (int i = combo->count(); i < c.ListCount(); ++i)
                combo->addItem(c.List(i));
            // The order matters: setCurrentIndex also rewrites the edit field, and with -1 it
            // clears it. Setting the text last keeps a typed "15" that is not in the list. The
            // index also undoes Qt's own selection of the first item added to an empty combo.
            combo->setCurrentIndex(c.ListIndex());
            combo->setEditText(c.Text());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(tool_->Text());
        } else if (auto* button = w->findChild<QToolButton*>(QStringLiteral("button"))) {
            button->setIcon(tool_->Picture());
            button->setToolTip(plainText(tool_->Text()));
            if (tool_->Picture().isNull())
                button->setText(plainText(tool_->Text()));
        }
    }

    Tool* tool_;
    QList<QPointer<QWidget>> widgets_;
};

// ---- ToolComboBox

void ToolComboBox::setListIndex(int index) {
    if (index < -1 || index >= ListCount())
        throw rt::Error(380, "Invalid property value");
    listIndex_ = index;
    // Index -1 takes away the selection but leaves the text as it was.
    if (index >= 0)
        text_ = items_[index];
    owner_->syncWidgets();
}

void ToolComboBox::setText(const QString& text) {
    text_ = text;
    // The index follows the text: with the items "10" and "20", "20" gives 1, while "15" gives -1
    // and stays as free text.
    listIndex_ = static_cast<int>(items_.indexOf(text));
    owner_->syncWidgets();
}

void ToolComboBox::AddItem(const QString& item) {
    items_.push_back(item);
    owner_->syncWidgets();
}

// ---- Tool

Tool::Tool(SSActiveToolBars* owner, QString id, QString name, ToolKind kind, QString category, QString group)
    : owner_(owner), id_(std::move(id)), name_(std::move(name)), category_(std::move(category)), group_(std::move(group)),
      kind_(kind), text_(name_), combo_(this) {
    setObjectName(id_);
    switch (kind_) {
    case ToolKind::Menu:
        // A QMenu can have only a widget as parent, and a tool is none, so the destructor deletes
        // the menu. The menu owns its action; the actions of the other kinds are children of the
        // tool.
        menu_ = new QMenu(name_);
        menu_->setObjectName(id_);
        action_ = menu_->menuAction();
        break;
    case ToolKind::ComboBox:
    case ToolKind::Label:
    case ToolKind::DropDown:
        widgetAction_ = new ToolWidgetAction(this, this);
        action_ = widgetAction_;
        break;
    default:
        action_ = new QAction(name_, this);
        break;
    }
    action_->setObjectName(id_);
    action_->setText(text_);
    if (kind_ == ToolKind::StateButton)
        action_->setCheckable(true);
    // triggered follows a user's choice or trigger(), but not setChecked(), so setState raises no
    // ToolClick. The other kinds are left out here: Click reports a drop-down itself.
    if (kind_ == ToolKind::Button || kind_ == ToolKind::StateButton)
        connect(action_, &QAction::triggered, this, [this] { emit owner_->ToolClick(this); });
}

Tool::~Tool() { delete menu_; }

bool Tool::Enabled() const { return action_->isEnabled(); }
void Tool::setEnabled(bool enabled) {
    action_->setEnabled(enabled);
    syncWidgets();
}
bool Tool::Visible() const { return action_->isVisible(); }
void Tool::setVisible(bool visible) { action_->setVisible(visible); }

int Tool::State() const { return action_->isCheckable() && action_->isChecked() ? 1 : 0; }
void Tool::setState(int state) {
    if (!action_->isCheckable())
        return;
    // Only 1 presses the button; any other value releases it. Pressing one of an option group
    // releases the one pressed before, through its QActionGroup.
    action_->setChecked(state == 1);
}

void Tool::setPicture(const QIcon& picture) {
    picture_ = picture;
    action_->setIcon(picture);
    syncWidgets();
}

// Changes what is shown, while Name() keeps the name given at creation. The tooltip is set apart
// from the text because it must not show the ampersand.
void Tool::setText(const QString& text) {
    text_ = text;
    action_->setText(text);
    action_->setToolTip(plainText(text));
    if (menu_)
        menu_->setTitle(text);
    syncWidgets();
}

void Tool::ChangeAll(int property, const QString& value) {
    if (property == ssChangeAllName)
        setText(value);
}

void Tool::syncWidgets() {
    if (widgetAction_)
        widgetAction_->sync();
}

// ---- SSToolbar

void SSToolbar::setVisible(bool visible) {
    visible_ = visible;
    if (visible)
        fill();
    bar_->setVisible(visible);
}

QToolBar* SSToolbar::widget() const {
    fill();
    return bar_;
}

void SSToolbar::fill() const {
    if (filled_)
        return;
    // The buttons are made once, from entries_ in their order. The widgets of combos, labels and
    // drop-downs come into being here too, as their actions are added.
    filled_ = true;
    for (const QString& id : entries_) {
        if (id == QLatin1String("|"))
            bar_->addSeparator();
        else
            bar_->addAction(owner_->Tools(id).action());
    }
}

bool SSToolbar::Contains(const Tool& tool) const {
    for (const Tool* t : tools_)
        if (t == &tool)
            return true;
    return false;
}

// An unknown ID and a tool that exists but does not stand on this toolbar fail with the same
// error.
Tool& SSToolbar::Tools(const QString& id) const {
    Tool& tool = owner_->Tools(id);
    if (!Contains(tool))
        notFound(id);
    return tool;
}

// ---- SSActiveToolBars

SSActiveToolBars::SSActiveToolBars(QMainWindow* host) : QObject(host), host_(host) { host_->installEventFilter(this); }

bool SSActiveToolBars::eventFilter(QObject* watched, QEvent* event) {
    // The window is polished before it is laid out and shown: the toolbars
    // shown with it get their buttons now.
    if (watched == host_ && event->type() == QEvent::Polish)
        for (const auto& bar : toolbars_)
            if (bar->visible_)
                bar->fill();
    // The event is only watched, so the window still gets it.
    return QObject::eventFilter(watched, event);
}

SSActiveToolBars::~SSActiveToolBars() = default;

Tool& SSActiveToolBars::AddTool(const QString& id, const QString& name, ToolKind kind, const QString& category,
                                const QString& group) {
    // IDs are compared in lower case: "mnuFile" and "MNUFILE" are the same key. The check comes
    // before anything is created, so a refused tool leaves the registry as it was.
    const QString key = id.toLower();
    if (byId_.contains(key))
        throw rt::Error(rt::kDuplicateKey, "Key is not unique in collection: " + id.toStdString());
    // Each tool is allocated on its own, so the plain pointers in byId_ and in the toolbars stay
    // valid when the vector grows.
    tools_.push_back(std::make_unique<Tool>(this, id, name, kind, category, group));
    Tool* tool = tools_.back().get();
    byId_.insert(key, tool);
    if (!group.isEmpty() && kind == ToolKind::StateButton) {
        // The reference points into the hash, so assigning to it stores the new group for the next
        // tool that names it. Unlike IDs, group names are compared with their case.
        QActionGroup*& g = groups_[group];
        if (!g) {
            g = new QActionGroup(this);
            g->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        }
        g->addAction(tool->action());
    }
    return *tool;
}

bool SSActiveToolBars::HasTool(const QString& id) const { return byId_.contains(id.toLower()); }

Tool& SSActiveToolBars::Tools(const QString& id) const {
    Tool* tool = byId_.value(id.toLower());
    if (!tool)
        notFound(id);
    return *tool;
}

SSToolbar& SSActiveToolBars::Toolbars(const QString& name) const {
    for (const auto& bar : toolbars_)
        if (bar->name_.compare(name, Qt::CaseInsensitive) == 0)
            return *bar;
    notFound(name);
}

void SSActiveToolBars::SetMenuEntries(const QString& menuToolId, const QStringList& entries) {
    QMenu* menu = Tools(menuToolId).menu();
    if (!menu)
        throw rt::Error(rt::kInvalidCall, "Not a menu tool: " + menuToolId.toStdString());
    // clear() deletes only actions the menu itself owns, such as its separators. The tools'
    // actions have other parents and live on in their other places.
    menu->clear();
    for (const QString& entry : entries) {
        if (entry == QLatin1String("|"))
            menu->addSeparator();
        else
            menu->addAction(Tools(entry).action());
    }
}

void SSActiveToolBars::SetMenuBar(const QString& name, const QStringList& menuToolIds) {
    menuBarName_ = name;
    if (!menuBar_) {
        menuBar_ = new QMenuBar(host_);
        menuBar_->setObjectName(name);
        menuBar_->setProperty("welkaPart", true);
        host_->setMenuBar(menuBar_);
    }
    menuBar_->clear();
    for (const QString& id : menuToolIds)
        menuBar_->addAction(Tools(id).action());
}

SSToolbar& SSActiveToolBars::AddToolbar(const QString& name, const QStringList& toolIds) {
    auto bar = std::make_unique<SSToolbar>();
    bar->owner_ = this;
    bar->name_ = name;
    bar->bar_ = new QToolBar(name, host_);
    bar->bar_->setObjectName(name);
    bar->bar_->setProperty("welkaPart", true);
    bar->bar_->setFloatable(false);
    bar->bar_->setIconSize(QSize(24, 24));
    // The main window's context menu offers this action to hide a toolbar. Hidden, it leaves no
    // way there to change the bar behind visible_'s back.
    bar->bar_->toggleViewAction()->setVisible(false);
    for (const QString& id : toolIds) {
        // Looking the tools up now makes an unknown ID fail here and not later, when the buttons
        // are made.
        if (id != QLatin1String("|"))
            bar->tools_.push_back(&Tools(id));
    }
    bar->entries_ = toolIds;
    host_->addToolBar(Qt::TopToolBarArea, bar->bar_);
    // A window already polished may not send that event again, so eventFilter cannot be relied on
    // to fill this bar.
    if (host_->testAttribute(Qt::WA_WState_Polished))
        bar->fill();
    toolbars_.push_back(std::move(bar));
    return *toolbars_.back();
}

void SSActiveToolBars::PopupMenu(const QString& menuToolId, int x, int y) {
    QMenu* menu = Tools(menuToolId).menu();
    if (!menu)
        return;
    // Keeps the ID as it was registered, not as the caller spelled it. popup() returns without
    // waiting for a choice, which arrives later through the chosen tool's action.
    lastPopup_ = Tools(menuToolId).ID();
    menu->popup(QPoint(x, y));
}

void SSActiveToolBars::Click(const QString& id) {
    Tool& tool = Tools(id);
    if (!tool.Enabled())
        return;
    switch (tool.Kind()) {
    case ToolKind::Button:
    case ToolKind::StateButton:
        tool.action()->trigger();  // toggles a state button first, then reports
        break;
    // A drop-down's triggered signal is not connected, so its click is emitted directly. Combos,
    // labels and menus ignore a click.
    case ToolKind::DropDown:
        emit ToolClick(&tool);
        break;
    default:
        break;
    }
}

void SSActiveToolBars::ChooseCombo(const QString& id, const QString& text) {
    Tool& tool = Tools(id);
    if (tool.Kind() != ToolKind::ComboBox || !tool.Enabled())
        return;
    // The tool takes the text before the signal, so a handler reads the new Text() and
    // ListIndex(). ComboChange is raised even when the same text is chosen again.
    tool.ComboBox().setText(text);
    emit ComboChange(&tool);
}

void SSActiveToolBars::PressDropDown(const QString& id, const QPoint& globalPos) {
    Tool& tool = Tools(id);
    if (tool.Kind() != ToolKind::DropDown || !tool.Enabled())
        return;
    // Nothing is popped up here: the receiver gets the screen point and decides what to show, for
    // instance through PopupMenu.
    emit ToolDropDown(&tool, globalPos.x(), globalPos.y());
}
