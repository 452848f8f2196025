#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QTimer;

// One panel of the status bar.
class Panel {
public:
    enum Style { sbrText, sbrDate, sbrTime };

    QString Text() const { return text_; }
    void setText(const QString& text);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    Style PanelStyle() const { return style_; }
    QLabel* widget() const { return label_; }

private:
    friend class StatusBar;
    Style style_ = sbrText;
    QString text_;
    bool visible_ = true;
    QLabel* label_ = nullptr;
};

// A status bar of panels addressed by 1-based index; date and time panels
// keep themselves current in the system's short formats.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    Panel& AddPanel(Panel::Style style = Panel::sbrText, int minimumWidth = 0, bool stretch = false);
    // Error 35600 (index out of bounds) outside 1..count.
    Panel& Panels(int index) const;
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    // Brings the date and time panels up to date.
    void refreshClock();

private:
    std::vector<std::unique_ptr<Panel>> panels_;
    QTimer* clock_;
};
