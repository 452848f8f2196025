/*
 * Keeps a tree of drawing objects and carries out the edits, file transfers and printing asked of
 * it. Much of the interface works through a current number, which the state's target functions
 * turn into object pointers. The tree owns the objects while an index maps numbers to them, so
 * both must change together. Edits that know their area record it before and after the change and
 * then call changedArea; the others call changed, which marks everything. The damage adds up until
 * TakeDamage fetches it. Files and the clipboard are parsed completely before the drawing is
 * touched.
 */
#include "platform/mdraw/Drawing.h"

#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Metafile.h"
#include "platform/mdraw/PictureFile.h"
#include "platform/mdraw/Renderer.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace mdraw {
namespace {

// Does not return, so callers use it as a guard and read on as if the condition held; the default
// branch in AddObject relies on that.
[[noreturn]] void invalidCall(const std::string& what) {
    throw rt::Error(rt::kInvalidCall, what);
}

// For messages only: the result is UTF-8 with native separators. Paths handed to the system go
// through QFile::encodeName instead.
std::string pathText(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// Parents come before their members, so numbering a tree gives a group a lower number than what it
// holds. The callback must not add or remove children, as the loop is walking that very list.
template <class F>
void forEachInTree(DrawObject& o, F&& f) {
    f(o);
    for (auto& child : o.children)
        forEachInTree(*child, f);
}

}  // namespace

// The whole state behind Drawing. These methods change the data but raise no events; the Drawing
// methods around them decide what to announce.
struct Drawing::State {
    std::int32_t pageWidth = 15000;
    std::int32_t pageHeight = 10000;
    // May be 0, in which case printing and the fitting of metafiles use the page size instead.
    std::int32_t drawingWidth = 15000;
    std::int32_t drawingHeight = 10000;
    std::int32_t pageOptions = 0;
    // Not in the index, so find() does not return it; methods that accept kDrawingObject handle
    // the root themselves.
    DrawObject root;
    // Points into objects owned by the tree. Moving a unique_ptr from one list to another leaves
    // the object where it is, so reordering and grouping keep these pointers valid; destroying an
    // object does not.
    std::unordered_map<std::int32_t, DrawObject*> index;
    // Only counts up and is not reset by clear(), so a number kept from before a Clear cannot come
    // to mean a new object.
    std::int32_t nextNumber = kFirstObjectNumber;
    // Either an object's number, from kFirstObjectNumber up, or one of the special values that
    // CurrentObject accepts.
    std::int32_t current = kNoObject;
    bool allChosen = false;  // Navigate 13: the selection stands for every object
    // Numbers rather than pointers, so a group deleted while open is noticed by a failed lookup.
    // The last entry is where new objects go.
    std::vector<std::int32_t> openGroups;
    bool redraw = true;
    bool repaintPending = false;
    // Collected even while redraw is off, so switching it on again needs just one notification.
    Damage damaged;
    Style defaultStyle;
    TextStyle defaultText;
    // Left, top, width, height in drawing units. Unless both width and height are positive,
    // PrintToDC takes the whole drawing.
    double printSource[4] = {0, 0, 0, 0};
    // Left, top, width, height on the device. One of width and height may be 0 and then follows
    // from the other.
    double printTarget[4] = {0, 0, 0, 0};
    std::int32_t printMode = 0;
    bool printOption = false;

    State() {
        root.type = kGroup;
        root.number = kDrawingObject;
        defaultText.fontSize = kDefaultFontSize;
    }

    // Null for unknown numbers and for the special values, since the index is filled only with
    // numbers from takeNumber.
    DrawObject* find(std::int32_t n) const {
        const auto it = index.find(n);
        return it == index.end() ? nullptr : it->second;
    }

    // Null when a special value is current, which is how callers tell one object from the
    // selection, the whole drawing or nothing.
    DrawObject* single() const { return current >= kFirstObjectNumber ? find(current) : nullptr; }

    // Groups deleted while open are dropped here, at their next use. With groups A and B opened in
    // that order and B deleted since, B is popped and A returned; with none left the object goes
    // to the top level.
    DrawObject* insertionParent() {
        while (!openGroups.empty()) {
            if (DrawObject* g = find(openGroups.back()))
                return g;
            openGroups.pop_back();
        }
        return &root;
    }

    // In painting order, back to front: the last entry is the front-most.
    std::vector<DrawObject*> topLevel() const {
        std::vector<DrawObject*> out;
        for (const auto& c : root.children)
            out.push_back(c.get());
        return out;
    }

    // The user's selection. Navigate 13 chooses every object for the walk,
    // the bounds and SaveFile mode 3 only, so a later cut never takes more
    // than the user sees selected.
    std::vector<DrawObject*> selection() const {
        // Looks at top-level objects only and keeps their order, so back() is the front-most
        // selected object; grouping depends on that.
        std::vector<DrawObject*> out;
        for (const auto& c : root.children)
            if (c->selected)
                out.push_back(c.get());
        return out;
    }

    // The objects an action or property acts on.
    std::vector<DrawObject*> targets() const {
        // A single object wins whether or not it is selected. With kNoObject or kDrawingObject
        // current the list is empty, and setters that loop over it change no object.
        if (DrawObject* o = single())
            return {o};
        if (current == kSelectionObject || current == kSelectionStyleObject)
            return selection();
        return {};
    }

    // Geometry acts on every object when the whole drawing is current.
    std::vector<DrawObject*> chosen() const { return allChosen ? topLevel() : selection(); }

    // After Navigate(kNavigateAll) this gives every top-level object while targets() still gives
    // just the selected ones. ObjectLeft and MoveObject then cover the whole drawing, but
    // DeleteObject does not.
    std::vector<DrawObject*> geometryTargets() const {
        if (current == kDrawingObject || (current == kSelectionObject && allChosen))
            return topLevel();
        return targets();
    }

    // The test comes before the increment, which would otherwise overflow a signed integer.
    // INT32_MAX itself is not handed out.
    std::int32_t takeNumber() {
        if (nextNumber == INT32_MAX)
            throw rt::Error(rt::kOverflow, "Es sind keine Nummern für Zeichnungsobjekte mehr frei.");
        return nextNumber++;
    }

    // Replaces whatever numbers the objects carried, so objects read from a file or the clipboard
    // cannot clash with those already here.
    void numberTree(DrawObject& o) {
        forEachInTree(o, [&](DrawObject& x) {
            x.number = takeNumber();
            index[x.number] = &x;
        });
    }

    // Must run while the objects still exist, as it reads their numbers.
    void unindexTree(DrawObject& o) {
        forEachInTree(o, [&](DrawObject& x) { index.erase(x.number); });
    }

    // Puts the object in front of its siblings and makes it current. Only the top object's parent
    // is set here, so members of a group must already point to their own parents. The parent is
    // invalidated because its bounds now include the newcomer.
    DrawObject* adopt(std::unique_ptr<DrawObject> o, DrawObject* parent) {
        numberTree(*o);
        o->parent = parent;
        // Taken before the move below, which leaves o empty.
        DrawObject* raw = o.get();
        parent->children.push_back(std::move(o));
        parent->invalidate();
        current = raw->number;
        allChosen = false;
        return raw;
    }

    // Destroys the object with all its members, so every pointer into that tree is dead
    // afterwards. The object must have a parent, which rules out the root, and must be in that
    // parent's list, since the search result goes to erase unchecked.
    void remove(DrawObject* o) {
        DrawObject* parent = o->parent;
        unindexTree(*o);
        auto& siblings = parent->children;
        siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                    [&](const auto& c) { return c.get() == o; }));
        parent->invalidate();
        // Looked up rather than compared with o, because the current object may have been a member
        // somewhere inside the removed tree.
        if (!find(current) && current >= kFirstObjectNumber)
            current = kNoObject;
    }

    // The file content of these objects with the page of this drawing.
    QByteArray picture(std::int32_t kind, const std::vector<DrawObject*>& objects) const {
        PictureContent header;
        header.kind = static_cast<std::uint16_t>(kind);
        header.pageWidth = pageWidth;
        header.pageHeight = pageHeight;
        header.drawingWidth = drawingWidth;
        header.drawingHeight = drawingHeight;
        header.pageOptions = pageOptions;
        header.drawingName = root.name;
        // A vector of plain pointers does not convert to one of const pointers, hence the copy.
        const std::vector<const DrawObject*> chosenObjects(objects.begin(), objects.end());
        return WritePicture(header, chosenObjects);
    }

    // The limit is checked after adding, so the 33rd separate area makes them collapse into one.
    static constexpr size_t kMaxDamagedAreas = 32;

    static double areaOf(const QRectF& r) { return r.width() * r.height(); }

    // Areas that overlap or touch so that one rectangle round them covers
    // no more than they do are painted as that rectangle; areas apart stay
    // apart.
    void addDamagedArea(QRectF area) {
        // Two squares of side 10 placed edge to edge make a 20 by 10 rectangle of area 200, equal
        // to their sum, and merge. With a gap of 10 between them the rectangle would cover 300, so
        // they stay two.
        std::vector<QRectF>& areas = damaged.areas;
        // A merged area has grown and may now fit one passed over before, so the search starts
        // again. It ends because each merge takes an entry out of the list.
        for (bool merged = true; merged;) {
            merged = false;
            for (auto it = areas.begin(); it != areas.end(); ++it) {
                const QRectF both = it->united(area);
                // The last term absorbs rounding: for a common area of 1e8 the sum may fall short
                // by 0.1.
                if (areaOf(both) <= areaOf(*it) + areaOf(area) + 1e-9 * areaOf(both)) {
                    area = both;
                    // Invalidates the iterator, so the loop must be left before it advances.
                    areas.erase(it);
                    merged = true;
                    break;
                }
            }
        }
        areas.push_back(area);
        // Many changes at once (a whole vehicle drawn anew): one area round
        // them all is cheaper to paint than its pieces.
        if (areas.size() > kMaxDamagedAreas) {
            // A null rectangle is neutral in united(), so the first area is taken over as it is.
            QRectF all;
            for (const QRectF& r : areas)
                all = all.united(r);
            areas.assign(1, all);
        }
    }

    // The objects' present bounds and line widths join the damage.
    void damage(const std::vector<DrawObject*>& objects) {
        // Call it before a change, to cover the place the objects leave, and after it, to cover
        // the place they take. Bounds leave out line widths, so the greatest width found in the
        // trees is kept beside the areas, even when everything is already marked.
        for (DrawObject* o : objects) {
            const Box& b = Bounds(*o);
            if (!b.empty && !damaged.all)
                addDamagedArea(b.rect());
            forEachInTree(*o, [&](DrawObject& x) {
                damaged.lineWidth = std::max(damaged.lineWidth, x.style.lineWidth);
            });
        }
    }

    // Page size, drawing name, defaults and print settings survive; LoadFile overwrites the page
    // fields and the name itself.
    void clear() {
        root.children.clear();
        root.invalidate();
        index.clear();
        openGroups.clear();
        current = kNoObject;
        allChosen = false;
    }
};

Drawing::Drawing() : d_(std::make_unique<State>()) {}
// Defined here because destroying the unique_ptr needs the complete State.
Drawing::~Drawing() = default;

// Notifies even while Redraw is off.
void Drawing::Refresh() {
    d_->repaintPending = false;
    DrawingChanged();
}

// The separate areas are dropped as the whole drawing covers them, and damage() adds no more while
// the flag is set. The line width is kept.
void Drawing::changed() {
    d_->damaged.all = true;
    d_->damaged.areas.clear();
    changedArea();
}

// For callers that have already recorded their damage. While redraw is off the notification is
// held back until Redraw(true).
void Drawing::changedArea() {
    if (d_->redraw)
        DrawingChanged();
    else
        d_->repaintPending = true;
}

// Hands over the damage and starts afresh, so a second call without a change in between returns an
// empty one.
Damage Drawing::TakeDamage() { return std::exchange(d_->damaged, Damage{}); }

void Drawing::Invalidate() { changed(); }

// Page and extent ---------------------------------------------------------

std::int32_t Drawing::PageWidth() const { return d_->pageWidth; }
std::int32_t Drawing::PageHeight() const { return d_->pageHeight; }
std::int32_t Drawing::DrawingWidth() const { return d_->drawingWidth; }
std::int32_t Drawing::DrawingHeight() const { return d_->drawingHeight; }
std::int32_t Drawing::PageOptions() const { return d_->pageOptions; }
void Drawing::PageOptions(std::int32_t value) { d_->pageOptions = value; }

// A refused value leaves the page as it was, and an unchanged one raises no event.
void Drawing::PageWidth(std::int32_t value) {
    if (value < 0)
        invalidCall("The page width cannot be negative.");
    if (value == d_->pageWidth)
        return;
    d_->pageWidth = value;
    PageChanged();
    changed();
}

void Drawing::PageHeight(std::int32_t value) {
    if (value < 0)
        invalidCall("The page height cannot be negative.");
    if (value == d_->pageHeight)
        return;
    d_->pageHeight = value;
    PageChanged();
    changed();
}

// Unlike the page size this announces nothing. Zero is allowed: with the height also 0, the next
// Clear announces a new page.
void Drawing::DrawingWidth(std::int32_t value) {
    if (value < 0)
        invalidCall("The drawing width cannot be negative.");
    d_->drawingWidth = value;
}

void Drawing::DrawingHeight(std::int32_t value) {
    if (value < 0)
        invalidCall("The drawing height cannot be negative.");
    d_->drawingHeight = value;
}

// A snapshot of the current number and the selected numbers, for comparing the state before an
// edit with that after it.
Drawing::SelectionMark Drawing::selectionMark() const { return {d_->current, SelectedObjects()}; }

// The mark must be taken before the edit. Clearing an empty drawing that has no current object
// leaves the mark equal, so no selection event is raised.
void Drawing::reportSelectionChange(const SelectionMark& before) {
    if (selectionMark() != before)
        Modified(kChangeSelection);
}

void Drawing::Clear() {
    const SelectionMark before = selectionMark();
    d_->clear();
    // Drawing width and height 0, Clear, then a page size: a new page, shown
    // unzoomed like a loaded one.
    if (d_->drawingWidth == 0 && d_->drawingHeight == 0)
        PageChanged();
    changed();
    reportSelectionChange(before);
}

bool Drawing::Redraw() const { return d_->redraw; }

// Switching on notifies every time, even if redraw was already on.
void Drawing::Redraw(bool on) {
    d_->redraw = on;
    if (on)
        Refresh();
}

// Creating objects --------------------------------------------------------

std::int32_t Drawing::AddObject(std::int32_t type, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                std::int32_t y2) {
    // Owned locally until adopt, so an unknown type throws without leaving anything in the
    // drawing. The new object becomes current, which lets AddPoints or a property setter follow
    // directly.
    auto o = std::make_unique<DrawObject>();
    o->type = type;
    o->style = d_->defaultStyle;
    const QPointF p1(x1, y1);
    const QPointF p2(x2, y2);
    switch (type) {
    case kLine:
    case kRectangle:
    case kRoundRectangle:
    case kEllipse:
    case kPolyline:
    case kClosedPolyline:
        o->points = {p1, p2};
        break;
    case kText:
        o->points = {p1, p2};
        o->text = d_->defaultText;
        break;
    case kArc:
    case kPie: {
        // A quarter from (x1, y1) to (x2, y2) about the centre (x1, y2).
        const double rx = std::abs(static_cast<double>(x2) - x1);
        // Converted to double before subtracting, since the difference of two 32-bit coordinates
        // can exceed their range.
        const double ry = std::abs(static_cast<double>(y2) - y1);
        const QPointF c(x1, y2);
        o->points = {c - QPointF(rx, ry), c + QPointF(rx, ry)};
        // The page's y axis points down, so a start with the smaller y lies above the centre, at
        // 90 degrees. From (100, 100) to (200, 300) the centre is (100, 300), the box runs from
        // (0, 100) to (200, 500), and the arc goes from 90 to 0 degrees.
        const double from = y1 <= y2 ? 90 : 270;
        const double to = x2 >= x1 ? 0 : 180;
        // Brings the difference into the half turn either side of zero, so the arc takes the short
        // way. From 90 to 0: 450 mod 360 is 90, less 180 gives -90, a clockwise quarter. From 270
        // to 0: 270 less 180 gives 90.
        double span = std::fmod(to - from + 540.0, 360.0) - 180.0;
        if (span == -180)
            span = 180;
        o->startAngle = from;
        o->spanAngle = span;
        break;
    }
    default:
        invalidCall("Unknown drawing object type " + std::to_string(type) + ".");
    }
    const std::int32_t n = d_->adopt(std::move(o), d_->insertionParent())->number;
    changed();
    return n;
}

void Drawing::AddPoints(std::int32_t /*kind*/, std::int32_t count, std::span<const std::int32_t> xy,
                        std::int32_t /*flags*/) {
    // Appends to the current polyline, after the two points AddObject gave it.
    DrawObject* o = d_->single();
    if (!o || (o->type != kPolyline && o->type != kClosedPolyline))
        invalidCall("Points can only be added to a polyline.");
    // The values are x and y in turn, so five of them hold two points and a count of 3 is refused.
    // The test precedes the loop, so no point is added when it fails. Surplus values are ignored.
    if (count < 0 || xy.size() / 2 < static_cast<std::size_t>(count))
        rt::raise(rt::kSubscriptOutOfRange);
    for (std::int32_t i = 0; i < count; ++i)
        o->points.emplace_back(xy[2 * static_cast<std::size_t>(i)], xy[2 * static_cast<std::size_t>(i) + 1]);
    o->invalidate();
    changed();
}

// The group becomes current but is not opened; until GroupOpen(true) new objects still go to the
// previous parent. Raises no event.
std::int32_t Drawing::NewGroup(std::int32_t /*flags*/) {
    auto o = std::make_unique<DrawObject>();
    o->type = kGroup;
    o->style = d_->defaultStyle;
    const std::int32_t n = d_->adopt(std::move(o), d_->insertionParent())->number;
    return n;
}

std::int32_t Drawing::InsertPicture(const QImage& picture) {
    if (picture.isNull())
        invalidCall("There is no picture to insert.");
    auto o = std::make_unique<DrawObject>();
    o->type = kPicture;
    o->style = d_->defaultStyle;
    o->image = picture;
    // One pixel becomes one drawing unit, with the corner at the origin: a 640 by 480 picture ends
    // at (640, 480). It is current afterwards, so SetObjectBounds can give it its real place.
    o->points = {QPointF(0, 0), QPointF(picture.width(), picture.height())};
    const std::int32_t n = d_->adopt(std::move(o), d_->insertionParent())->number;
    changed();
    return n;
}

// Identity, walking and selection -----------------------------------------

std::int32_t Drawing::CurrentObject() const { return d_->current; }

// Naming kSelectionObject here means the user's selection, since the flag for every object is
// dropped; only Navigate(kNavigateAll) sets it.
void Drawing::CurrentObject(std::int32_t number) {
    const bool special = number == kNoObject || number == kSelectionObject ||
                         number == kSelectionStyleObject || number == kDrawingObject;
    if (!special && !d_->find(number))
        invalidCall("Drawing object " + std::to_string(number) + " does not exist.");
    d_->current = number;
    d_->allChosen = false;
}

// True for a group anywhere in the list of open ones, not just for the one receiving new objects.
bool Drawing::GroupOpen() const {
    const DrawObject* o = d_->single();
    return o && o->isGroup() &&
           std::find(d_->openGroups.begin(), d_->openGroups.end(), o->number) != d_->openGroups.end();
}

void Drawing::GroupOpen(bool open) {
    const DrawObject* o = d_->single();
    if (!o || !o->isGroup())
        return;
    // Removed first in either case, so a group is not listed twice and opening it again makes it
    // the place for new objects.
    std::erase(d_->openGroups, o->number);
    if (open)
        d_->openGroups.push_back(o->number);
}

// Moves the current number without raising an event. A walk starts with kNavigateFirst and repeats
// kNavigateNext until the current number is kNoObject.
void Drawing::Navigate(std::int32_t target) {
    State& s = *d_;
    DrawObject* o = s.single();
    switch (target) {
    case kNavigateNext: {
        // Stays kNoObject behind the last sibling and also when no single object was current, so a
        // finished walk does not start over.
        std::int32_t next = kNoObject;
        if (o) {
            const auto& siblings = o->parent->children;
            const auto it = std::find_if(siblings.begin(), siblings.end(),
                                         [&](const auto& c) { return c.get() == o; });
            if (it != siblings.end() && it + 1 != siblings.end())
                next = (*(it + 1))->number;
        }
        s.current = next;
        s.allChosen = false;
        break;
    }
    case kNavigateParent:
        // A top-level object leads to kDrawingObject. From there no single object is current, and
        // going up again changes nothing.
        if (o) {
            s.current = o->parent == &s.root ? kDrawingObject : o->parent->number;
            s.allChosen = false;
        }
        break;
    case kNavigateDrawing:
        s.current = kDrawingObject;
        s.allChosen = false;
        break;
    case kNavigateAll:
        s.current = kSelectionObject;
        s.allChosen = true;
        break;
    case kNavigateFirst: {
        // An open group leads to its first member; a closed group or another object leads to the
        // first of its own siblings; without a single object it is the first of the drawing.
        // GroupOpen() reads the current number, so that must not change before this choice.
        const DrawObject* list = &s.root;
        if (o)
            list = (o->isGroup() && GroupOpen()) ? o : o->parent;
        s.current = list->children.empty() ? kNoObject : list->children.front()->number;
        s.allChosen = false;
        break;
    }
    default:
        invalidCall("Unknown navigation " + std::to_string(target) + ".");
    }
}

// The list holds one object or distinct top-level objects, so removing one cannot destroy another
// still to come. With nothing to delete the drawing is still marked changed, but no deletion is
// reported.
void Drawing::DeleteObject(std::int32_t number) {
    State& s = *d_;
    const SelectionMark before = selectionMark();
    std::vector<DrawObject*> doomed;
    if (number == kSelectionObject) {
        doomed = s.selection();
    } else if (number == kCurrentObjectArg) {
        doomed = s.targets();
    } else if (number >= kFirstObjectNumber) {
        DrawObject* o = s.find(number);
        if (!o)
            invalidCall("Drawing object " + std::to_string(number) + " does not exist.");
        doomed = {o};
    } else {
        invalidCall("Cannot delete object " + std::to_string(number) + ".");
    }
    for (DrawObject* o : doomed)
        s.remove(o);
    changed();
    if (!doomed.empty())
        Modified(kChangeDeleted);
    reportSelectionChange(before);
}

// Branches that break off the switch end in the repaint and kChangeOrder at the bottom; those that
// return early change nothing and report nothing.
void Drawing::ObjectAction(std::int32_t action) {
    State& s = *d_;
    switch (action) {
    case kActionGroupSelection: {
        const std::vector<DrawObject*> members = s.selection();
        if (members.empty())
            return;
        auto group = std::make_unique<DrawObject>();
        group->type = kGroup;
        group->style = s.defaultStyle;
        group->number = s.takeNumber();
        group->parent = &s.root;
        // Numbered and indexed by hand: adopt would number the whole tree and so give the members
        // new numbers, while here they keep theirs.
        s.index[group->number] = group.get();
        auto& top = s.root.children;
        // The group takes the place of its front-most member.
        std::size_t at = 0;
        // Positions are found before the loop below moves entries out and leaves null pointers
        // behind.
        for (std::size_t i = 0; i < top.size(); ++i)
            if (top[i].get() == members.back())
                at = i;
        std::vector<std::unique_ptr<DrawObject>> kept;
        std::size_t insertAt = 0;
        // insertAt counts the objects that stay and lie behind the front-most member. From A B C D
        // with B and D selected, A and C stay, insertAt is 2 and the result is A C (B D). With B
        // and C selected it is 1, giving A (B C) D.
        for (std::size_t i = 0; i < top.size(); ++i) {
            if (std::find(members.begin(), members.end(), top[i].get()) != members.end()) {
                // Selection is read from top-level objects, so a mark left on a member would show
                // up nowhere there. The new group starts unselected.
                top[i]->selected = false;
                top[i]->parent = group.get();
                group->children.push_back(std::move(top[i]));
            } else {
                if (i < at)
                    ++insertAt;
                kept.push_back(std::move(top[i]));
            }
        }
        // Read before the group is moved into the list.
        const std::int32_t n = group->number;
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(group));
        top = std::move(kept);
        s.root.invalidate();
        s.current = n;
        s.allChosen = false;
        break;
    }
    case kActionToBack:
    case kActionToFront: {
        const auto t = s.targets();
        std::vector<DrawObject*> parents;
        // Collects each parent once, so its list is rearranged once however many targets it holds.
        // Objects move among their siblings and do not leave their group.
        for (DrawObject* o : t)
            if (std::find(parents.begin(), parents.end(), o->parent) == parents.end())
                parents.push_back(o->parent);
        for (DrawObject* parent : parents) {
            const auto isTarget = [&](const std::unique_ptr<DrawObject>& c) {
                return std::find(t.begin(), t.end(), c.get()) != t.end();
            };
            auto& c = parent->children;
            // The list runs from back to front, and the stable partition keeps the order within
            // both parts. From A B C D with targets B and D, to back gives B D A C and to front
            // gives A C B D.
            if (action == kActionToBack)
                std::stable_partition(c.begin(), c.end(), isTarget);
            else
                std::stable_partition(c.begin(), c.end(), [&](const auto& x) { return !isTarget(x); });
        }
        break;
    }
    case kActionMirrorLeftRight:
    case kActionMirrorTopBottom: {
        const auto t = s.targets();
        // One box round all targets, measured before any is changed, so they mirror as a block and
        // swap sides. For a box from 10 to 30 the new x is 40 - x: 10 becomes 30 and 20 stays.
        Box box;
        for (DrawObject* o : t)
            box.add(Bounds(*o));
        if (box.empty)
            return;
        for (DrawObject* o : t) {
            if (action == kActionMirrorLeftRight)
                Transform(*o, -1, 1, box.left + box.right, 0, false);
            else
                Transform(*o, 1, -1, 0, box.top + box.bottom, false);
        }
        break;
    }
    default:
        // 10 after an insert and the other private values need nothing here.
        return;
    }
    changed();
    Modified(kChangeOrder);
}

// Answers for a single object; with the selection itself current it is false.
bool Drawing::Selected() const {
    if (const DrawObject* o = d_->single())
        return o->selected;
    return false;
}

void Drawing::Selected(bool selected) {
    // With the selection current only clearing has an effect; setting it to true changes no
    // object, though the notification still goes out.
    if (d_->current == kSelectionObject && !selected) {
        const std::vector<DrawObject*> chosen = d_->selection();
        // Once is enough here, as clearing the flag does not move the objects.
        d_->damage(chosen);
        for (DrawObject* o : chosen)
            o->selected = false;
    } else if (DrawObject* o = d_->single()) {
        // Only a top-level object shows selection marks.
        if (o->selected != selected)
            d_->damage({o});
        o->selected = selected;
    }
    changedArea();
}

// Properties --------------------------------------------------------------

QString Drawing::ObjectName() const {
    if (d_->current == kDrawingObject)
        return d_->root.name;
    const DrawObject* o = d_->single();
    return o ? o->name : QString();
}

// With the drawing current targets() is empty, so only the root is renamed. Through the selection
// each selected object gets the name, while reading it back gives an empty string.
void Drawing::ObjectName(const QString& name) {
    if (d_->current == kDrawingObject)
        d_->root.name = name;
    for (DrawObject* o : d_->targets())
        o->name = name;
}

// Keys match without regard to case. A missing attribute reads as empty, the same as one stored
// with an empty value.
QString Drawing::ObjectAttribute(const QString& key) const {
    const DrawObject* o = d_->current == kDrawingObject ? &d_->root : d_->single();
    if (!o)
        return QString();
    for (const auto& [k, v] : o->attributes)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return QString();
}

void Drawing::ObjectAttribute(const QString& key, const QString& value) {
    std::vector<DrawObject*> t = d_->targets();
    if (d_->current == kDrawingObject)
        t = {&d_->root};
    for (DrawObject* o : t) {
        auto it = std::find_if(o->attributes.begin(), o->attributes.end(), [&](const auto& a) {
            return a.first.compare(key, Qt::CaseInsensitive) == 0;
        });
        // Replacing keeps the key as first spelled: setting "REF" after "ref" changes the value of
        // "ref". An empty value is stored, not taken as a removal.
        if (it != o->attributes.end())
            it->second = value;
        else
            o->attributes.emplace_back(key, value);
    }
}

std::int32_t Drawing::ObjectOptions() const {
    const DrawObject* o = d_->single();
    return o ? o->options : 0;
}

// Set on the targets themselves, not on the members of a group, and without a repaint or an event.
void Drawing::ObjectOptions(std::int32_t options) {
    for (DrawObject* o : d_->targets())
        o->options = options;
}

bool Drawing::PartFlag() const {
    const DrawObject* o = d_->single();
    // Without a single object this is the value a new object starts with.
    return o ? o->partFlag : true;
}

void Drawing::PartFlag(bool flag) {
    for (DrawObject* o : d_->targets())
        o->partFlag = flag;
}

namespace {

// A style value of the current object; through the selection, the value the
// selected objects share (0 when they differ), or that of new objects.
template <class T>
T readStyle(const std::vector<DrawObject*>& targets, bool isSingle, const Style& defaults,
            T Style::*member) {
    // Without targets, as when nothing or the whole drawing is current, the defaults answer.
    if (targets.empty())
        return defaults.*member;
    // Widths 2, 2 and 5 give 0, which cannot be told from a shared value of 0. A group answers
    // with its own style, not with that of its members.
    const T first = targets.front()->style.*member;
    if (!isSingle)
        for (const DrawObject* o : targets)
            if (o->style.*member != first)
                return T{};
    return first;
}

}  // namespace

// The setter writes to each target and all its members; with kSelectionStyleObject current it also
// changes the default for new objects. The box stays the same, but damage runs on both sides of
// the change so that the wider of the old and new line counts: going from 10 to 2 or from 2 to 10,
// the recorded width is at least 10. The style event is raised for a selection, not for a single
// object.
#define MDRAW_STYLE(Name, Type, member)                                                              \
    Type Drawing::Name() const {                                                                     \
        return readStyle<Type>(d_->targets(), d_->single() != nullptr, d_->defaultStyle,             \
                               &Style::member);                                                      \
    }                                                                                                \
    void Drawing::Name(Type value) {                                                                 \
        if (d_->current == kSelectionStyleObject)                                                    \
            d_->defaultStyle.member = value;                                                         \
        const auto targets = d_->targets();                                                          \
        d_->damage(targets);                                                                         \
        for (DrawObject* o : targets)                                                                \
            forEachInTree(*o, [&](DrawObject& x) { x.style.member = value; });                       \
        d_->damage(targets);                                                                         \
        changedArea();                                                                               \
        if (!targets.empty() && !d_->single())                                                       \
            Modified(kChangeStyle);                                                                  \
    }

// Each use defines a getter and a setter, which must also be declared in Drawing.
MDRAW_STYLE(LineStyle, std::int32_t, lineStyle)
MDRAW_STYLE(LineWidth, std::int32_t, lineWidth)
MDRAW_STYLE(LineColor, std::uint32_t, lineColor)
MDRAW_STYLE(FillStyle, std::int32_t, fillStyle)
MDRAW_STYLE(FillColor, std::uint32_t, fillColor)
MDRAW_STYLE(ObjectBackStyle, std::int32_t, backStyle)
MDRAW_STYLE(ObjectBackColor, std::uint32_t, backColor)

#undef MDRAW_STYLE

namespace {

// Null stands for a single object that is not a text, and the getters then return a zero value.
// Unlike readStyle this does not compare the selected texts: without a single object the defaults
// answer.
const TextStyle* readText(const DrawObject* o, const TextStyle& defaults) {
    if (!o)
        return &defaults;
    return o->type == kText ? &o->text : nullptr;
}

}  // namespace

// The check is pasted in as the first statement, so a refused value changes neither the defaults
// nor any object. Texts inside groups are reached too. Each is invalidated between the two damage
// calls, because its box depends on these values and the second call has to measure it anew.
#define MDRAW_TEXT(Name, Type, member, check)                                                        \
    Type Drawing::Name() const {                                                                     \
        const TextStyle* t = readText(d_->single(), d_->defaultText);                               \
        return t ? t->member : Type{};                                                               \
    }                                                                                                \
    void Drawing::Name(Type value) {                                                                 \
        check;                                                                                       \
        if (d_->current == kSelectionStyleObject)                                                    \
            d_->defaultText.member = value;                                                          \
        const auto targets = d_->targets();                                                          \
        d_->damage(targets);                                                                         \
        for (DrawObject* o : targets)                                                                \
            forEachInTree(*o, [&](DrawObject& x) {                                                   \
                if (x.type == kText) {                                                               \
                    x.text.member = value;                                                           \
                    x.invalidate();                                                                  \
                }                                                                                    \
            });                                                                                      \
        d_->damage(targets);                                                                         \
        changedArea();                                                                               \
    }

// (void)0 stands for no check. The font size needs isfinite because NaN would pass both
// comparisons.
MDRAW_TEXT(TextColor, std::uint32_t, color, (void)0)
MDRAW_TEXT(FontSize, double, fontSize,
           if (!std::isfinite(value) || value < 0 || value > kMaxFontSize) invalidCall("Invalid font size."))
MDRAW_TEXT(TextAlignH, std::int32_t, alignH,
           if (value < 0 || value > 2) invalidCall("Invalid text alignment."))
MDRAW_TEXT(TextAlignV, std::int32_t, alignV,
           if (value < 0 || value > 2) invalidCall("Invalid text alignment."))
MDRAW_TEXT(TextOption, bool, fitToBox, (void)0)

#undef MDRAW_TEXT

QString Drawing::Text() const {
    const DrawObject* o = d_->single();
    return o && o->type == kText ? o->text.text : QString();
}

// Reaches the targets themselves only: a group as target leaves the texts inside it alone, unlike
// the text properties above.
void Drawing::Text(const QString& text) {
    const auto targets = d_->targets();
    d_->damage(targets);
    for (DrawObject* o : targets)
        if (o->type == kText) {
            o->text.text = text;
            // Must precede the second damage call, which would otherwise record the box of the old
            // text.
            o->invalidate();
        }
    d_->damage(targets);
    changedArea();
}

// Geometry ----------------------------------------------------------------

namespace {

// Returned by value, so the result holds while Transform changes the objects it was measured from.
// Without objects the box stays empty, and callers must test for that.
Box unionBounds(const std::vector<DrawObject*>& objects) {
    Box box;
    for (const DrawObject* o : objects)
        box.add(Bounds(*o));
    return box;
}

}  // namespace

// Measures the current object, the selection or the whole drawing. Zero also stands for nothing to
// measure, here and in the three methods below.
std::int32_t Drawing::ObjectLeft() const {
    const Box b = unionBounds(d_->geometryTargets());
    return b.empty ? 0 : rt::CLng(b.left);
}

std::int32_t Drawing::ObjectTop() const {
    const Box b = unionBounds(d_->geometryTargets());
    return b.empty ? 0 : rt::CLng(b.top);
}

std::int32_t Drawing::ObjectRight() const {
    const Box b = unionBounds(d_->geometryTargets());
    return b.empty ? 0 : rt::CLng(b.right);
}

std::int32_t Drawing::ObjectBottom() const {
    const Box b = unionBounds(d_->geometryTargets());
    return b.empty ? 0 : rt::CLng(b.bottom);
}

// With the drawing current this moves all objects, selected or not.
void Drawing::MoveObject(std::int32_t dx, std::int32_t dy, std::int32_t /*flags*/) {
    const auto targets = d_->geometryTargets();
    d_->damage(targets);
    for (DrawObject* o : targets)
        Transform(*o, 1, 1, dx, dy, false);
    d_->damage(targets);
    changedArea();
}

void Drawing::SetObjectBounds(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                              std::int32_t /*flags*/) {
    const auto t = d_->geometryTargets();
    // Objects are resized together: the box round all of them is mapped to the target, so their
    // relative places are kept.
    const Box b = unionBounds(t);
    if (b.empty)
        return;
    d_->damage(t);
    const QRectF target = normalized(QPointF(x1, y1), QPointF(x2, y2));
    const double w = b.right - b.left;
    const double h = b.bottom - b.top;
    // To bring 10 to 30 onto 100 to 140 the factor is 2 and the offset 100 - 2 * 10 = 80, so 10
    // becomes 100 and 30 becomes 140. An extent of zero takes the factor 1, which avoids the
    // division and leaves a plain shift.
    const double sx = w > 0 ? target.width() / w : 1.0;
    const double sy = h > 0 ? target.height() / h : 1.0;
    const double tx = target.left() - sx * b.left;
    const double ty = target.top() - sy * b.top;
    for (DrawObject* o : t) {
        // Text sizes follow the vertical factor here; moving and mirroring leave them as they are.
        Transform(*o, sx, sy, tx, ty, true);
        // A box without width or height cannot be scaled; its corners are
        // set instead, so a piece of zero width can be stretched.
        if (w == 0 || h == 0)
            forEachInTree(*o, [&](DrawObject& x) {
                // These types are defined by two opposite corners. A rectangle with both corners
                // at 50, set to 100 to 140, is first shifted to 100 and then gets 100 and 140.
                // Lines, polylines and arcs are just shifted in that direction.
                const bool corners = x.type == kRectangle || x.type == kRoundRectangle ||
                                     x.type == kEllipse || x.type == kPicture ||
                                     (x.type == kText && x.text.fitToBox);
                // Leaves the callback for this object only; the walk goes on with its members.
                if (!corners || x.points.size() != 2)
                    return;
                if (w == 0) {
                    x.points[0].setX(target.left());
                    x.points[1].setX(target.right());
                }
                if (h == 0) {
                    x.points[0].setY(target.top());
                    x.points[1].setY(target.bottom());
                }
                // The points were set directly after Transform, so the bounds must be measured
                // again for the second damage call.
                x.invalidate();
            });
    }
    d_->damage(t);
    changedArea();
}

// Files -------------------------------------------------------------------

namespace {

// A metafile has no size on our page: it is scaled to fill four fifths of
// the page in its tighter direction and centred.
void fitIntoPage(DrawObject& group, double pageWidth, double pageHeight) {
    // A copy, since Transform changes the group whose cached box Bounds refers to.
    const Box b = Bounds(group);
    if (b.empty || pageWidth <= 0 || pageHeight <= 0)
        return;
    const double w = b.right - b.left;
    const double h = b.bottom - b.top;
    // On a 15000 by 10000 page a 300 by 100 metafile could grow 40 times in width or 80 in height;
    // 40 is taken, giving 12000 by 4000. A flat one is scaled by its only extent, and a single
    // point keeps the factor 1.
    double scale = 1.0;
    if (w > 0 && h > 0)
        scale = std::min(0.8 * pageWidth / w, 0.8 * pageHeight / h);
    else if (w > 0)
        scale = 0.8 * pageWidth / w;
    else if (h > 0)
        scale = 0.8 * pageHeight / h;
    // Chosen so that the middle of the box, once scaled, falls on the middle of the page.
    const double tx = pageWidth / 2 - scale * (b.left + b.right) / 2;
    const double ty = pageHeight / 2 - scale * (b.top + b.bottom) / 2;
    Transform(group, scale, scale, tx, ty, false);
}

}  // namespace

// Everything that can fail in reading and parsing comes before the first change, so a bad file
// leaves the drawing as it was. What is known of the previous load is forgotten at once, even if
// this one fails.
void Drawing::LoadFile(const QString& path, std::int32_t mode, rt::Links links, int folder) {
    metafileLeftOut_ = {};
    lastReadCause_.clear();
    if (mode != kFileWholeDrawing && mode != kFileInsertPicture)
        invalidCall("Unknown file mode " + std::to_string(mode) + ".");
    // With a folder descriptor the file is looked up by its bare name in that folder.
    const std::string name = QFile::encodeName(folder == AT_FDCWD ? path : QFileInfo(path).fileName()).toStdString();
    // Zeroed because fstatat may fail for another reason than a missing file. The mode is then no
    // regular file, the size test is skipped, and the read below reports the cause.
    struct stat seen {};
    // A link the program does not follow is there, and refused below for
    // what it is.
    if (::fstatat(folder, name.c_str(), &seen, links == rt::Links::Refuse ? AT_SYMLINK_NOFOLLOW : 0) != 0 &&
        (errno == ENOENT || errno == ENOTDIR))
        throw rt::Error(rt::kFileNotFound, "Datei nicht gefunden: " + pathText(path));
    const auto tooLarge = [&] {
        return rt::Error(kErrBadFile, "Die Zeichnungsdatei " + pathText(path) + " ist zu groß.");
    };
    // Refused by its size before anything of it is read.
    if (S_ISREG(seen.st_mode) && seen.st_size > kMaxPictureFileSize)
        throw tooLarge();
    std::string bytes;
    bool more = false;
    if (const rt::FileFailure failure = rt::ReadFileStart(QFile::encodeName(path).toStdString(), links,
                                                          static_cast<std::size_t>(kMaxPictureFileSize), bytes, more,
                                                          folder)) {
        lastReadCause_ = rt::FailureCause(failure);
        throw rt::Error(kErrFileAccess,
                        "Die Zeichnungsdatei " + pathText(path) + " kann nicht gelesen werden: " + lastReadCause_);
    }
    // The size seen above need not hold: the file may have grown since, or be of a kind that has
    // no size.
    if (more)
        throw tooLarge();
    const QByteArray data = QByteArray::fromStdString(bytes);
    PictureContent content;
    // Decided by the content, not by the file's extension, and just for insertion; a whole drawing
    // has to be in the drawing format.
    const bool metafile = mode == kFileInsertPicture && LooksLikeMetafile(data);
    try {
        if (metafile)
            content.objects = ReadMetafile(data, &metafileLeftOut_);
        else
            content = ReadPicture(data);
    } catch (const rt::Error& e) {
        // Keeps the error number and puts the path in front, as the readers are given only the
        // bytes.
        throw rt::Error(e.number(), pathText(path) + ": " + e.description());
    }

    State& s = *d_;
    const SelectionMark before = selectionMark();
    if (mode == kFileWholeDrawing) {
        s.clear();
        s.pageWidth = content.pageWidth;
        s.pageHeight = content.pageHeight;
        s.drawingWidth = content.drawingWidth;
        s.drawingHeight = content.drawingHeight;
        s.pageOptions = content.pageOptions;
        s.root.name = content.drawingName;
        for (auto& o : content.objects) {
            o->selected = false;
            s.adopt(std::move(o), &s.root);
        }
        // Adopting made each object current in turn, so the last one has to be let go.
        s.current = kNoObject;
        PageChanged();
    } else {
        auto group = std::make_unique<DrawObject>();
        group->type = kGroup;
        group->style = s.defaultStyle;
        for (auto& o : content.objects) {
            // adopt sets the parent of the group alone, so the members are linked here. The group
            // is filled and fitted before it joins the drawing, and its tree is numbered in one
            // go.
            o->parent = group.get();
            o->selected = false;
            group->children.push_back(std::move(o));
        }
        // Pictures in the drawing format keep their coordinates; only a metafile is fitted.
        if (metafile)
            fitIntoPage(*group, s.drawingWidth > 0 ? s.drawingWidth : s.pageWidth,
                        s.drawingHeight > 0 ? s.drawingHeight : s.pageHeight);
        // The picture goes into the open group, if there is one, and is current afterwards.
        s.adopt(std::move(group), s.insertionParent());
    }
    changed();
    if (mode == kFileInsertPicture)
        Modified(kChangeInserted);
    else
        reportSelectionChange(before);
}

// After Navigate(kNavigateAll) the picture mode writes all objects, not just the selected ones.
// The insertion mode of LoadFile is not valid here.
QByteArray Drawing::FileData(std::int32_t mode) const {
    if (mode != kFileWholeDrawing && mode != kFileChosenAsPicture)
        invalidCall("Unknown file mode " + std::to_string(mode) + ".");
    const State& s = *d_;
    return s.picture(mode, mode == kFileWholeDrawing ? s.topLevel() : s.chosen());
}

void Drawing::SaveFile(const QString& path, std::int32_t mode, const rt::PrepareNewFile& prepare, int folder) const {
    // Built in full before the file is touched, so an unknown mode cannot harm an existing file.
    const QByteArray data = FileData(mode);

    if (const rt::FileFailure failure =
            rt::WriteWholeFile(QFile::encodeName(path).toStdString(),
                               std::string_view(data.constData(), static_cast<std::size_t>(data.size())),
                               rt::Links::Refuse, prepare, folder))
        throw rt::Error(kErrFileAccess, "Die Zeichnungsdatei " + pathText(path) +
                                            " kann nicht geschrieben werden: " + rt::FailureCause(failure));
}

// Printing ----------------------------------------------------------------

double Drawing::PrintSourceLeft() const { return d_->printSource[0]; }
// The print setters store what they are given. PrintToDC checks the values together, so they may
// be set in any order.
void Drawing::PrintSourceLeft(double v) { d_->printSource[0] = v; }
double Drawing::PrintSourceTop() const { return d_->printSource[1]; }
void Drawing::PrintSourceTop(double v) { d_->printSource[1] = v; }
double Drawing::PrintSourceWidth() const { return d_->printSource[2]; }
void Drawing::PrintSourceWidth(double v) { d_->printSource[2] = v; }
double Drawing::PrintSourceHeight() const { return d_->printSource[3]; }
void Drawing::PrintSourceHeight(double v) { d_->printSource[3] = v; }
double Drawing::PrintLeft() const { return d_->printTarget[0]; }
void Drawing::PrintLeft(double v) { d_->printTarget[0] = v; }
double Drawing::PrintTop() const { return d_->printTarget[1]; }
void Drawing::PrintTop(double v) { d_->printTarget[1] = v; }
double Drawing::PrintWidth() const { return d_->printTarget[2]; }
void Drawing::PrintWidth(double v) { d_->printTarget[2] = v; }
double Drawing::PrintHeight() const { return d_->printTarget[3]; }
void Drawing::PrintHeight(double v) { d_->printTarget[3] = v; }
std::int32_t Drawing::PrintMode() const { return d_->printMode; }
void Drawing::PrintMode(std::int32_t mode) { d_->printMode = mode; }
bool Drawing::PrintOption() const { return d_->printOption; }
void Drawing::PrintOption(bool option) { d_->printOption = option; }

void Drawing::PrintToDC(QPainter* dc) const {
    if (!dc || !dc->isActive())
        invalidCall("There is no device to print on.");
    const State& s = *d_;
    QRectF source(s.printSource[0], s.printSource[1], s.printSource[2], s.printSource[3]);
    // Written as a negation so that NaN also counts as no area. The left and top are then replaced
    // along with the size.
    if (!(source.width() > 0 && source.height() > 0)) {
        source = QRectF(0, 0, s.drawingWidth, s.drawingHeight);
        if (source.isEmpty())
            source = QRectF(0, 0, s.pageWidth, s.pageHeight);
    }
    if (source.isEmpty())
        invalidCall("The drawing has no extent to print.");
    double w = s.printTarget[2];
    double h = s.printTarget[3];
    // Both zero would leave nothing to derive a size from; a single zero is filled in below.
    if (!(std::isfinite(w) && std::isfinite(h)) || w < 0 || h < 0 || (w == 0 && h == 0))
        invalidCall("The print width and height are not valid.");
    // Keeps the proportions of the source: with 15000 by 10000 and a height of 200 the width
    // becomes 300.
    if (w == 0)
        w = h * source.width() / source.height();
    if (h == 0)
        h = w * source.height() / source.width();
    RenderOptions options;
    // Line widths are pixels at 96 dpi, so a 600 dpi printer draws them 6.25 times as many dots
    // wide.
    if (const QPaintDevice* device = dc->device())
        options.lineScale = device->logicalDpiX() / 96.0;
    Render(*dc, *this, source, QRectF(s.printTarget[0], s.printTarget[1], w, h), options);
}

// For the renderer, the widget and tests -----------------------------------

const DrawObject& Drawing::Root() const { return d_->root; }

// Searches from the front, so the object on top wins where several overlap. A hit inside a group
// gives the number of the top-level group, not of the member.
std::int32_t Drawing::ObjectAt(double x, double y, double tolerance) const {
    const QPointF p(x, y);
    const auto& top = d_->root.children;
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        if (HitTest(**it, p, tolerance))
            return (*it)->number;
    return kNoObject;
}

// Null for the drawing itself, which Root() gives. The pointer is good until the object is deleted
// or the drawing cleared or replaced.
const DrawObject* Drawing::Find(std::int32_t number) const { return d_->find(number); }

std::vector<std::int32_t> Drawing::SelectedObjects() const {
    std::vector<std::int32_t> out;
    for (const auto& c : d_->root.children)
        if (c->selected)
            out.push_back(c->number);
    return out;
}

// Numbers of unknown objects or of group members are ignored, and an empty list deselects
// everything. The current object stays, and no selection event is raised.
void Drawing::SelectOnly(std::span<const std::int32_t> numbers) {
    for (auto& c : d_->root.children)
        c->selected = std::find(numbers.begin(), numbers.end(), c->number) != numbers.end();
    changed();
}

// Independent of the current object, and takes fractions of a unit. Unknown numbers are skipped.
// List each object once, and no member along with its group, or the shift is applied twice.
void Drawing::MoveObjects(std::span<const std::int32_t> numbers, double dx, double dy) {
    std::vector<DrawObject*> moved;
    for (std::int32_t n : numbers)
        if (DrawObject* o = d_->find(n))
            moved.push_back(o);
    d_->damage(moved);
    for (DrawObject* o : moved)
        Transform(*o, 1, 1, dx, dy, false);
    d_->damage(moved);
    changedArea();
}

QByteArray Drawing::CopySelection() const {
    // Takes the selection itself, so Navigate(kNavigateAll) does not widen what is copied.
    return d_->picture(kFileChosenAsPicture, d_->selection());
}

std::vector<std::int32_t> Drawing::PasteObjects(const QByteArray& picture) {
    PictureContent content;
    try {
        // Parsed before the old selection is cleared, so unreadable data leaves it standing.
        content = ReadPicture(picture);
    } catch (const rt::Error& e) {
        throw rt::Error(e.number(), "Zwischenablage: " + e.description());
    }
    State& s = *d_;
    for (auto& c : s.root.children)
        c->selected = false;
    std::vector<std::int32_t> numbers;
    for (auto& o : content.objects) {
        o->selected = true;
        // Goes to the top level in front of the rest, whichever group is open, and keeps its
        // coordinates. The numbers returned are newly given ones, without those of group members;
        // the last object pasted is current.
        numbers.push_back(s.adopt(std::move(o), &s.root)->number);
    }
    changed();
    if (!numbers.empty())
        Modified(kChangePasted);
    return numbers;
}

}  // namespace mdraw
