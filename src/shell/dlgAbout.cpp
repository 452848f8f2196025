/*
 * Builds the about box entirely in its constructor: two pictures in the left column, a stack of
 * labels in the right one and an OK button below. Labels with a translatable text carry a string
 * number in their Tag property and are left to MdLanguage::ApplyLanguage, which runs once all
 * widgets exist. The version and the product name are filled in after that.
 */
#include "shell/dlgAbout.h"

#include "platform/dialogs/App.h"
#include "platform/strings/ResStrings.h"
#include "shell/MdLanguage.h"
#include "shell/ToolPictures.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// With isTag the label starts without text and only keeps the string number for the language pass;
// otherwise the given text is shown as it is. The parent owns the label.
QLabel* label(QWidget* parent, const QString& tagOrText, bool isTag) {
    auto* l = new QLabel(parent);
    if (isTag)
        l->setProperty("Tag", tagOrText);
    else
        l->setText(tagOrText);
    l->setWordWrap(true);
    return l;
}

// The size is set as a floating-point value because one caller asks for 15.75 points.
QFont arial(double points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

// CustomizeWindowHint switches off the default title bar buttons, and only the title is asked for
// again, so the box has no close button. OK or Esc ends it.
dlgAbout::dlgAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("dlgAbout"));
    setProperty("Tag", QStringLiteral("4001"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::NoFrame);
    outer->addWidget(frame);
    auto* grid = new QGridLayout(frame);
    grid->setVerticalSpacing(4);

    auto* picLogo = new QLabel(frame);
    picLogo->setObjectName(QStringLiteral("picLogo"));
    picLogo->setPixmap(ToolPictures::Logo(72, 72));
    auto* picture1 = new QLabel(frame);
    picture1->setObjectName(QStringLiteral("Picture1"));
    picture1->setPixmap(ToolPictures::ViewPicture(3).pixmap(48, 48));

    lblProductName = new QLabel(frame);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblProductName->setFont(arial(12, true));
    lblVersion = new QLabel(frame);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblPlatform = new QLabel(QStringLiteral("Linux"), frame);
    lblPlatform->setObjectName(QStringLiteral("lblPlatform"));
    lblPlatform->setFont(arial(15.75, true));
    lblPlatform->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    grid->addWidget(picLogo, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblProductName, 0, 1);
    grid->addWidget(lblVersion, 1, 1);
    grid->addWidget(lblPlatform, 2, 1);
    // Rows 0 to 2 hold the name, version and platform beside the logo. The four notices then take
    // rows 3 to 6, the rule row 7, the heading row 8, the four literals rows 9 to 12 and the last
    // notice row 13.
    int row = 3;
    for (const char* tag : {"3001", "3005", "3006", "3007"})
        grid->addWidget(label(frame, QString::fromLatin1(tag), true), row++, 1);
    auto* line = new QFrame(frame);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row++, 0, 1, 2);
    // The row is not raised here, so the picture starts beside the heading in row 8 and its span
    // of 5 reaches row 12, the last literal.
    grid->addWidget(picture1, row, 0, 5, 1, Qt::AlignTop);
    grid->addWidget(label(frame, QStringLiteral("3201"), true), row++, 1);
    for (const char* literal : {"Welka-2000-Projektteam", "Anschrift: siehe Lizenzunterlagen",
                                "E-Mail: siehe Lizenzunterlagen", "Web: siehe Lizenzunterlagen"})
        grid->addWidget(label(frame, QString::fromUtf8(literal), false), row++, 1);
    grid->addWidget(label(frame, QStringLiteral("3200"), true), row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setProperty("Tag", QStringLiteral("2000"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(btnOk, 0, Qt::AlignRight);

    MdLanguage::ApplyLanguage(*this);
    // This label and the product name have no Tag, so their text is set by hand. The numbers are
    // joined by dots: 2, 0 and 5 would give " 2.0.5" after the resource text.
    lblVersion->setText(LoadResString(3003) +
                        QStringLiteral(" %1.%2.%3").arg(App::kMajor).arg(App::kMinor).arg(App::kRevision));
    lblProductName->setText(App::Title());
    setFixedWidth(440);
}
