/*
 * Shows a row of sunken labels, of which the date and time ones are rewritten from the system
 * clock. A one-second timer drives refreshClock, which writes to the labels directly, so a clock
 * panel's text_ does not follow what is displayed. Text set on such a panel lasts only until the
 * next tick.
 */
#include "platform/statusbar/StatusBar.h"

#include "runtime/Error.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTimer>

void Panel::setText(const QString& text) {
    text_ = text;
    label_->setText(text);
}

void Panel::setVisible(bool visible) {
    visible_ = visible;
    label_->setVisible(visible);
}

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &StatusBar::refreshClock);
    clock_->start();
}

StatusBar::~StatusBar() = default;

Panel& StatusBar::AddPanel(Panel::Style style, int minimumWidth, bool stretch) {
    // Each panel is allocated separately, so references handed out earlier stay valid when the
    // vector grows.
    panels_.push_back(std::make_unique<Panel>());
    Panel& panel = *panels_.back();
    panel.style_ = style;
    panel.label_ = new QLabel(this);
    panel.label_->setFrameShape(QFrame::StyledPanel);
    panel.label_->setFrameShadow(QFrame::Sunken);
    panel.label_->setContentsMargins(4, 0, 4, 0);
    panel.label_->setMinimumWidth(minimumWidth);
    if (style != Panel::sbrText)
        panel.label_->setAlignment(Qt::AlignCenter);
    static_cast<QHBoxLayout*>(layout())->addWidget(panel.label_, stretch ? 1 : 0);
    // Fills a new date or time panel at once instead of leaving it blank until the next tick.
    refreshClock();
    return panel;
}

// Indexes count from 1: Panels(1) gives panels_[0], and 0 raises error 35600.
Panel& StatusBar::Panels(int index) const {
    if (index < 1 || index > PanelCount())
        throw rt::Error(35600, "Index out of bounds");
    return *panels_[static_cast<std::size_t>(index - 1)];
}

void StatusBar::refreshClock() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    for (const auto& panel : panels_) {
        if (panel->style_ == Panel::sbrDate)
            panel->label_->setText(locale.toString(now.date(), QLocale::ShortFormat));
        else if (panel->style_ == Panel::sbrTime)
            panel->label_->setText(locale.toString(now.time(), QLocale::ShortFormat));
    }
}
