/*
 * Builds a modal box with one input line and two buttons, and notes in the dialog's own Tag
 * property how it was ended. OK writes its mark and accepts, while each way of cancelling goes
 * through the reject override.
 */
#include "shell/dlgText.h"

#include "platform/dialogs/App.h"
#include "shell/MdLanguage.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

dlgText::dlgText(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("dlgText"));
    setWindowTitle(App::Title());
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    txtText = new QLineEdit(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setMinimumWidth(320);
    layout->addWidget(txtText);

    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setProperty("Tag", QStringLiteral("2000"));
    OKButton->setDefault(true);
    CancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setProperty("Tag", QStringLiteral("2001"));
    // Keeps Cancel from becoming the default button when it gets the focus, so OK stays the
    // default.
    CancelButton->setAutoDefault(false);
    layout->addWidget(buttons);

    connect(OKButton, &QPushButton::clicked, this, [this] {
        // Set before accept, because accept ends the modal loop and the caller then reads the
        // mark.
        setProperty("Tag", QStringLiteral("1"));
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &dlgText::reject);

    MdLanguage::ApplyLanguage(*this);
}

void dlgText::reject() {
    // Esc and the close box end the dialog as Cancel does.
    setProperty("Tag", QStringLiteral("0"));
    QDialog::reject();
}

// The focus is set at each showing, so typing goes to the input line at once.
void dlgText::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    txtText->setFocus();
}
