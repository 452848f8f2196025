#pragma once

#include <QDialog>

class QLabel;

// The about box: product name, version, platform and the producer's notices.
class dlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit dlgAbout(QWidget* owner);

    QLabel* lblProductName;
    QLabel* lblVersion;
    QLabel* lblPlatform;
};
