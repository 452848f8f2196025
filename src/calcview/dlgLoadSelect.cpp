/*
 * Lets the user choose a load from a tree: load drawings at the top level, their stored loads
 * below them, and a free block at the end. Showing the dialog fills the tree and selects the first
 * node; a node click fills the fields, sets which of them can be edited and draws the preview. The
 * preview's error is kept, and OK refuses the choice while there is one. OK leaves the drawing
 * number in Tag and the measures in the fields, and Cancel leaves 0. LastNodeLevel and
 * DrawingKeepRatio carry the user's ratio choice past clicks on stored loads.
 */
#include "calcview/dlgLoadSelect.h"

#include "calcview/LoadDrawing.h"
#include "calcview/LoadPreview.h"
#include "platform/dao/Dao.h"
#include "platform/dialogs/Guarded.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/Twips.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/strings/ResStrings.h"
#include "platform/tree/SSTree.h"
#include "runtime/Error.h"
#include "shell/MdLanguage.h"
#include "shell/data/DataFiles.h"
#include "shell/data/MainDatabase.h"
#include "shell/ViewWindow.h"
#include "shell/frmMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// A stored load's tree tag is four numbers of ten digits in a row: width, weight, middle, height.
// Writing and reading both rely on this width; ten digits hold any 32-bit value from 0 up.
constexpr int kTagFieldWidth = 10;

fpLongInteger* numberField(QWidget* owner, const char* name, int labelId, std::int32_t max, double left,
                           double width) {
    auto* l = new QLabel(owner);
    l->setProperty("Tag", QString::number(labelId));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // The caption reaches 100 twips past the field on both sides, so it stays centred above it: a
    // field at 3540 of width 1035 gets a label at 3440 of width 1235.
    twips::Place(*l, left - 100, 3420, width + 200, 240);
    auto* f = new fpLongInteger(owner);
    f->setObjectName(QString::fromLatin1(name));
    f->setMaxValue(max);
    f->setValue(0);
    twips::Place(*f, left, 3660, width, 300);
    return f;
}

QCheckBox* checkBox(QWidget* owner, const char* name, int id, double left, double width) {
    auto* c = new QCheckBox(owner);
    c->setObjectName(QString::fromLatin1(name));
    c->setProperty("Tag", QString::number(id));
    twips::Place(*c, left, 4020, width, 435);
    return c;
}

QPushButton* button(QWidget* owner, const char* name, int id, double left, double width) {
    auto* b = new QPushButton(owner);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("Tag", QString::number(id));
    // Enter then goes to the default button even while Cancel or Help has the focus.
    b->setAutoDefault(false);
    twips::Place(*b, left, 4080, width, 375);
    return b;
}

// A stored value of a row; an empty one counts as 0.
qint64 number(dao::Recordset& rows, const char* column) {
    const QVariant v = rows.Fields(QString::fromLatin1(column)).Value();
    return v.isValid() ? v.toLongLong() : 0;
}

// Pads with zeros to the fixed width: 6000 becomes 0000006000.
QString tagPart(qint64 v) { return QStringLiteral("%1").arg(v, kTagFieldWidth, 10, QLatin1Char('0')); }

std::int32_t tagValue(const QString& tag, int part) {
    bool ok = false;
    // Part 2 starts at character 20. A missing part, text that is no number or a value beyond 32
    // bits gives 0.
    const qint64 v = tag.mid(part * kTagFieldWidth, kTagFieldWidth).toLongLong(&ok);
    return ok && v >= INT32_MIN && v <= INT32_MAX ? static_cast<std::int32_t>(v) : 0;
}

}  // namespace

dlgLoadSelect::dlgLoadSelect(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("dlgLoadSelect"));
    setModal(true);
    setFixedSize(twips::ToPixels(8190), twips::ToPixels(4500 + 120));

    LoadTree = new SSTree(this);
    LoadTree->setObjectName(QStringLiteral("LoadTree"));
    twips::Place(*LoadTree, 120, 60, 3255, 3915);
    MDPreview = new MDrawPro(this);
    MDPreview->setObjectName(QStringLiteral("MDPreview"));
    MDPreview->setFocusPolicy(Qt::NoFocus);
    twips::Place(*MDPreview, 3420, 60, 4680, 3240);
    LoadPreview::FitPage(*MDPreview);

    fpWidth = numberField(this, "fpWidth", 3504, 99999, 3540, 1035);
    fpHeight = numberField(this, "fpHeight", 3505, 8000, 4620, 975);
    fpWeight = numberField(this, "fpWeight", 3506, 999999, 5640, 1035);
    fpMiddle = numberField(this, "fpMiddle", 3507, 99999, 6720, 1335);

    chkPreview = checkBox(this, "chkPreview", 3501, 120, 1275);
    // Ticked before the signals are connected, so no handler runs while the tree is still empty.
    chkPreview->setChecked(true);
    chkMirror = checkBox(this, "chkMirror", 3502, 1440, 1275);
    chkRatio = checkBox(this, "chkRatio", 3503, 2760, 1695);
    chkRatio->setChecked(true);

    bntOk = button(this, "bntOk", 2000, 4560, 1155);
    bntOk->setDefault(true);
    btnCancel = button(this, "btnCancel", 2001, 5760, 1155);
    btnHelp = button(this, "btnHelp", 2002, 6960, 1215);

    connect(LoadTree, &SSTree::NodeClick, this, [this](SSNode* node) {
        Guarded([&] {
            if (node)
                LoadTree_NodeClick(*node);
        });
    });
    connect(chkPreview, &QCheckBox::toggled, this, [this] { chkPreview_Click(); });
    connect(chkMirror, &QCheckBox::toggled, this, [this] { chkMirror_Click(); });
    connect(chkRatio, &QCheckBox::toggled, this, [this] { chkRatio_Click(); });
    connect(bntOk, &QPushButton::clicked, this, [this] { bntOk_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, &dlgLoadSelect::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] {
        if (frmMain* main = frmMain::Instance())
            main->ContextHelp(2);
    });

    MdLanguage::ApplyLanguage(*this);
}

void dlgLoadSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Guarded([this] { Form_Activate(); });
}

void dlgLoadSelect::Form_Activate() {
    setWindowTitle(LoadResString(4005));
    FillLoadTree();
    LoadTree->setFocus();
    if (chkPreview->isChecked())
        MDPreview->setVisible(true);
    // FillLoadTree has just selected the first node, so the preview and the height field start
    // from that one.
    SSNode* node = selectedNode();
    ShowPreview(DrawingNumber(node));
    const bool free = node && DrawingNumber(node) == -1;
    if (chkRatio->isChecked())
        fpHeight->setEnabled(free);
    else
        fpHeight->setEnabled(node && node->Level() == 1);
    // A free block has no drawing whose proportions it could keep (the only
    // node of an empty library), as when its node is clicked.
    if (free) {
        // Unticking runs chkRatio_Click, which opens the height field for this top-level node.
        chkRatio->setChecked(false);
        chkRatio->setEnabled(false);
    }
    // The first node is at the top level, so a first click on a stored load saves the ratio
    // choice.
    LastNodeLevel = 1;
}

void dlgLoadSelect::FillLoadTree() {
    SSNodes& nodes = LoadTree->Nodes();
    nodes.Clear();
    try {
        auto drawings = mdMain::MainDatabase->OpenRecordset(QStringLiteral("LoadDrawings"), dao::dbOpenDynaset);
        auto loads = mdMain::MainDatabase->OpenRecordset(QStringLiteral("RealLoads"), dao::dbOpenDynaset);
        // With no stored loads at all the search is left out for each drawing.
        const bool anyLoads = !(loads->Bof() && loads->Eof());
        while (!drawings->Eof()) {
            // The drawing number is the node's key: children are attached by it and DrawingNumber
            // reads it back.
            const QString key = QString::number(number(*drawings, "ld-number"));
            nodes.Add(QString(), 0, key, drawings->Fields(QStringLiteral("ld-name")).Value().toString());
            if (anyLoads) {
                const QString criterion = QStringLiteral("[ld-number] = ") + key;
                loads->FindFirst(criterion);
                while (!loads->NoMatch()) {
                    const QString tag = tagPart(number(*loads, "rld-width")) + tagPart(number(*loads, "rld-weight")) +
                                        tagPart(number(*loads, "rld-middle")) + tagPart(number(*loads, "rld-height"));
                    // Stored loads get no key of their own; their drawing is found through the
                    // parent node.
                    nodes.Add(key, sstree::tvwChild, QString(),
                              loads->Fields(QStringLiteral("rld-name")).Value().toString(), tag);
                    loads->FindNext(criterion);
                }
            }
            drawings->MoveNext();
        }
        drawings->Close();
        loads->Close();
    } catch (const rt::Error& e) {
        // The library read so far stays; a free block can still be chosen.
        vb::ShowError(e);
    }
    // Added outside the try block, so the tree has at least this node and FirstNode below finds
    // one even when the database fails. Its key makes DrawingNumber return -1.
    SSNode& free = nodes.Add(QString(), 0, QStringLiteral("-1"), LoadResString(3500));
    free.Italic(true);
    LoadTree->SelectedItem(LoadTree->FirstNode());
    GroupName = LoadTree->FirstNode()->Text();
    LoadName.clear();
}

SSNode* dlgLoadSelect::selectedNode() const {
    const QList<SSNode*> selected = LoadTree->SelectedNodes();
    return selected.isEmpty() ? nullptr : selected.front();
}

// A stored load answers with its parent's number: one below key 12 gives 12. No node, or a key
// that is no number, gives 0; the free block gives -1.
std::int32_t dlgLoadSelect::DrawingNumber(const SSNode* node) {
    if (!node)
        return 0;
    const SSNode* owner = node->Level() == 1 ? node : node->Parent();
    bool ok = false;
    const std::int32_t n = owner->Key().toInt(&ok);
    return ok ? n : 0;
}

void dlgLoadSelect::LoadTree_NodeClick(SSNode& node) {
    const bool free = DrawingNumber(&node) == -1;
    if (node.Level() == 2) {
        // A stored load is taken as it is, so its values are shown but locked.
        for (fpLongInteger* f : {fpWidth, fpHeight, fpWeight, fpMiddle})
            f->setEnabled(false);
        const QString tag = node.Tag();
        fpWidth->setValue(tagValue(tag, 0));
        fpWeight->setValue(tagValue(tag, 1));
        fpMiddle->setValue(tagValue(tag, 2));
        fpHeight->setValue(tagValue(tag, 3));
        GroupName = node.Parent()->Text();
        LoadName = node.Text();
        // Saved only when coming from the top level. Between two stored loads the box shows what
        // the last one forced on it, not the user's choice.
        if (LastNodeLevel == 1)
            DrawingKeepRatio = chkRatio->isChecked();
        // A stored height of 0 means the picture's proportions apply, so 0 ticks the box and 2600
        // unticks it. The handler this may run leaves the height locked, as a stored load is
        // selected.
        chkRatio->setChecked(fpHeight->Value() == 0);
        chkRatio->setEnabled(false);
    } else {
        GroupName = node.Text();
        LoadName.clear();
        // Nothing is stored for a drawing or a free block, so the user starts from 0 and types the
        // values.
        for (fpLongInteger* f : {fpWidth, fpHeight, fpWeight, fpMiddle}) {
            f->setValue(0);
            f->setEnabled(true);
        }
        // Brings back the user's choice after a stored load, before the tests below decide on the
        // height field from it.
        if (LastNodeLevel == 2)
            chkRatio->setChecked(DrawingKeepRatio);
        if (chkRatio->isChecked()) {
            if (free) {
                fpHeight->setEnabled(true);
                // A free block needs a typed height, so the ratio cannot stay on.
                chkRatio->setChecked(false);
            } else {
                fpHeight->setEnabled(false);
            }
        } else {
            fpHeight->setEnabled(true);
        }
        chkRatio->setEnabled(!free);
    }
    // Needs the fields filled and chkRatio settled above, because it draws from the length and
    // height now shown.
    ShowPreview(DrawingNumber(&node));
    // The fields hold the centre of the unmirrored load; with the box still ticked from an earlier
    // node, 2500 of 6000 has to become 3500.
    if (chkMirror->isChecked())
        fpMiddle->setValue(fpWidth->Value() - fpMiddle->Value());
    // Set last, since the tests above need the level of the previous node.
    LastNodeLevel = node.Level();
}

void dlgLoadSelect::chkRatio_Click() {
    if (chkRatio->isChecked()) {
        fpHeight->setEnabled(false);
    } else {
        // Only a top-level node may get a typed height; a stored load keeps its own.
        const SSNode* node = selectedNode();
        if (node && node->Level() == 1)
            fpHeight->setEnabled(true);
    }
}

void dlgLoadSelect::chkMirror_Click() {
    // A free block has no picture to turn round, so its centre stays as typed.
    if (DrawingNumber(selectedNode()) == -1)
        return;
    MDPreview->ObjectAction(mdraw::kActionMirrorLeftRight);
    fpMiddle->setValue(fpWidth->Value() - fpMiddle->Value());
}

void dlgLoadSelect::chkPreview_Click() {
    if (chkPreview->isChecked()) {
        MDPreview->setVisible(true);
        ShowPreview(DrawingNumber(selectedNode()));
    } else {
        // Hides the control and nothing more: node clicks still read the picture, so previewError_
        // keeps matching the selected node.
        MDPreview->setVisible(false);
    }
}

void dlgLoadSelect::ShowPreview(std::int32_t n) {
    if (n < 0) {
        LoadPreview::Clear(*MDPreview);
        // Clears the error of an earlier node, which would otherwise make OK refuse the free
        // block.
        previewError_ = 0;
        previewCause_.clear();
        return;
    }
    const QString file = DataFiles::LoadPictureFile(mdMain::DataPath, n);
    // Held until the end of the method, as Show reads the picture through its descriptor.
    const DataFiles::DrawingsHandle drawings = DataFiles::DrawingsHandle::Open(mdMain::DataPath);
    if (!drawings.IsOpen()) {
        LoadPreview::Clear(*MDPreview);
        previewError_ = drawings.Refused(file, DataFiles::DrawingsHandle::Use::Read).number();
        // A missing folder has no further cause to tell; any other refusal passes its reason on.
        previewCause_ = drawings.Missing() ? QString() : drawings.Refusal();
        return;
    }
    previewError_ = LoadPreview::Show(*MDPreview, file, fpWidth->Value(), fpHeight->Value(), chkMirror->isChecked(),
                                      drawings.Fd());
    // The control's read cause goes with positive error numbers; other results leave it empty.
    previewCause_ = previewError_ > 0 ? QString::fromStdString(MDPreview->LastReadCause()) : QString();
}

void dlgLoadSelect::bntOk_Click() {
    // Checked before the numbers, because a drawing that cannot be shown is refused whatever the
    // fields hold.
    if (previewError_ != 0) {
        // As the calculation view says when it is to take the load: at
        // every press, since OK is refused each time.
        if (const std::int32_t n = DrawingNumber(selectedNode()); n > 0)
            LoadDrawing::TellRefused(DataFiles::LoadPictureFile(mdMain::DataPath, n),
                                     LoadName.isEmpty() ? GroupName : LoadName, previewError_, previewCause_);
        return;
    }
    const std::int32_t length = fpWidth->Value();
    if (length <= 0 || length > fpWidth->MaxValue()) {
        vb::MsgBox(LoadResString(8400), vb::vbCritical);
        fpWidth->SetFocus();
        return;
    }
    const SSNode* node = selectedNode();
    const bool free = DrawingNumber(node) == -1;
    // A height is required where the user can type one: a drawing without kept ratio, or a free
    // block. A stored load with height 0 passes and keeps its proportions.
    if (node && node->Level() == 1 && (!chkRatio->isChecked() || free) && fpHeight->Value() <= 0) {
        fpHeight->SetFocus();
        return;
    }
    const std::int32_t mass = fpWeight->Value();
    if (mass <= 0 || mass > fpWeight->MaxValue()) {
        fpWeight->SetFocus();
        return;
    }
    const std::int32_t centre = fpMiddle->Value();
    // Compared with the length checked above: for 6000 the centre may be 1 to 5999.
    if (centre <= 0 || centre >= length) {
        fpMiddle->SetFocus();
        return;
    }
    // A stored load gives its drawing's number too; LoadName tells it apart, being empty for a
    // drawing or a free block. A free block gives -1.
    setProperty("Tag", QString::number(DrawingNumber(node)));
    done(QDialog::Accepted);
}

void dlgLoadSelect::reject() {
    // Set before closing, so that the caller does not find the number of an earlier choice in Tag.
    setProperty("Tag", QStringLiteral("0"));
    QDialog::reject();
}
