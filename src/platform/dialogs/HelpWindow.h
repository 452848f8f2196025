#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QTextBrowser;

// The program's help: a window that shows one topic of the help file, found
// by its context number, or the contents page. The help file is a text file
// of topics, each beginning with a line "@topic <context> <title>" followed
// by its HTML; the topic "contents" is the contents page.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    enum Command { HelpContext = 1, HelpIndex = 3, HelpFinder = 11 };

    struct Topic {
        QString title;
        QString html;
    };

    // Opens (or raises) the one help window at the command's page. An
    // unreadable file raises error 53. Opened from a modal dialog, the window
    // belongs to that dialog while it is shown, so that the dialog does not
    // block it; it stays open when the dialog closes.
    static HelpWindow& Open(const QString& helpFile, int command, int context);
    // The window if it is open, else null.
    static HelpWindow* Current();

    // Topics by context; "contents" is stored under 0. Bad input raises
    // error 53 (missing or unreadable) or 5 (not a help file).
    static QMap<int, Topic> ReadHelpFile(const QString& path);

    int ShownContext() const { return shown_; }
    QString ShownTitle() const;
    void ShowTopic(int context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    HelpWindow();
    // Makes the window a window of `owner` (none: a window of its own).
    void belongTo(QWidget* owner);
    // Puts the window, before it is first shown, on screen beside `owner`
    // (null: in the middle of the screen).
    void placeBeside(const QWidget* owner);
    QMap<int, Topic> topics_;
    QString file_;
    QTextBrowser* browser_;
    int shown_ = -1;
};
