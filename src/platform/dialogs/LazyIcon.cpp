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
        return drawn().actualSize(size, mode, state);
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
            picture_->draw = nullptr;
        }
        return *picture_->drawn;
    }

    std::shared_ptr<Picture> picture_;
};

}  // namespace

QIcon LazyIcon(std::function<QIcon()> draw) {
    return QIcon(new LazyIconEngine(std::make_shared<LazyIconEngine::Picture>(LazyIconEngine::Picture{std::move(draw), {}})));
}
