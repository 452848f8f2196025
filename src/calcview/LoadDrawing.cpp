/*
 * Draws a placed load as one group and words the messages about library pictures that cannot be
 * used. DrawLoad takes the scaled picture or a grey block as the body, builds everything at the
 * drawing's origin, sizes the mark and the number by the body, and only then moves the finished
 * group to its place. It writes LoadHeight and ObjectNr back into the load. It shows no message
 * itself: it returns the error number, and telling the user is a separate call.
 */
#include "calcview/LoadDrawing.h"

#include "model/VehicleLoad.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/mdraw/Drawing.h"
#include "platform/strings/ResStrings.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

using rt::CLng;
using rt::CSng;

constexpr std::uint32_t kGreyTextColor = 0x80000011;
constexpr std::uint32_t kRed = 255;
constexpr int kPictureRefused = 8724;
constexpr int kPictureEmpty = 8725;
constexpr int kPictureRefusedWithCause = 8728;

std::int32_t width(const mdraw::Drawing& d) { return d.ObjectRight() - d.ObjectLeft(); }
std::int32_t height(const mdraw::Drawing& d) { return d.ObjectBottom() - d.ObjectTop(); }

// W and H are the body's size before scaling; it is drawn a * W wide and ratio * H high. A free
// block is made at full size and keeps both scales at 1.
struct Body {
    float a = 1;      // length scale
    float ratio = 1;  // height scale
    std::int32_t W = 0;
    std::int32_t H = 0;
};

Body freeBlock(mdraw::Drawing& d, const VehicleLoad& load) {
    Body b;
    b.W = load.LoadWidth;
    b.H = CLng(load.LoadHeight);
    d.AddObject(mdraw::kRectangle, 0, 0, b.W, b.H);
    d.FillColor(kGreyTextColor);
    d.ObjectBackStyle(1);
    d.FillStyle(0);
    d.ObjectName(QStringLiteral("Lading"));
    return b;
}

// The library picture scaled to the load; the number of the error that
// kept it off the page (nothing is left there), or 0.
std::int32_t picture(mdraw::Drawing& d, VehicleLoad& load, Body& b) {
    const QString file = QString::fromStdString(load.sImageFile);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return rt::kFileNotFound;
    try {
        d.LoadFile(file, mdraw::kFileInsertPicture);
    } catch (const rt::Error& e) {
        return e.number();
    }
    d.ObjectAction(mdraw::kActionAfterInsert);
    b.W = width(d);
    b.H = height(d);
    // Keeps the divisions below from a zero size. The inserted object is deleted because the
    // caller draws a block in its place.
    if (b.W < 1 || b.H < 1) {
        d.DeleteObject(d.CurrentObject());
        return mdraw::kErrBadFile;
    }
    d.ObjectName(QStringLiteral("Lading"));
    // A picture 1500 x 500 for a load 6000 wide gives a = 4. With LoadHeight 2500 the ratio is 5
    // and the picture is stretched; with LoadHeight 0 the ratio is 4 too and LoadHeight becomes
    // 2000, which the next drawing then finds set.
    b.a = CSng(static_cast<double>(load.LoadWidth) / b.W);
    if (load.LoadHeight > 0) {
        b.ratio = CSng(load.LoadHeight / b.H);
    } else {
        load.LoadHeight = static_cast<double>(b.a) * b.H;
        b.ratio = b.a;
    }
    // The picture need not be inserted at the origin: it is scaled from its own top left corner
    // and then moved back by that corner, so that it starts at 0, 0 as the free block does.
    const std::int32_t left = d.ObjectLeft();
    const std::int32_t top = d.ObjectTop();
    d.SetObjectBounds(left, top, left + CLng(static_cast<double>(b.a) * b.W),
                      top + CLng(static_cast<double>(b.ratio) * b.H), 0);
    d.MoveObject(-left, -top, mdraw::kMoveFlags);
    return 0;
}

}  // namespace

namespace LoadDrawing {

// Load 12 gives 112 and so "12". From 100 on the digits repeat: 100 gives 200 and so "00". The sum
// is made in 64 bits, so it cannot overflow.
QString LoadNumberDigits(std::int32_t index) {
    return QString::number(static_cast<qint64>(index) + 100).mid(1, 2);
}

std::int32_t DrawLoad(mdraw::Drawing& d, VehicleLoad& load, std::int32_t index) {
    mdraw::RedrawOff redrawOff(d);
    // The grouping further down takes in what is selected, so an earlier selection has to be
    // dropped first.
    if (d.Selected())
        d.Selected(false);

    Body b;
    const std::int32_t pictureError = load.ImageFileNr < 1 ? 0 : picture(d, load, b);
    if (load.ImageFileNr < 1 || pictureError != 0) {
        // Only a library load gets a substitute height here: one 2000 wide without a height
        // becomes a block of 2000 x 2000. A free load keeps the height it has.
        if (load.ImageFileNr >= 1 && load.LoadHeight <= 0)
            load.LoadHeight = load.LoadWidth;  // nothing to take proportions from
        b = freeBlock(d, load);
    }
    // Done while the body is the only part, so that the mark and the number are not mirrored with
    // it.
    if (load.Mirrored)
        d.ObjectAction(mdraw::kActionMirrorLeftRight);
    // Each object added below becomes the current one, so the body's number is kept to bring it
    // into the group at the end.
    const std::int32_t body = d.CurrentObject();
    d.Selected(false);
    const std::int32_t Ld = CLng(static_cast<double>(b.a) * b.W);
    const std::int32_t Hd = CLng(static_cast<double>(b.ratio) * b.H);

    // Centre-of-gravity mark: a circle with two black quarters.
    d.AddObject(mdraw::kEllipse, 0, 0, 499, 499);
    d.Selected(true);
    d.AddObject(mdraw::kPie, 250, 0, 499, 250);
    d.FillColor(0);
    d.Selected(true);
    d.AddObject(mdraw::kPie, 250, 250, 0, 499);
    d.FillColor(0);
    d.Selected(true);
    d.ObjectAction(mdraw::kActionMirrorTopBottom);
    d.CurrentObject(mdraw::kSelectionObject);
    d.ObjectAction(mdraw::kActionGroupSelection);
    d.Selected(true);
    {
        const std::int32_t w = width(d);
        const std::int32_t h = height(d);
        // k tells how many times the mark fits into the body in the tighter direction. Below 2 the
        // mark shrinks to half the body's shorter side: on a body of 6000 x 600 it becomes 300
        // wide.
        const float k = std::min(CSng(static_cast<double>(Ld) / w), CSng(static_cast<double>(Hd) / h));
        if (k < 2) {
            const double s = std::min(Ld, Hd) / 2.0;
            const std::int32_t left = d.ObjectLeft();
            const std::int32_t top = d.ObjectTop();
            d.SetObjectBounds(left, top, CLng(left + s), CLng(top + s), 0);
        }
        // Measured again, since the mark may have shrunk. Its centre goes to LoadMiddle across and
        // to half the body's height: 300 wide with LoadMiddle 3000 and Hd 600 means a move by 2850
        // and 150.
        const std::int32_t w2 = width(d);
        const std::int32_t h2 = height(d);
        d.MoveObject(CLng(load.LoadMiddle - w2 / 2.0), CLng((Hd - h2) / 2.0), mdraw::kMoveFlags);
    }

    // The load's number.
    d.AddObject(mdraw::kText, 50, 50, 450, 450);
    d.Text(QStringLiteral(" ") + QString::number(index));
    d.TextColor(kRed);
    d.TextOption(true);
    d.Selected(true);
    {
        const std::int32_t w = width(d);
        const std::int32_t h = height(d);
        const float k = std::min(CSng(static_cast<double>(Ld) / w), CSng(static_cast<double>(Hd) / h));
        // Same test as for the mark, but the number may take up to 1/1.25, or 80 percent, of the
        // shorter side: 240 on a side of 300.
        if (k < 1.25F) {
            const double s = std::min(Hd, Ld) / 1.25;
            const std::int32_t left = d.ObjectLeft();
            const std::int32_t top = d.ObjectTop();
            d.SetObjectBounds(left, top, CLng(left + s), CLng(top + s), 0);
        }
    }

    d.CurrentObject(body);
    d.Selected(true);
    d.CurrentObject(mdraw::kSelectionObject);
    d.ObjectAction(mdraw::kActionGroupSelection);
    const QString digits = LoadNumberDigits(index);
    d.ObjectAttribute(QStringLiteral("LoadNumber"), digits);
    d.ObjectName(QStringLiteral("Load - ") + digits);
    d.ObjectOptions(mdraw::kOptionsPickable);
    // Works as a placement only because the body was built at 0, 0: the move is then the position
    // itself.
    d.MoveObject(load.Xpos, load.Ypos, mdraw::kMoveFlags);
    load.ObjectNr = d.CurrentObject();
    d.Selected(true);
    return pictureError;
}

namespace {

// Message `id` naming the picture and the load, with the error's number;
// `causeId` with the cause when there is one.
void tellPicture(int id, int causeId, const QString& file, const QString& label, std::int32_t number,
                 const QString& cause) {
    // Both arg calls fill all markers in one go, so a "%1" in a file name is not taken for a
    // marker.
    const QString text = cause.isEmpty()
                             ? LoadResString(id).arg(QDir::toNativeSeparators(file), label)
                             : LoadResString(causeId).arg(QDir::toNativeSeparators(file), label, CauseText(cause));
    vb::MsgBox(text + QStringLiteral(" [") + QString::number(number) + QLatin1Char(']'),
               vb::vbExclamation | vb::vbOKOnly);
}

}  // namespace

// Takes off one full stop at most; an empty cause stays empty.
QString CauseText(const QString& cause) {
    return cause.endsWith(QLatin1Char('.')) ? cause.chopped(1) : cause;
}

void TellRefused(const QString& file, const QString& label, std::int32_t number, const QString& cause) {
    // Not "missing or unreadable": the file is sound, the user has only to
    // draw the load.
    if (number == kEmptyPicture)
        vb::MsgBox(LoadResString(kPictureEmpty).arg(QDir::toNativeSeparators(file), label),
                   vb::vbExclamation | vb::vbOKOnly);
    else
        tellPicture(kPictureRefused, kPictureRefusedWithCause, file, label, number, cause);
}

// The file alone decides: a second load with the same picture, or another message id for it, is
// not told and gives false.
bool TellPictureOnce(int id, int causeId, const QString& file, const QString& label, std::int32_t number,
                     const QString& cause) {
    // Not on every redraw or every press of a button.
    static QSet<QString> told;
    if (told.contains(file))
        return false;
    // Noted before the message opens, so that a redraw while it is on the screen does not tell it
    // again.
    told.insert(file);
    tellPicture(id, causeId, file, label, number, cause);
    return true;
}

}  // namespace LoadDrawing
