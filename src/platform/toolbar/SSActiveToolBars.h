#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;
class SSActiveToolBars;
class ToolWidgetAction;

// What a tool is and how it reacts to a click.
enum class ToolKind {
    Button,       // runs a command
    StateButton,  // pressed or released; may belong to an option group
    DropDown,     // button with an arrow that raises ToolDropDown
    ComboBox,     // editable list; raises ComboChange
    Label,        // shows its caption only
    Menu,         // pop-up holding other tools
};

// The combo part of a combo tool. Setting it from code raises no event.
class ToolComboBox {
public:
    int ListIndex() const { return listIndex_; }
    void setListIndex(int index);  // -1 = none
    QString Text() const { return text_; }
    void setText(const QString& text);
    void AddItem(const QString& item);
    int ListCount() const { return static_cast<int>(items_.size()); }
    QString List(int index) const { return items_.value(index); }

private:
    friend class Tool;
    friend class ToolWidgetAction;
    explicit ToolComboBox(class Tool* owner) : owner_(owner) {}
    Tool* owner_;
    QStringList items_;
    int listIndex_ = -1;
    QString text_;
};

// One tool: one object for every menu and toolbar it stands on, so text,
// state, picture, visibility and enabling change everywhere at once.
class Tool : public QObject {
    Q_OBJECT
public:
    enum ChangeAllProperty { ssChangeAllName = 4 };

    Tool(SSActiveToolBars* owner, QString id, QString name, ToolKind kind, QString category, QString group);
    ~Tool() override;

    const QString& ID() const { return id_; }
    const QString& Name() const { return name_; }
    const QString& Category() const { return category_; }
    const QString& Group() const { return group_; }
    ToolKind Kind() const { return kind_; }

    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    // 1 = pressed, 0 = released; only state buttons keep a state.
    int State() const;
    void setState(int state);
    QIcon Picture() const { return picture_; }
    void setPicture(const QIcon& picture);
    // The text of a label tool.
    QString Caption() const { return text_; }
    void setCaption(const QString& caption) { setText(caption); }
    // The text shown in every place the tool stands.
    QString Text() const { return text_; }
    // Gives every instance of the tool the value; property 4 is the text.
    void ChangeAll(int property, const QString& value);
    ToolComboBox& ComboBox() { return combo_; }

    // The action that stands in menus and toolbars.
    QAction* action() const { return action_; }
    // The pop-up of a menu tool, else null.
    QMenu* menu() const { return menu_; }

private:
    friend class SSActiveToolBars;
    friend class ToolComboBox;
    friend class ToolWidgetAction;
    void setText(const QString& text);
    void syncWidgets();

    SSActiveToolBars* owner_;
    QString id_, name_, category_, group_;
    ToolKind kind_;
    QString text_;
    QIcon picture_;
    ToolComboBox combo_;
    QAction* action_ = nullptr;
    ToolWidgetAction* widgetAction_ = nullptr;
    QMenu* menu_ = nullptr;
};

// One toolbar of the control.
class SSToolbar {
public:
    const QString& Name() const { return name_; }
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    // A tool placed on this toolbar, looked up by ID ignoring case.
    Tool& Tools(const QString& id) const;
    bool Contains(const Tool& tool) const;
    // The toolbar's widget with its buttons.
    QToolBar* widget() const;

private:
    friend class SSActiveToolBars;
    // The buttons are made when the toolbar is first shown or its widget
    // asked for: toolbars hidden at start cost nothing then.
    void fill() const;

    SSActiveToolBars* owner_ = nullptr;
    QString name_;
    QToolBar* bar_ = nullptr;
    bool visible_ = true;
    std::vector<Tool*> tools_;
    QStringList entries_;   // tool IDs and "|", in order
    mutable bool filled_ = false;
};

// The menu bar and toolbars of a main window: every command is a tool with
// an ID; clicks arrive as ToolClick after a state button changed its state.
// Setting properties from code raises no event.
class SSActiveToolBars : public QObject {
    Q_OBJECT
public:
    explicit SSActiveToolBars(QMainWindow* host);
    ~SSActiveToolBars() override;

    // Design: tools, menus, the menu bar and toolbars. "|" in a list is a
    // separator.
    Tool& AddTool(const QString& id, const QString& name, ToolKind kind, const QString& category = QStringLiteral("General"),
                  const QString& group = {});
    void SetMenuEntries(const QString& menuToolId, const QStringList& entries);
    void SetMenuBar(const QString& name, const QStringList& menuToolIds);
    SSToolbar& AddToolbar(const QString& name, const QStringList& toolIds);

    // Lookup by ID, ignoring case; error 35601 when no tool has it.
    Tool& Tools(const QString& id) const;
    bool HasTool(const QString& id) const;
    const std::vector<std::unique_ptr<Tool>>& AllTools() const { return tools_; }
    SSToolbar& Toolbars(const QString& name) const;
    const std::vector<std::unique_ptr<SSToolbar>>& AllToolbars() const { return toolbars_; }
    const QString& MenuBarName() const { return menuBarName_; }
    QMenuBar* menuBar() const { return menuBar_; }

    // Pops up the menu of a menu tool at the screen point (x, y); a choice
    // arrives as a click of the chosen tool.
    void PopupMenu(const QString& menuToolId, int x, int y);
    QString LastPopupMenu() const { return lastPopup_; }

    // What a user does, for the widgets and for tests.
    void Click(const QString& id);
    void ChooseCombo(const QString& id, const QString& text);
    void PressDropDown(const QString& id, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void ToolClick(Tool* tool);
    void ComboChange(Tool* tool);
    void ToolDropDown(Tool* tool, int x, int y);

private:
    friend class Tool;
    friend class ToolWidgetAction;
    QMainWindow* host_;
    std::vector<std::unique_ptr<Tool>> tools_;
    QHash<QString, Tool*> byId_;
    QHash<QString, QActionGroup*> groups_;
    std::vector<std::unique_ptr<SSToolbar>> toolbars_;
    QMenuBar* menuBar_ = nullptr;
    QString menuBarName_;
    QString lastPopup_;
};
