/*
 * Wraps a drawing function in an icon engine that calls it on first need and then forwards to the
 * resulting icon. Engines made through clone share one Picture, so whichever is asked first draws
 * for all of them. With a valid size given, actualSize answers without drawing.
 */
#include "platform/dialogs/LazyIcon.h"

#include <QIconEngine>
#include <QPainter>

#include <memory>
#include <optional>

namespace {

class LazyIconEngine : public QIconEngine {
public:
    struct Picture {
        std::function<QIcon()> draw;
        QSize size;   // of the drawn picture, when known
        std::optional<QIcon> drawn;
    };

    explicit LazyIconEngine(std::shared_ptr<Picture> picture) : picture_(std::move(picture)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return drawn().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return drawn().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Without a given size (an invalid QSize) only the drawn icon can answer.
        if (picture_->drawn || !picture_->size.isValid())
            return drawn().actualSize(size, mode, state);
        // As an icon of one picture answers: its size, made to fit.
        QSize actual = picture_->size;
        // A 48x32 picture asked for 24x24 answers 24x16; asked for 64x64 it answers 48x32, as it
        // is not enlarged.
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return drawn().availableSizes(mode, state);
    }
    bool isNull() override { return drawn().isNull(); }
    QString key() const override { return QStringLiteral("welka-lazy"); }
    QIconEngine* clone() const override { return new LazyIconEngine(picture_); }

private:
    const QIcon& drawn() {
        if (!picture_->drawn) {
            picture_->drawn = picture_->draw();
            // Releases the function and whatever it captured. Cleared only after the result is
            // stored, so if draw throws it can be called again.
            picture_->draw = nullptr;
        }
        return *picture_->drawn;
    }

    std::shared_ptr<Picture> picture_;
};

}  // namespace

QIcon LazyIcon(std::function<QIcon()> draw, QSize size) {
    return QIcon(
        new LazyIconEngine(std::make_shared<LazyIconEngine::Picture>(LazyIconEngine::Picture{std::move(draw), size, {}})));
}
