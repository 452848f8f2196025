/*
 * Shows one page at a time of a help text file in a single window that is reused while open. Open
 * parses the whole file before it touches the window, so a bad file raises its error and leaves an
 * open window as it was; then it attaches the window to the active modal dialog, selects the page
 * and shows it. ShowTopic relies on the map holding key 0, which ReadHelpFile guarantees. An event
 * filter on the owning dialog detaches the window when that dialog hides.
 */
#include "platform/dialogs/HelpWindow.h"

#include "platform/dialogs/App.h"
#include "runtime/Error.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qint64 kMaxHelpFileSize = 4 * 1024 * 1024;

// The pointer turns null by itself when the closed window is destroyed, so Open then makes a new
// one.
QPointer<HelpWindow>& instance() {
    static QPointer<HelpWindow> window;
    return window;
}

}  // namespace

QMap<int, HelpWindow::Topic> HelpWindow::ReadHelpFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw rt::Error(rt::kFileNotFound, "Datei nicht gefunden: " + path.toStdString());
    // Checked before readAll, so that an oversized file is not loaded into memory.
    if (file.size() > kMaxHelpFileSize)
        throw rt::Error(rt::kInvalidCall, "Keine Hilfedatei: " + path.toStdString());
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QMap<int, Topic> topics;
    Topic* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        if (line.startsWith(QLatin1String("@topic "))) {
            // For "@topic 12 Page setup" the rest is "12 Page setup", the key "12" and the title
            // "Page setup".
            const QString rest = line.mid(7).trimmed();
            const QString key = rest.section(QLatin1Char(' '), 0, 0);
            bool ok = false;
            int context = key == QLatin1String("contents") ? 0 : key.toInt(&ok);
            if (key == QLatin1String("contents"))
                ok = true;
            // Contents takes key 0, so a second contents topic or a topic numbered 0 beside it
            // counts as a duplicate, as does a repeated number.
            if (!ok || context < 0 || topics.contains(context))
                throw rt::Error(rt::kInvalidCall, "Keine Hilfedatei: " + path.toStdString());
            current = &topics[context];
            current->title = rest.section(QLatin1Char(' '), 1).trimmed();
        } else if (current) {
            current->html += line + QLatin1Char('\n');
        }
    }
    if (!topics.contains(0))
        throw rt::Error(rt::kInvalidCall, "Keine Hilfedatei: " + path.toStdString());
    return topics;
}

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HelpWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    // The browser must not load "topic:12" itself; the click still arrives as anchorClicked, where
    // the path "12" becomes the context. A path that is no number gives 0, the contents.
    browser_->setOpenLinks(false);
    browser_->document()->setDocumentMargin(16);
    layout->addWidget(browser_);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("topic"))
            ShowTopic(url.path() == QLatin1String("contents") ? 0 : url.path().toInt());
    });
    resize(640, 520);
}

HelpWindow* HelpWindow::Current() { return instance(); }

HelpWindow& HelpWindow::Open(const QString& helpFile, int command, int context) {
    QMap<int, Topic> topics = ReadHelpFile(helpFile);
    if (!instance())
        instance() = new HelpWindow();
    HelpWindow& w = *instance();
    QWidget* const owner = QApplication::activeModalWidget();
    w.belongTo(owner);
    w.topics_ = std::move(topics);
    w.file_ = helpFile;
    w.ShowTopic(command == HelpContext ? context : 0);
    // Only a newly shown window is placed; one already open stays where the user put it.
    const bool first = !w.isVisible();
    QWidget* const beside = owner ? owner : QApplication::activeWindow();
    if (first)
        w.placeBeside(beside);
    w.show();
    if (first)
        w.placeBeside(beside);  // again, now that its frame is known
    w.raise();
    w.activateWindow();
    return w;
}

void HelpWindow::belongTo(QWidget* owner) {
    if (owner == this || parentWidget() == owner)
        return;
    if (QWidget* before = parentWidget())
        before->removeEventFilter(this);
    // setParent hides the window and may lose its position, so both are noted first and restored
    // afterwards.
    const QRect place = geometry();
    const bool wasShown = isVisible();
    setParent(owner, Qt::Window);
    setGeometry(place);
    if (owner)
        owner->installEventFilter(this);
    if (wasShown)
        show();
}

void HelpWindow::placeBeside(const QWidget* owner) {
    // On the owner's screen, right of it where there is room, else left of
    // it, else where it fits best; never with its title bar off the screen.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    QSize size(std::min(frame.width(), area.width()), std::min(frame.height(), area.height()));
    if (size != frame.size())
        resize(width() - (frame.width() - size.width()), height() - (frame.height() - size.height()));
    QPoint at = area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    if (owner) {
        // The side with more room; narrower when needed, as long as a
        // topic can still be read there.
        constexpr int kNarrowest = 320;
        const QRect beside = owner->frameGeometry();
        // With a screen from x 0 to 1919 and an owner from 600 to 1399, right is 520 and left is
        // 600. A window 656 wide is narrowed to 600 and put at x 0. With less than 320 on both
        // sides it would keep its width and overlap the owner from the right screen edge.
        const int right = area.right() - beside.right();
        const int left = beside.left() - area.left();
        const int room = std::max(left, right);
        if (room >= std::min(size.width(), kNarrowest)) {
            const int narrower = std::min(size.width(), room);
            resize(width() - (size.width() - narrower), height());
            size.setWidth(narrower);
            at = QPoint(right >= left ? beside.right() + 1 : beside.left() - narrower, beside.top());
        } else {
            at = QPoint(area.right() + 1 - size.width(), beside.top());
        }
    }
    // The size was cut to the screen above, so the upper bound is not below the lower one, which
    // std::clamp requires.
    at.setX(std::clamp(at.x(), area.left(), area.right() + 1 - size.width()));
    at.setY(std::clamp(at.y(), area.top(), area.bottom() + 1 - size.height()));
    move(at);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A parent deletes its children, so the window has to leave the dialog before the dialog is
// destroyed. The event itself is still passed on.
bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // The dialog closes: the help stays open on its own.
    if (watched == parentWidget() && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy))
        belongTo(nullptr);
    return QWidget::eventFilter(watched, event);
}

QString HelpWindow::ShownTitle() const { return topics_.value(shown_).title; }

void HelpWindow::ShowTopic(int context) {
    // A context the file does not know shows the contents page.
    shown_ = topics_.contains(context) ? context : 0;
    const Topic& topic = topics_[shown_];
    // Works on a copy, or the stored page would gain another link each time it is shown. The title
    // is escaped because it is plain text going into HTML.
    QString html = topic.html;
    if (shown_ != 0)
        html += QStringLiteral("<hr><p><a href=\"topic:contents\">%1</a></p>").arg(topics_[0].title.toHtmlEscaped());
    browser_->setHtml(html);
    setWindowTitle(App::Title() + QStringLiteral(" - ") + topic.title);
}
