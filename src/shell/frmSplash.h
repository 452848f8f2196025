#pragma once

#include "platform/dialogs/CommonDialog.h"

#include <QWidget>

class QLabel;

// The window shown while the program starts (not kept on top, so that the
// start-up messages show above it); it also carries the file
// dialog that the one-time import of previous-version vehicles uses.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    // Shows the splash (loading it first) and paints it at once.
    static frmSplash& Show();
    static frmSplash* Instance();
    static void Unload();

    CommonDialog splashDlg;
    QLabel* lblProductName;
    QLabel* lblVersion;
    QLabel* lblPlatform;

private:
    frmSplash();
    void Form_Load();
};
