#pragma once

#include <QString>
#include <QWidget>

// A view window that the main window hosts in its pane "ViewPane". The main
// window tells the views apart only by their window name, and reaches their
// public procedures by member name (Q_INVOKABLE), as SetViewSettings.
class ViewWindow : public QWidget {
    Q_OBJECT
public:
    explicit ViewWindow(const QString& windowName, QWidget* parent = nullptr);

    QString Name() const { return objectName(); }

    // Load runs once when the main window loads the view; QueryUnload and
    // Unload when it unloads it at exit. QueryUnload sets Cancel to keep the
    // window open, which the main window ignores while the program ends.
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(bool* /*Cancel*/) {}
    virtual void Form_Unload() {}

    // Shows, hides, enables and disables the main window's tools it serves.
    Q_INVOKABLE virtual void SetViewSettings(bool bInView) = 0;

    // Whether the view's list could not be read when it last tried; showing
    // the view has then told the refusal.
    virtual bool ListRefused() const { return false; }
};
