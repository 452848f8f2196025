/*
 * Offers the vehicles of the database in two trees and turns the nodes picked into vehicle
 * numbers. The first showing fills the trees, clicks in them decide whether OK is enabled, and OK
 * or Cancel leaves the answer in chosen_ and in the Tag property. The enabled state of BottomTree
 * links the steps: the click handler of the left tree sets it, and OK reads it to decide whether a
 * semi-trailer belongs to the answer. Node keys carry the data as a letter and a number, so the
 * key builders and VehicleNumber must stay in step.
 */
#include "calcview/dlgVehicleSelect.h"

#include "platform/Twips.h"
#include "platform/dao/Dao.h"
#include "platform/dialogs/Guarded.h"
#include "platform/strings/ResStrings.h"
#include "platform/tree/SSTree.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "shell/MdLanguage.h"
#include "shell/ViewWindow.h"
#include "shell/data/MainDatabase.h"
#include "shell/frmMain.h"

#include <QGridLayout>
#include <QMetaObject>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace {

// A whole number from a column; Null reads as 0.
std::int32_t number(dao::Recordset& rs, const char* column) {
    const QVariant v = rs.Fields(QString::fromLatin1(column)).Value();
    return v.isValid() ? rt::CLng(v.toDouble()) : 0;
}

QString text(dao::Recordset& rs, const char* column) {
    return rs.Fields(QString::fromLatin1(column)).Value().toString();
}

// The letter keeps group keys apart from the T and V keys that share the tree: group 3 is G03.
QString groupKey(int group) { return QStringLiteral("G0%1").arg(group); }

}  // namespace

dlgVehicleSelect::dlgVehicleSelect(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("dlgVehicleSelect"));
    setModal(true);
    // Stands for cancelled until OK writes a number.
    setProperty("Tag", QStringLiteral("0"));

    TopTree = new SSTree(this);
    TopTree->setObjectName(QStringLiteral("TopTree"));
    BottomTree = new SSTree(this);
    BottomTree->setObjectName(QStringLiteral("BottomTree"));
    // No tractor is chosen yet, and bntOk_Click asks for a semi-trailer while this tree is
    // enabled.
    BottomTree->Enabled(false);

    const auto button = [this](const char* name, const char* id) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(twips::ToPixels(1215), twips::ToPixels(375));
        b->setProperty("Tag", QString::fromLatin1(id));
        // Buttons in a QDialog are auto-default otherwise, and a focused Cancel or Help would take
        // Enter away from OK.
        b->setAutoDefault(false);
        return b;
    };
    bntOk = button("bntOk", "2000");
    btnCancel = button("btnCancel", "2001");
    btnHelp = button("btnHelp", "2002");
    bntOk->setDefault(true);

    // The design's places (trees side by side, the buttons under the right
    // tree), growing with the window.
    auto* layout = new QGridLayout(this);
    const int margin = twips::ToPixels(60);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setHorizontalSpacing(twips::ToPixels(105));
    layout->setVerticalSpacing(twips::ToPixels(165));
    // Spans both rows, so the left tree reaches down beside the buttons.
    layout->addWidget(TopTree, 0, 0, 2, 1);
    layout->addWidget(BottomTree, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(twips::ToPixels(45));
    buttons->addStretch(1);
    for (QPushButton* b : {bntOk, btnCancel, btnHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons, 1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);
    setMinimumSize(twips::ToPixels(7830), twips::ToPixels(4410));
    resize(minimumSize());

    // The handlers run inside Guarded because an exception must not travel through Qt's event
    // loop.
    connect(TopTree, &SSTree::NodeClick, this, [this](SSNode* n) { Guarded([&] { TopTree_NodeClick(n); }); });
    connect(BottomTree, &SSTree::NodeClick, this, [this](SSNode* n) { Guarded([&] { BottomTree_NodeClick(n); }); });
    connect(bntOk, &QPushButton::clicked, this, [this] { Guarded([&] { bntOk_Click(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Guarded([&] { btnCancel_Click(); }); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { Guarded([&] { btnHelp_Click(); }); });
}

// Drops the letter and reads the rest, so a type node such as T05 would answer 5. OK is enabled
// for vehicle nodes on level 3 for this reason.
std::int32_t dlgVehicleSelect::VehicleNumber(const SSNode& node) { return node.Key().mid(1).toInt(); }

namespace {
// Pads with zeros and never cuts: 12 with four digits becomes V0012, 123456 becomes V123456. A
// negative number gets no padding, as zeros before the minus sign could not be read back.
QString numberKey(QLatin1Char letter, std::int32_t number, int digits) {
    QString text = QString::number(number);
    if (number >= 0 && text.size() < digits)
        text = QString(digits - text.size(), QLatin1Char('0')) + text;
    return letter + text;
}
}  // namespace

QString dlgVehicleSelect::TypeKey(std::int32_t typeNumber) { return numberKey(QLatin1Char('T'), typeNumber, 2); }

QString dlgVehicleSelect::VehicleKey(std::int32_t vehicleNumber) {
    return numberKey(QLatin1Char('V'), vehicleNumber, 4);
}

// Filled once per showing: the dialog is loaded anew for every choice, and a
// second fill would meet the keys of the first. Trees the database could not
// fill offer no choice and would read as a fleet without vehicles: after the
// message the dialog closes as cancelled, and the next try reads anew.
void dlgVehicleSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!property("filled").toBool()) {
        // Set before filling, so that a failed attempt is not repeated over nodes already added.
        setProperty("filled", true);
        bool filled = false;
        Guarded([this, &filled] {
            Form_Activate();
            filled = true;
        });
        // Queued, so that the dialog closes from the event loop and not in the middle of its own
        // show event.
        if (!filled)
            QMetaObject::invokeMethod(this, &dlgVehicleSelect::reject, Qt::QueuedConnection);
    }
}

void dlgVehicleSelect::Form_Activate() {
    setWindowTitle(LoadResString(4002));
    MdLanguage::ApplyLanguage(*this);
    FillTrees();
    bntOk->setEnabled(false);
}

void dlgVehicleSelect::FillTrees() {
    if (!mdMain::MainDatabase)
        throw rt::Error(91, "Object variable or With block variable not set");
    auto types = mdMain::MainDatabase->OpenRecordset(QStringLiteral("VoertuigType"), dao::dbOpenDynaset);
    // Only the columns the trees show, read in one pass: reading each found
    // row again with all its columns took most of the time of a large fleet.
    auto vehicles = mdMain::MainDatabase->OpenRecordset(
        QStringLiteral("Select [voe-nummer], [vty-nummer], [voe-naam], [voe-IDCode] from Voertuig ORDER BY [voe-naam]"),
        dao::dbOpenSnapshot);

    // The roots must stand before a type can be added below them. Group 2 goes to the right tree
    // and the others to the left, the same split as in the loop below.
    TopTree->Nodes().Add({}, 0, groupKey(1), LoadResString(9000));
    BottomTree->Nodes().Add({}, 0, groupKey(2), LoadResString(9001));
    TopTree->Nodes().Add({}, 0, groupKey(3), LoadResString(9002));
    TopTree->Nodes().Add({}, 0, groupKey(4), LoadResString(9003));

    if (!types->Eof())
        types->MoveFirst();
    while (!types->Eof()) {
        const std::int32_t group = number(*types, "vgr-nummer");
        const std::int32_t type = number(*types, "vty-nummer");
        // A Null group reads as 0 and is passed over, since it has no root to hang under.
        if (group >= 1 && group <= 4) {
            SSTree& tree = group == 2 ? *BottomTree : *TopTree;
            const QString typeKey = TypeKey(type);
            // A type number met twice is kept once: the second node would have the same key, and
            // its vehicles are already in the tree.
            if (!tree.Nodes().Find(typeKey)) {
                tree.Nodes().Add(groupKey(group), sstree::tvwChild, typeKey, text(*types, "vty-naam"));
                const dao::Criteria criteria = dao::ParseCriteria(QStringLiteral("[vty-nummer] = %1").arg(type));
                // Each type searches the same snapshot from its start; as that is ordered by name,
                // the vehicles of a type appear by name.
                vehicles->FindFirst(criteria);
                while (!vehicles->NoMatch()) {
                    const std::int32_t vehicle = number(*vehicles, "voe-nummer");
                    tree.Nodes().Add(typeKey, sstree::tvwChild, VehicleKey(vehicle),
                                     text(*vehicles, "voe-naam") + QStringLiteral(" - [") +
                                         text(*vehicles, "voe-IDCode") + QLatin1Char(']'));
                    vehicles->FindNext(criteria);
                }
            }
        }
        types->MoveNext();
    }
    types->Close();
    vehicles->Close();
    for (SSTree* tree : {TopTree, BottomTree})
        for (int i = 1; i <= tree->Nodes().Count(); ++i)
            if (SSNode& node = tree->Nodes().Item(i); node.Children() > 0)
                node.Expanded(true);
    fitToTrees();
}

// Wide enough for the trees' longest texts, as far as the screen allows,
// and centred where it was.
void dlgVehicleSelect::fitToTrees() {
    // Tree width less viewport width is what frame and scroll bar take, so it is added to the
    // text. The larger need counts for both trees, as the columns share the width equally.
    int wanted = 0;
    for (SSTree* tree : {TopTree, BottomTree})
        wanted = std::max(wanted, tree->WidestText() + tree->width() - tree->view()->viewport()->width());
    const int extra = std::max(0, wanted - std::min(TopTree->width(), BottomTree->width()));
    if (extra == 0)
        return;
    // Both columns must grow: 50 pixels missing in a tree widen the dialog by 100. The limit is
    // nine tenths of the screen, 1728 of 1920 pixels.
    int width = this->width() + 2 * extra;
    if (const QScreen* screen = this->screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    // The screen limit may lie below the present width; the dialog is not made narrower for it.
    if (width <= this->width())
        return;
    // Taken before the resize, which would move the centre.
    const QPoint centre = geometry().center();
    resize(width, height());
    move(centre.x() - width / 2, y());
}

// Levels count from 1: group, type, vehicle. A tractor, level 3 under the first group, opens the
// right tree and OK waits for a semi-trailer there. A vehicle of another group is complete by
// itself, and a group or type is no choice.
void dlgVehicleSelect::TopTree_NodeClick(SSNode* node) {
    if (!node)
        return;
    if (node->Level() == 3 && node->Parent()->Parent()->Key() == groupKey(1)) {
        BottomTree->Enabled(true);
        const SSNode* trailer = BottomTree->SelectedItem();
        bntOk->setEnabled(trailer && trailer->Level() == 3);
    } else if (node->Level() == 3) {
        BottomTree->Enabled(false);
        bntOk->setEnabled(true);
    } else {
        BottomTree->Enabled(false);
        bntOk->setEnabled(false);
    }
}

void dlgVehicleSelect::BottomTree_NodeClick(SSNode* node) { bntOk->setEnabled(node && node->Level() == 3); }

void dlgVehicleSelect::bntOk_Click() {
    const SSNode* top = TopTree->SelectedItem();
    if (!top)
        return;
    Choice choice{VehicleNumber(*top), 0};
    QString tag = QString::number(choice.vehicle);
    if (BottomTree->Enabled()) {
        const SSNode* bottom = BottomTree->SelectedItem();
        if (!bottom)
            return;
        choice.semiTrailer = VehicleNumber(*bottom);
        // Tractor 12 with semi-trailer 34 packs to 120034. The product is taken in 64 bits, since
        // tractor 214749 would already pass the 32-bit limit.
        const std::int64_t packed = std::int64_t{choice.vehicle} * 10000 + choice.semiTrailer;
        const bool fits = choice.vehicle >= 1 && choice.semiTrailer >= 1 && choice.semiTrailer <= 9999 &&
                          packed <= std::numeric_limits<std::int32_t>::max();
        // Semi-trailer 12345 would spill into the tractor's digits, so with tractor 12 the Tag
        // reads 12,12345.
        tag = fits ? QString::number(packed)
                   : QStringLiteral("%1,%2").arg(choice.vehicle).arg(choice.semiTrailer);
    }
    chosen_ = choice;
    setProperty("Tag", tag);
    done(QDialog::Accepted);
}

void dlgVehicleSelect::btnCancel_Click() {
    chosen_ = {};
    setProperty("Tag", QStringLiteral("0"));
    done(QDialog::Rejected);
}

// Escape ends here too and so clears the answer as Cancel does. btnCancel_Click closes with done,
// which does not call reject again.
void dlgVehicleSelect::reject() { btnCancel_Click(); }

void dlgVehicleSelect::btnHelp_Click() {
    if (frmMain* main = frmMain::Instance())
        main->ContextHelp(1);
}
