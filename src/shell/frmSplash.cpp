/*
 * Builds the start-up window and keeps a single instance of it behind a guarded pointer. The
 * constructor only lays out the labels and the logo; Form_Load then fills in the texts, so Show
 * runs both before the window first appears. Later calls of Show reuse the same window until
 * Unload or closing destroys it.
 */
#include "shell/frmSplash.h"

#include "platform/dialogs/App.h"
#include "platform/strings/ResStrings.h"
#include "shell/MdLanguage.h"
#include "shell/ToolPictures.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QPointer<frmSplash>& instance() {
    // The guarded pointer turns null when the widget is destroyed, including by WA_DeleteOnClose.
    // Instance therefore returns null instead of a dangling pointer, and the next Show builds a
    // new window.
    static QPointer<frmSplash> splash;
    return splash;
}

QLabel* label(QWidget* parent, const char* name, double points, bool bold) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    l->setFont(font);
    return l;
}

}  // namespace

frmSplash::frmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), splashDlg(this) {
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", QStringLiteral("4001"));
    setFixedSize(500, 318);  // 7500 x 4770 twips

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("fraMainFrame"));
    frame->setFrameShape(QFrame::Box);
    outer->addWidget(frame);

    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(18, 18, 18, 14);
    auto* picLogo = new QLabel(frame);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setPixmap(ToolPictures::Logo(120, 120));
    auto* lblCompanyProduct = label(frame, "lblCompanyProduct", 14.25, true);
    lblCompanyProduct->setProperty("Tag", QStringLiteral("3001"));
    lblProductName = label(frame, "lblProductName", 32.25, true);
    lblPlatform = label(frame, "lblPlatform", 15.75, true);
    lblPlatform->setText(QStringLiteral("Linux"));
    lblVersion = label(frame, "lblVersion", 12, true);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* lblCompany = label(frame, "lblCompany", 8.25, false);
    lblCompany->setProperty("Tag", QStringLiteral("3001"));

    grid->addWidget(picLogo, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblCompanyProduct, 0, 1);
    grid->addWidget(lblProductName, 1, 1);
    grid->addWidget(lblPlatform, 2, 1, Qt::AlignRight);
    grid->addWidget(lblVersion, 3, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(lblCompany, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

void frmSplash::Form_Load() {
    MdLanguage::ApplyLanguage(*this);
    // Set after ApplyLanguage, so these two texts stand last. Version numbers are not padded:
    // major 2, minor 5 gives " 2.5" behind the string.
    lblVersion->setText(LoadResString(3003) + QStringLiteral(" %1.%2").arg(App::kMajor).arg(App::kMinor));
    lblProductName->setText(App::Title());
}

frmSplash& frmSplash::Show() {
    if (!instance()) {
        instance() = new frmSplash();
        instance()->Form_Load();
        // Only a new window is centred. On a free area of 1920 x 1080 at the origin the centres
        // are (959, 539) and (249, 158), so it moves to (710, 381).
        if (const QScreen* screen = QApplication::primaryScreen())
            instance()->move(screen->availableGeometry().center() - instance()->rect().center());
    }
    instance()->show();
    // Draws now instead of queueing a paint event, which would wait until the event loop runs
    // again.
    instance()->repaint();
    return *instance();
}

frmSplash* frmSplash::Instance() { return instance(); }

void frmSplash::Unload() {
    if (instance())
        delete instance().data();
}
