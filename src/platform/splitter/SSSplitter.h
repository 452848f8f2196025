#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QSplitter;
class QVBoxLayout;
class SSSplitter;

// One pane: hosts one window or control, reports its size in pixels.
class SSPane : public QWidget {
    Q_OBJECT
public:
    const QString& Key() const { return key_; }
    int Width() const { return width(); }
    int Height() const { return height(); }
    // The pane now hosts this window (the previous one is released, not deleted).
    void setControl(QWidget* control);
    QWidget* Control() const { return control_; }

signals:
    void Resize(SSPane* pane);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SSSplitter;
    SSPane(QString key, QWidget* parent);
    QString key_;
    QVBoxLayout* layout_;
    QPointer<QWidget> control_;
};

// Panes side by side or one above the other, with a draggable bar between.
class SSSplitter : public QWidget {
    Q_OBJECT
public:
    explicit SSSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    SSPane& AddPane(const QString& key, int stretch = 0);
    // Pane by key, ignoring case; error 35601 when there is none.
    SSPane& Panes(const QString& key) const;
    void setSizes(const QList<int>& sizes);

signals:
    void PaneResize(SSPane* pane);

private:
    QSplitter* splitter_;
    std::vector<SSPane*> panes_;
};
