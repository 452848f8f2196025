/*
 * Keeps a tab bar and a stack of pages on the same index. A choice by the user or through setTab
 * changes the bar first; its signal then reaches changed(), the one place that moves current_ and
 * the shown page and raises Click. AddTab adds a page and a tab together, so an index means the
 * same in both.
 */
#include "platform/tab/SSTab.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

SSTab::SSTab(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new QTabBar(this);
    bar_->setExpanding(true);
    bar_->setDrawBase(true);
    pages_ = new QStackedWidget(this);
    pages_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(bar_);
    layout->addWidget(pages_, 1);
    // The bar's texts are this control's captions, not controls of the window.
    bar_->setProperty("welkaPart", true);
    connect(bar_, &QTabBar::currentChanged, this, &SSTab::changed);
}

QWidget* SSTab::AddTab(const QString& caption) {
    auto* page = new QWidget(pages_);
    pages_->addWidget(page);
    // The bar selects its first tab from within addTab, so changed() runs before that call
    // returns. The page is already in the stack by then, and the flag keeps Click from being
    // raised.
    adding_ = true;
    bar_->addTab(caption);
    adding_ = false;
    return page;
}

QWidget* SSTab::Page(int index) const { return pages_->widget(index); }

int SSTab::Tabs() const { return bar_->count(); }

QString SSTab::TabCaption(int index) const { return bar_->tabText(index); }

void SSTab::SetTabCaption(int index, const QString& caption) { bar_->setTabText(index, caption); }

void SSTab::setTab(int index) {
    if (index < 0 || index >= Tabs() || index == current_)
        return;
    bar_->setCurrentIndex(index);
}

bool SSTab::TabEnabled(int index) const { return bar_->isTabEnabled(index); }

void SSTab::setTabEnabled(int index, bool enabled) { bar_->setTabEnabled(index, enabled); }

void SSTab::ClickTab(int index) {
    if (TabEnabled(index))
        setTab(index);
}

void SSTab::changed(int index) {
    if (index == current_ || index < 0)
        return;
    if (adding_) {
        // The first tab is shown from the start, without an event.
        current_ = index;
        pages_->setCurrentIndex(index);
        return;
    }
    // The state moves before the signal goes out: going from tab 0 to tab 2 emits Click(0) while
    // Tab() already gives 2.
    const int previous = current_;
    current_ = index;
    pages_->setCurrentIndex(index);
    emit Click(previous);
}
