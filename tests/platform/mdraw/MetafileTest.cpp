/*
 * Checks how Windows metafiles are turned into drawing objects, both directly through ReadMetafile
 * and through Drawing::LoadFile in insert mode. The input is assembled record by record with
 * WmfBuilder, so a test can make a sound file or one with a single defect. Refusals have to be an
 * rt::Error numbered kErrBadFile, and they must leave the drawing as it was. The later tests cover
 * the limits on objects and records, a corpus of files, and the counts of shapes that were left
 * out.
 */
#include "Corpus.h"
#include "WmfBuilder.h"

#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/Metafile.h"
#include "runtime/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mdraw;

namespace {

// A red-pen, blue-brush picture of 1000 x 500 logical units: a rectangle,
// an ellipse, a triangle, an open polyline and a line.
WmfBuilder sample() {
    WmfBuilder w;
    // Created objects take table slots in turn: the pen 0, the blue brush 1, the last brush 2, and
    // select() refers to these slots. The point records start with their count, so {3, 0, 0, 1000,
    // 0, 500, 500} is the triangle 0,0 - 1000,0 - 500,500.
    w.windowOrg(0, 0)
        .windowExt(1000, 500)
        .pen(0, 0x0000FF)
        .select(0)
        .brush(0, 0xFF0000)
        .select(1)
        .rectangle(100, 100, 500, 400)
        .ellipse(600, 100, 900, 400)
        .rec(0x0324, {3, 0, 0, 1000, 0, 500, 500})
        .rec(0x0325, {3, 0, 500, 500, 250, 1000, 500})
        .brush(1, 0)
        .select(2)
        .moveTo(0, 250)
        .lineTo(1000, 250)
        .eof();
    return w;
}

// Uses one file name for every call, so a new picture replaces the last; opening for writing
// truncates, and no tail of a longer one remains. The file is closed on return, so its content is
// complete before anyone loads it.
QString writeFile(const QTemporaryDir& dir, const QByteArray& data) {
    const QString path = dir.filePath(QStringLiteral("picture.wmf"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

}  // namespace

TEST(Metafile, InsertsTheShapesAsOneGroupFittedIntoThePage) {
    QTemporaryDir dir;
    Drawing d;  // 15000 x 10000
    d.LoadFile(writeFile(dir, sample().bytes()), kFileInsertPicture);

    const DrawObject* group = d.Find(d.CurrentObject());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->type, kGroup);
    // Must stop the test on a mismatch, because the children are indexed below.
    ASSERT_EQ(group->children.size(), 5u);
    std::vector<std::int32_t> types;
    for (const auto& c : group->children)
        types.push_back(c->type);
    // The children keep the order of the records. The polygon comes back as a closed polyline.
    EXPECT_EQ(types, (std::vector<std::int32_t>{kRectangle, kEllipse, kClosedPolyline, kPolyline, kLine}));
    const DrawObject& rect = *group->children[0];
    EXPECT_EQ(rect.style.lineColor, 0x0000FFu);
    EXPECT_EQ(rect.style.fillColor, 0xFF0000u);
    EXPECT_EQ(rect.style.fillStyle, 0);
    EXPECT_EQ(group->children[3]->style.fillStyle, 1);  // open shapes are not filled

    // 1000 x 500 scaled by 12 (four fifths of the page width) and centred.
    EXPECT_EQ(d.ObjectLeft(), 1500);
    EXPECT_EQ(d.ObjectRight(), 13500);
    EXPECT_EQ(d.ObjectTop(), 2000);
    EXPECT_EQ(d.ObjectBottom(), 8000);
    EXPECT_DOUBLE_EQ(rect.points[0].x(), 1500 + 100 * 12);
    EXPECT_DOUBLE_EQ(rect.points[1].y(), 2000 + 400 * 12);
}

TEST(Metafile, WindowOriginAndANegativeExtentArePlayed) {
    // y grows upwards in the window: the rectangle at the top of the window
    // comes out at the top of the picture.
    WmfBuilder w;
    // With this window a logical y lands at 500 - y: the first rectangle's 500 and 400 become 0
    // and 100, and the second one's 0 becomes 500. The x values stay as they are.
    w.windowOrg(0, 500).windowExt(1000, -500).rectangle(0, 500, 100, 400).rectangle(900, 100, 1000, 0).eof();
    const auto shapes = ReadMetafile(w.bytes(false));
    ASSERT_EQ(shapes.size(), 2u);
    const Box top = Bounds(*shapes[0]);
    const Box bottom = Bounds(*shapes[1]);
    EXPECT_DOUBLE_EQ(top.top, 0);
    EXPECT_DOUBLE_EQ(top.bottom, 100);
    EXPECT_DOUBLE_EQ(bottom.bottom, 500);
    EXPECT_DOUBLE_EQ(bottom.left, 900);
}

TEST(Metafile, DamagedFilesAreRefusedAndChangeNothing) {
    const QByteArray good = sample().bytes();
    // The name in each pair goes into the trace, so a failure tells which defect was accepted.
    std::vector<std::pair<std::string, QByteArray>> cases;
    // Every cut of a good file.
    for (qsizetype n = 0; n < good.size(); n += 3)
        cases.emplace_back("cut at " + std::to_string(n), good.left(n));
    // A reader that steps on by the record size would never get past a size of 0. The next two
    // claim more data than the file has, or carry fewer parameters than a rectangle needs.
    cases.emplace_back("record of size 0", WmfBuilder().raw(0, 0x041B).eof().bytes());
    cases.emplace_back("record past the end", WmfBuilder().raw(4000, 0x041B).bytes());
    cases.emplace_back("record too short", WmfBuilder().rec(0x041B, {1, 2}).eof().bytes());
    // Fifty points are claimed and two follow. Trusting the count would read beyond the record.
    cases.emplace_back("polygon count beyond record", WmfBuilder().rec(0x0324, {50, 0, 0, 1, 1}).eof().bytes());
    cases.emplace_back("negative point count", WmfBuilder().rec(0x0325, {-2, 0, 0}).eof().bytes());
    cases.emplace_back("unknown object", WmfBuilder().select(7).rectangle(0, 0, 5, 5).eof().bytes());
    // The pen is created in slot 0 and deleted again before it is selected, so the slot exists but
    // is empty.
    cases.emplace_back("deleted object", WmfBuilder().pen(0, 0).rec(0x01F0, {0}).select(0).eof().bytes());
    // The builder's argument declares one object, so the second pen finds no slot.
    cases.emplace_back("object table full", WmfBuilder(1).pen(0, 0).pen(0, 0).eof().bytes());
    cases.emplace_back("extent of zero", WmfBuilder().windowExt(0, 10).eof().bytes());
    cases.emplace_back("nothing to draw", WmfBuilder().eof().bytes());
    QByteArray wrongHeader = sample().bytes(false);
    // Without the leading extra header the file starts with the metafile header itself, whose size
    // field is at byte 2.
    wrongHeader[2] = 8;
    cases.emplace_back("header size", wrongHeader);

    QTemporaryDir dir;
    Drawing d;
    // This rectangle is both the content and the current object that have to survive all refusals.
    // A successful insert would add a group and make it current.
    const std::int32_t kept = d.AddObject(kRectangle, 0, 0, 10, 10);
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        try {
            d.LoadFile(writeFile(dir, data), kFileInsertPicture);
            ADD_FAILURE() << "accepted";
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.number(), kErrBadFile);
        }
        EXPECT_EQ(d.Root().children.size(), 1u);
    }
    EXPECT_EQ(d.CurrentObject(), kept);
}

TEST(Metafile, ANewObjectTakesTheLowestFreeSlot) {
    WmfBuilder w;
    w.pen(0, 0x0000FF).brush(0, 0xFF0000).pen(0, 0x00FF00);   // slots 0, 1, 2
    w.rec(0x01F0, {0}).rec(0x01F0, {2});                     // 0 and 2 free
    w.pen(0, 0x123456).pen(0, 0x654321);                     // into 0, then 2
    // If freed slots were not taken again, the two new pens would not be in slots 0 and 2, and
    // these selects would find no object.
    w.select(0).rectangle(0, 0, 10, 10).select(2).rectangle(0, 0, 20, 20).eof();
    const auto shapes = ReadMetafile(w.bytes());
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->style.lineColor, 0x123456u);
    EXPECT_EQ(shapes[1]->style.lineColor, 0x654321u);
}

// Returns the message of the refusal, or "accepted", so that one comparison covers both outcomes.
// Exceptions of other types pass through and fail the test.
std::string metafileRefusal(const QByteArray& data) {
    try {
        (void)ReadMetafile(data);
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), kErrBadFile);
        return e.description();
    }
    return "accepted";
}

TEST(Metafile, ObjectsAndRecordsAreBounded) {
    // A header may declare 65,535 objects; more than 4096 at once are refused.
    WmfBuilder many(65535);
    for (int i = 0; i < 4096; ++i)
        many.pen(0, 0);
    // Copied before the end record is written, so the two files differ by exactly one pen, the
    // 4097th. Both get a rectangle, because a file with nothing to draw is refused for that reason
    // alone.
    WmfBuilder tooMany = many;
    many.rectangle(0, 0, 5, 5).eof();
    tooMany.pen(0, 0).rectangle(0, 0, 5, 5).eof();
    EXPECT_EQ(metafileRefusal(many.bytes()), "accepted");
    EXPECT_EQ(metafileRefusal(tooMany.bytes()),
              "Die Metadatei ist beschädigt oder keine Windows-Metadatei (mehr als 4096 Objekte zugleich).");

    // Objects made and deleted over and over take no more than one slot.
    WmfBuilder churn(1);
    // With one declared slot, the second pen already depends on the first having been deleted.
    // 20,000 pens also pass the limit of 4096, which therefore counts objects alive at once and
    // not objects ever made.
    for (int i = 0; i < 20'000; ++i)
        churn.pen(0, static_cast<std::uint32_t>(i)).rec(0x01F0, {0});
    churn.pen(0, 0xABCDEF).select(0).rectangle(0, 0, 5, 5).eof();
    const auto shapes = ReadMetafile(churn.bytes());
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->style.lineColor, 0xABCDEFu);

    WmfBuilder records;
    // One rectangle and a million further records make 1,000,001, just over the limit.
    records.rectangle(0, 0, 5, 5);
    for (int i = 0; i < 1'000'000; ++i)
        records.rec(0x0102, {1});   // background mode: six bytes each
    EXPECT_EQ(metafileRefusal(WmfBuilder(records).eof().bytes()),
              "Die Metadatei ist beschädigt oder keine Windows-Metadatei (mehr als 1000000 Datensätze).");
}

TEST(Metafile, IsNoWholeDrawing) {
    QTemporaryDir dir;
    Drawing d;
    // The same bytes are accepted in insert mode by the first test, so it is the mode that causes
    // the refusal.
    EXPECT_THROW(d.LoadFile(writeFile(dir, sample().bytes()), kFileWholeDrawing), rt::Error);
}

// The fuzzer's corpus: every file must be read or refused, never crash.
TEST(Metafile, CorpusIsReadOrRefused) {
    const auto files = testsupport::CorpusFiles(QStringLiteral(MDRAW_WMF_CORPUS_DIR));
    // An empty list would let the loop pass without having read anything.
    ASSERT_FALSE(files.empty());
    for (const auto& [name, bytes] : files) {
        try {
            (void)ReadMetafile(bytes);
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.number(), kErrBadFile) << name.toStdString();
        }
    }
}

// Shapes that the drawing cannot take are counted by kind, also in a file
// that holds nothing else.
TEST(Metafile, CountsChordsAndOtherShapesItPassesOver) {
    // One input with the counts expected from it. noShapes also says that ReadMetafile must throw,
    // since nothing drawable is left.
    struct Case {
        QByteArray bytes;
        int chords;
        int otherShapes;
        bool noShapes;
    };
    // The second case is the chord of the first without its rectangle: it is counted but the file
    // is refused. The third has seven records of other kinds, and its ellipse is what makes the
    // file acceptable.
    const Case cases[] = {
        {WmfBuilder().rectangle(0, 0, 400, 300).rec(0x0830, {0, 400, 0, 0, 300, 400, 0, 0}).eof().bytes(), 1, 0, false},
        {WmfBuilder().rec(0x0830, {0, 400, 0, 0, 300, 400, 0, 0}).eof().bytes(), 1, 0, true},
        {WmfBuilder().rec(0x041F, {0, 0, 10, 10}).rec(0x0419, {0, 0, 10, 10}).rec(0x0548, {1, 0, 0, 10, 10})
             .rec(0x0228, {0, 0}).rec(0x0429, {1, 1, 0, 0}).rec(0x012A, {0}).rec(0x012B, {0}).ellipse(0, 0, 10, 10)
             .eof().bytes(),
         0, 7, false},
    };
    for (const Case& c : cases) {
        // Made anew for each case and checked after the catch, because the counts have to be
        // filled in even when the read throws.
        MetafileLeftOut left;
        try {
            (void)ReadMetafile(c.bytes, &left);
            EXPECT_FALSE(c.noShapes);
        } catch (const rt::Error& e) {
            EXPECT_TRUE(c.noShapes) << e.description();
        }
        EXPECT_EQ(left.chords, c.chords);
        EXPECT_EQ(left.otherShapes, c.otherShapes);
        EXPECT_EQ(left.noShapes, c.noShapes);
        EXPECT_EQ(left.texts + left.bitmaps, 0);
    }
}
