/*
 * Builds a row or column of keyed panes on a QSplitter and lets each pane swap the widget it
 * hosts. AddPane creates a pane as a child of the inner splitter, which owns it through Qt, while
 * panes_ keeps plain pointers for lookup. A pane's resize event becomes its Resize signal, which
 * the splitter passes on as PaneResize.
 */
#include "platform/splitter/SSSplitter.h"

#include "runtime/Error.h"

#include <QSplitter>
#include <QVBoxLayout>

SSPane::SSPane(QString key, QWidget* parent) : QWidget(parent), key_(std::move(key)) {
    setObjectName(key_);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

void SSPane::setControl(QWidget* control) {
    if (control_ == control)
        return;
    // Hidden before it loses its parent, the old control keeps an explicit hide: hosted again
    // later, it stays hidden until someone shows it.
    if (control_) {
        layout_->removeWidget(control_);
        control_->hide();
        control_->setParent(nullptr);
    }
    control_ = control;
    if (control) {
        // Keep a hide the caller asked for; a control never shown or hidden
        // shows with its pane, as a child does.
        const bool hiddenOnPurpose =
            control->testAttribute(Qt::WA_WState_ExplicitShowHide) && control->isHidden();
        control->setParent(this, Qt::Widget);
        layout_->addWidget(control);
        control->setHidden(hiddenOnPurpose);
    }
}

void SSPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit Resize(this);
}

SSSplitter::SSSplitter(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(orientation, this);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_);
}

// Keys are not checked for duplicates; with "Left" and "left" both added, Panes returns the
// earlier one.
SSPane& SSSplitter::AddPane(const QString& key, int stretch) {
    auto* pane = new SSPane(key, splitter_);
    splitter_->addWidget(pane);
    splitter_->setStretchFactor(splitter_->indexOf(pane), stretch);
    connect(pane, &SSPane::Resize, this, &SSSplitter::PaneResize);
    panes_.push_back(pane);
    return *pane;
}

SSPane& SSSplitter::Panes(const QString& key) const {
    for (SSPane* pane : panes_)
        if (pane->Key().compare(key, Qt::CaseInsensitive) == 0)
            return *pane;
    throw rt::Error(35601, "Element not found: " + key.toStdString());
}

void SSSplitter::setSizes(const QList<int>& sizes) { splitter_->setSizes(sizes); }
