#pragma once

#include "platform/mdraw/Metafile.h"
#include "runtime/WholeFile.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class QImage;
class QPainter;

namespace mdraw {

struct DrawObject;

// Special values of CurrentObject. Drawn objects are numbered from 11 up.
inline constexpr std::int32_t kNoObject = 0;
inline constexpr std::int32_t kSelectionObject = 2;       // the selected objects together
inline constexpr std::int32_t kSelectionStyleObject = 3;  // their drawing style (and that of new objects)
inline constexpr std::int32_t kCurrentObjectArg = 4;      // DeleteObject(4): the current object
inline constexpr std::int32_t kDrawingObject = 5;         // the drawing itself
inline constexpr std::int32_t kFirstObjectNumber = 11;

// Object types of AddObject; groups and pictures are made by NewGroup,
// InsertPicture and LoadFile.
enum ObjectType : std::int32_t {
    kLine = 1,
    kRectangle = 2,
    kRoundRectangle = 3,
    kEllipse = 4,
    kArc = 5,
    kPie = 6,
    kPolyline = 8,
    kClosedPolyline = 9,
    kText = 10,
    kGroup = 20,
    kPicture = 21,
};

// Values of Navigate.
enum NavigateTarget : std::int32_t {
    kNavigateNext = 0,
    kNavigateParent = 4,
    kNavigateDrawing = 5,
    kNavigateAll = 13,
    kNavigateFirst = 14,
};

// Values of ObjectAction.
enum Action : std::int32_t {
    kActionGroupSelection = 0,
    kActionToBack = 2,
    kActionToFront = 3,
    kActionMirrorLeftRight = 6,
    kActionMirrorTopBottom = 7,
    kActionAfterInsert = 10,
};

// Modes of LoadFile and SaveFile.
enum FileMode : std::int32_t {
    kFileWholeDrawing = 0,
    kFileInsertPicture = 1,
    kFileChosenAsPicture = 3,
};

// Codes of the control's Change event. 1 and 5 are no modification.
inline constexpr std::int32_t kChangeSelection = 1;
inline constexpr std::int32_t kChangeDrawn = 2;     // an object drawn with a drawing tool
inline constexpr std::int32_t kChangeMoved = 3;     // objects dragged
inline constexpr std::int32_t kChangeResized = 4;   // an object resized by a handle
inline constexpr std::int32_t kChangeView = 5;      // zoom or scroll; callers ignore it
inline constexpr std::int32_t kChangeDeleted = 6;
inline constexpr std::int32_t kChangePasted = 7;
inline constexpr std::int32_t kChangeOrder = 8;     // to the front or back, grouped, mirrored
inline constexpr std::int32_t kChangeStyle = 9;     // style of the selection
inline constexpr std::int32_t kChangeInserted = 10; // LoadFile mode 1

// ObjectOptions of the objects the user picks and moves on a page: placed
// loads, free texts and a telescoping trailer's rear end.
inline constexpr std::int32_t kOptionsPickable = 7;
// Flags of every MoveObject and SetObjectBounds the program makes itself.
inline constexpr std::int32_t kMoveFlags = 0x3000;

// Errors raised by the drawing (rt::Error numbers).
inline constexpr std::int32_t kErrBadFile = 321;     // damaged or foreign drawing file
inline constexpr std::int32_t kErrFileAccess = 75;   // cannot read or write the file

// Font sizes are points; a point measures this many drawing units, as though
// a drawing unit were a twip, so texts keep their size relative to the page.
inline constexpr double kUnitsPerPoint = 20.0;
inline constexpr double kDefaultFontSize = 12.0;
inline constexpr double kMaxFontSize = 10000.0;

// What must be painted again: everything, or the areas of the page (drawing
// units) of the changed objects, which draw lines up to lineWidth screen
// pixels wide. The areas are kept apart: changes at both ends of a drawing
// must not repaint all that lies between them.
struct Damage {
    bool all = false;
    std::vector<QRectF> areas;
    std::int32_t lineWidth = 0;
};

// The object store of the vector drawing control, without any widget: object
// numbers, one current object, nested groups, names and attributes, style,
// bounds, moves and scaling, z-order, picture files and printing.
//
// Units are drawing units (mm), x to the right, y downwards. Every property
// and action acts on the current object; a property is read as Name() and
// written as Name(value), so calls read like the control they stand in for.
// Colours are RGB longs with red in the low byte; 0x800000nn are system
// colours. Failures throw rt::Error.
class Drawing {
public:
    Drawing();
    virtual ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // Page and extent.
    std::int32_t PageWidth() const;
    void PageWidth(std::int32_t value);
    std::int32_t PageHeight() const;
    void PageHeight(std::int32_t value);
    std::int32_t DrawingWidth() const;
    void DrawingWidth(std::int32_t value);
    std::int32_t DrawingHeight() const;
    void DrawingHeight(std::int32_t value);
    std::int32_t PageOptions() const;
    void PageOptions(std::int32_t value);
    // Removes every object; the page size stays. With drawing width and
    // height 0 it starts a new page (PageChanged).
    void Clear();
    // False batches changes; True repaints once.
    bool Redraw() const;
    void Redraw(bool on);
    // Repaints what changed since the last repaint.
    void Refresh();

    // Creating objects. Each new object goes into the innermost open group
    // and becomes current; the number is returned as well.
    std::int32_t AddObject(std::int32_t type, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2);
    // Appends count vertices (x, y pairs from xy) to the current polyline.
    void AddPoints(std::int32_t kind, std::int32_t count, std::span<const std::int32_t> xy,
                   std::int32_t flags = 0);
    std::int32_t NewGroup(std::int32_t flags = 0);
    // A bitmap at (0, 0), one drawing unit per pixel.
    std::int32_t InsertPicture(const QImage& picture);

    // Identity, walking and selection.
    std::int32_t CurrentObject() const;
    void CurrentObject(std::int32_t number);
    bool GroupOpen() const;
    void GroupOpen(bool open);
    void Navigate(std::int32_t target);
    // 2 the selection, 4 the current object, otherwise an object number;
    // groups go with their members.
    void DeleteObject(std::int32_t number);
    void ObjectAction(std::int32_t action);
    bool Selected() const;
    void Selected(bool selected);

    // Properties of the current object.
    QString ObjectName() const;
    void ObjectName(const QString& name);
    QString ObjectAttribute(const QString& key) const;
    void ObjectAttribute(const QString& key, const QString& value);
    std::int32_t ObjectOptions() const;
    void ObjectOptions(std::int32_t options);
    bool PartFlag() const;
    void PartFlag(bool flag);
    std::int32_t LineStyle() const;
    void LineStyle(std::int32_t style);
    std::int32_t LineWidth() const;
    void LineWidth(std::int32_t width);
    std::uint32_t LineColor() const;
    void LineColor(std::uint32_t color);
    std::int32_t FillStyle() const;
    void FillStyle(std::int32_t style);
    std::uint32_t FillColor() const;
    void FillColor(std::uint32_t color);
    std::int32_t ObjectBackStyle() const;
    void ObjectBackStyle(std::int32_t style);
    std::uint32_t ObjectBackColor() const;
    void ObjectBackColor(std::uint32_t color);
    QString Text() const;
    void Text(const QString& text);
    std::uint32_t TextColor() const;
    void TextColor(std::uint32_t color);
    double FontSize() const;
    void FontSize(double size);
    // 0 left, 1 centre, 2 right / 0 top, 1 centre, 2 bottom of the anchor.
    std::int32_t TextAlignH() const;
    void TextAlignH(std::int32_t align);
    std::int32_t TextAlignV() const;
    void TextAlignV(std::int32_t align);
    // True: the text is scaled into its box instead of the box following it.
    bool TextOption() const;
    void TextOption(bool fitToBox);

    // Bounding box of the current object (a text's follows its text at once).
    std::int32_t ObjectLeft() const;
    std::int32_t ObjectTop() const;
    std::int32_t ObjectRight() const;
    std::int32_t ObjectBottom() const;
    void MoveObject(std::int32_t dx, std::int32_t dy, std::int32_t flags = kMoveFlags);
    // Gives the current object this bounding box, scaling its content.
    void SetObjectBounds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                         std::int32_t flags = 0);

    // Picture files. LoadFile mode 0 replaces the drawing, page included;
    // mode 1 inserts the file as one group at its stored coordinates, or a
    // Windows metafile as one group fitted into the middle of the page.
    // SaveFile mode 0 writes the whole drawing, mode 3 the chosen objects
    // (all after Navigate 13, else the selection) as one insertable picture.
    // A bad file is refused with an error and changes nothing. A file the
    // program names itself is read and written only as a regular file, never
    // through a link; a file the user chose may be reached through one.
    // `prepare` runs on a file written anew before it takes its place. With
    // `folder` an open folder, the file is the last name of `path` in it
    // (rt::WriteWholeFile).
    void LoadFile(const QString& path, std::int32_t mode, rt::Links links = rt::Links::Refuse, int folder = AT_FDCWD);
    void SaveFile(const QString& path, std::int32_t mode, const rt::PrepareNewFile& prepare = {},
                  int folder = AT_FDCWD) const;
    // The bytes SaveFile writes in `mode`, for a writer that makes the file itself.
    QByteArray FileData(std::int32_t mode) const;
    // Why the last LoadFile could not read its file (what the name leads to,
    // the system's cause), in German; empty when it could, or when the file
    // is missing or its content is at fault.
    const std::string& LastReadCause() const { return lastReadCause_; }
    // What the last LoadFile left out of a metafile, also when it refused one.
    const MetafileLeftOut& LastMetafileLeftOut() const { return metafileLeftOut_; }

    // Printing. Source in drawing units (width or height 0: the whole
    // drawing extent); target in device pixels, a width or height of 0
    // following from the other and the source's proportions.
    double PrintSourceLeft() const;
    void PrintSourceLeft(double v);
    double PrintSourceTop() const;
    void PrintSourceTop(double v);
    double PrintSourceWidth() const;
    void PrintSourceWidth(double v);
    double PrintSourceHeight() const;
    void PrintSourceHeight(double v);
    double PrintLeft() const;
    void PrintLeft(double v);
    double PrintTop() const;
    void PrintTop(double v);
    double PrintWidth() const;
    void PrintWidth(double v);
    double PrintHeight() const;
    void PrintHeight(double v);
    std::int32_t PrintMode() const;
    void PrintMode(std::int32_t mode);
    bool PrintOption() const;
    void PrintOption(bool option);
    // Renders every object in drawing order into the painter's device.
    void PrintToDC(QPainter* dc) const;

    // Below: for the renderer, the widget and tests.
    const DrawObject& Root() const;
    // Topmost top-level object whose shape lies within tolerance of the
    // point, or kNoObject.
    std::int32_t ObjectAt(double x, double y, double tolerance) const;
    // The object with this number, or nullptr.
    const DrawObject* Find(std::int32_t number) const;
    // Top-level objects currently selected, back to front.
    std::vector<std::int32_t> SelectedObjects() const;
    // Selects exactly these top-level objects (none for an empty list).
    void SelectOnly(std::span<const std::int32_t> numbers);
    // Moves the given objects without touching the current object.
    void MoveObjects(std::span<const std::int32_t> numbers, double dx, double dy);
    // The selected objects as an insertable picture (clipboard content).
    QByteArray CopySelection() const;
    // Adds the objects of an insertable picture at their stored places and
    // makes them the selection; the last becomes current. Damaged data are
    // refused with an error and change nothing.
    std::vector<std::int32_t> PasteObjects(const QByteArray& picture);

protected:
    // Called when the drawing changed and painting is not batched; the
    // damage says where (TakeDamage).
    virtual void DrawingChanged() {}
    // The damage gathered since the last call, which clears it. Moves, text
    // and style changes and selection marks give the old and new bounds of
    // the objects concerned; anything else damages everything.
    Damage TakeDamage();
    // Everything must be painted again (a view or page change).
    void Invalidate();
    // Called after a modification that the control reports with a Change
    // code: deletion, reordering, a style change of the selection, an
    // insertion or a paste, and a selection emptied by Clear, LoadFile mode 0
    // or a deletion (see MDrawPro.h for the codes).
    virtual void Modified(std::int32_t /*code*/) {}
    // Called after LoadFile mode 0, a new page and whenever the page size
    // changes.
    virtual void PageChanged() {}

private:
    // Repaints now, or once when batching ends: everything, or what has been
    // marked damaged.
    void changed();
    void changedArea();
    // The current object and the selected objects, to tell after an
    // operation whether it changed the selection.
    using SelectionMark = std::pair<std::int32_t, std::vector<std::int32_t>>;
    SelectionMark selectionMark() const;
    void reportSelectionChange(const SelectionMark& before);

    struct State;
    std::unique_ptr<State> d_;
    MetafileLeftOut metafileLeftOut_;
    std::string lastReadCause_;
};

// Painting stays off while the object lives, and comes back on every way out.
class RedrawOff {
public:
    explicit RedrawOff(Drawing& d) : d_(d) { d_.Redraw(false); }
    ~RedrawOff() { d_.Redraw(true); }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    Drawing& d_;
};

}  // namespace mdraw
