#pragma once

#include <QString>
#include <QWidget>

class QStackedWidget;
class QTabBar;

// The tab control: a row of tabs, each with a page holding its controls.
// Choosing a tab, by the user or by setting Tab from code, raises Click
// with the tab shown before; choosing the tab already shown raises nothing.
// A disabled tab cannot be chosen by the user.
class SSTab : public QWidget {
    Q_OBJECT
public:
    explicit SSTab(QWidget* parent = nullptr);

    // Adds a tab; its page is the parent for the tab's controls.
    QWidget* AddTab(const QString& caption);
    QWidget* Page(int index) const;

    // For the window-text rule.
    Q_INVOKABLE int Tabs() const;
    Q_INVOKABLE QString TabCaption(int index) const;
    Q_INVOKABLE void SetTabCaption(int index, const QString& caption);

    int Tab() const { return current_; }
    void setTab(int index);
    bool TabEnabled(int index) const;
    void setTabEnabled(int index, bool enabled);

    // What the user does: a click on a tab (nothing when it is disabled).
    void ClickTab(int index);

signals:
    void Click(int PreviousTab);

private:
    void changed(int index);

    QTabBar* bar_;
    QStackedWidget* pages_;
    int current_ = -1;
    bool adding_ = false;
};
