/*
 * Checks the drawing file format from both sides: what Drawing saves must load again unchanged,
 * and damaged, oversized or cut data must be refused with kErrBadFile and change nothing. Tests
 * either go through SaveFile and LoadFile in a temporary folder or give bytes straight to
 * ReadPicture. Bad input is mostly made from a valid file by altering, cutting or extending it, so
 * that one defect is tested at a time. Comparing saved files byte for byte serves as the check
 * that a whole drawing is unchanged.
 */
#include "Corpus.h"
#include "CraftedPictures.h"
#include "FileSizeLimit.h"
#include "SampleDrawing.h"

#include "platform/mdraw/DrawObject.h"
#include "platform/mdraw/Drawing.h"
#include "platform/mdraw/PictureFile.h"
#include "runtime/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mdraw;
using test::declaredOnlyPng;
using test::picturesFile;
using test::withPicture;

namespace {

// A file that cannot be opened is reported as a failure and read as empty, and the calling test
// goes on.
QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Returns void because ASSERT_TRUE needs that. A failure there leaves only this function, not the
// test that called it.
void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Gives the refusal's text, or "accepted", so that a test can tell one reason for refusing from
// another, where the error number is the same for all of them.
std::string refusal(const QByteArray& data) {
    try {
        ReadPicture(data);
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), kErrBadFile);
        return e.description();
    }
    return "accepted";
}

// Gives each test a temporary folder of its own, which is removed with its files when the test
// ends.
class PictureFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Writes the crate picture into the folder first and then hands its path to BuildSample, which
    // fills d.
    QString sample(Drawing& d) {
        const QString crate = path("QP000001.QMV");
        test::WriteCratePicture(crate);
        test::BuildSample(d, crate);
        return crate;
    }
};

}  // namespace

TEST_F(PictureFile, WholeDrawingRoundTripKeepsEverything) {
    Drawing d;
    sample(d);
    d.CurrentObject(kDrawingObject);
    d.ObjectName("Main");
    d.SaveFile(path("QD000001.QMV"), kFileWholeDrawing);

    Drawing e;
    // This line must be gone after loading: a whole drawing replaces the content, and the count of
    // children below would be one too high otherwise.
    e.AddObject(kLine, 0, 0, 1, 1);
    e.LoadFile(path("QD000001.QMV"), kFileWholeDrawing);
    EXPECT_EQ(e.PageWidth(), 6000);
    EXPECT_EQ(e.PageHeight(), 4000);
    EXPECT_EQ(e.DrawingWidth(), 6000);
    ASSERT_EQ(e.Root().children.size(), d.Root().children.size());
    e.CurrentObject(kDrawingObject);
    EXPECT_EQ(e.ObjectName(), "Main");
    EXPECT_EQ(e.ObjectLeft(), d.ObjectLeft());
    EXPECT_EQ(e.ObjectBottom(), d.ObjectBottom());
    e.SaveFile(path("again.QMV"), kFileWholeDrawing);
    // Saving what was loaded has to give the same bytes, which also covers whatever the single
    // checks here do not look at.
    EXPECT_EQ(readAll(path("again.QMV")), readAll(path("QD000001.QMV")));

    // Names, attributes and texts come back.
    const DrawObject& trailer = *e.Root().children[1];
    EXPECT_EQ(trailer.name, "Trailer");
    // Attributes and texts are read from the current object, so each object is made current before
    // its value is checked.
    e.CurrentObject(trailer.number);
    EXPECT_EQ(e.ObjectAttribute("Vehicle"), "Rear");
    e.CurrentObject(e.Root().children[2]->number);
    EXPECT_EQ(e.Text(), "7,500 kg");
}

TEST_F(PictureFile, ChosenObjectsInsertAsOneGroupAtTheirPlace) {
    Drawing d;
    d.AddObject(kRectangle, 100, 200, 300, 400);
    const std::int32_t chosen = d.CurrentObject();
    d.Selected(true);
    d.AddObject(kEllipse, 1000, 1000, 2000, 2000);
    // Adding the ellipse made it current, so the rectangle is made current again. It is still the
    // only selected object.
    d.CurrentObject(chosen);
    d.SaveFile(path("one.QMV"), kFileChosenAsPicture);  // the selection only
    d.Navigate(kNavigateAll);
    d.SaveFile(path("all.QMV"), kFileChosenAsPicture);  // every object
    // Choosing all for the file does not widen what a cut takes.
    d.DeleteObject(kSelectionObject);
    ASSERT_EQ(d.Root().children.size(), 1u);
    EXPECT_EQ(d.Root().children[0]->type, kEllipse);

    Drawing e;
    e.NewGroup(0);
    const std::int32_t holder = e.CurrentObject();
    // With the group open, the loaded picture becomes its child instead of standing on the page
    // itself.
    e.GroupOpen(true);
    e.LoadFile(path("all.QMV"), kFileInsertPicture);
    const std::int32_t inserted = e.CurrentObject();
    EXPECT_NE(inserted, holder);
    // The bounds are those of both objects together, from 100,200 of the rectangle to 2000,2000 of
    // the ellipse: nothing is scaled or centred.
    EXPECT_EQ(e.ObjectLeft(), 100);
    EXPECT_EQ(e.ObjectTop(), 200);
    EXPECT_EQ(e.ObjectRight(), 2000);
    EXPECT_EQ(e.ObjectBottom(), 2000);
    EXPECT_EQ(e.Find(inserted)->children.size(), 2u);
    e.Navigate(kNavigateParent);
    EXPECT_EQ(e.CurrentObject(), holder);  // inserted into the open group

    e.LoadFile(path("one.QMV"), kFileInsertPicture);
    EXPECT_EQ(e.ObjectRight(), 300);
    EXPECT_EQ(e.Find(e.CurrentObject())->children.size(), 1u);
    // The rectangle was selected when it was saved, but the selection does not come back with it.
    EXPECT_FALSE(e.Find(e.CurrentObject())->children[0]->selected);
}

TEST_F(PictureFile, EmptyDrawingStillWritesAPicture) {
    Drawing d;
    d.Navigate(kNavigateAll);
    d.SaveFile(path("empty.QMV"), kFileChosenAsPicture);
    Drawing e;
    e.LoadFile(path("empty.QMV"), kFileInsertPicture);
    // The picture is inserted as a group without children, not refused.
    EXPECT_TRUE(e.Find(e.CurrentObject())->children.empty());
}

TEST_F(PictureFile, BadFilesAreRefusedAndChangeNothing) {
    Drawing good;
    sample(good);
    good.SaveFile(path("good.QMV"), kFileWholeDrawing);
    const QByteArray valid = readAll(path("good.QMV"));

    QByteArray wrongVersion = valid;
    wrongVersion[8] = 9;
    QByteArray trailing = valid + "x";
    QByteArray hugeCount = valid;
    // The object count follows the drawing name "" (4 bytes) at offset 32.
    hugeCount[36] = '\xFF';
    hugeCount[37] = '\xFF';
    hugeCount[38] = '\xFF';
    hugeCount[39] = '\x7F';
    QByteArray badType = valid;
    // The first object follows the four bytes of the count, 36 + 4 = 40, and starts with its type.
    badType[40] = 77;
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("this is not a drawing at all")},
        {"version", wrongVersion},
        {"trailing", trailing},
        {"count", hugeCount},
        {"type", badType},
        {"half", valid.left(valid.size() / 2)},
    };

    Drawing d;
    sample(d);
    // The state before the refusals, to be compared with the state after them.
    d.SaveFile(path("before.QMV"), kFileWholeDrawing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path("bad.QMV"), c.data);
        // Both modes get every bad file, since replacing the drawing and inserting into it must
        // each leave it alone on failure.
        for (std::int32_t mode : {kFileWholeDrawing, kFileInsertPicture}) {
            try {
                d.LoadFile(path("bad.QMV"), mode);
                ADD_FAILURE() << "accepted";
            } catch (const rt::Error& e) {
                EXPECT_EQ(e.number(), kErrBadFile);
                EXPECT_NE(e.description().find("bad.QMV"), std::string::npos);
            }
        }
    }
    d.SaveFile(path("after.QMV"), kFileWholeDrawing);
    // Equal bytes after all refused loads mean that none of them left a partial change behind.
    EXPECT_EQ(readAll(path("after.QMV")), readAll(path("before.QMV")));

    try {
        d.LoadFile(path("missing.QMV"), kFileWholeDrawing);
        ADD_FAILURE() << "accepted";
    } catch (const rt::Error& e) {
        // A missing file has its own error number, apart from that of a damaged one.
        EXPECT_EQ(e.number(), rt::kFileNotFound);
    }
}

TEST_F(PictureFile, PicturesAreLimitedInNumberAndPixelsBeforeTheyAreDecoded) {
    // 25 Mpx each, cheap at one bit a pixel: two fit into the 64 Mpx of a file.
    QImage big(5000, 5000, QImage::Format_Mono);
    big.fill(1);
    const QImage small(QSize(2, 2), QImage::Format_RGB32);
    // 2 x 25,000,000 pixels are below 8192 x 8192 = 67,108,864.
    EXPECT_EQ(refusal(picturesFile({big, big})), "accepted");
    const QByteArray declaredOnly = declaredOnlyPng(5000, 5000);
    // Alone, the declared 25 million pixels are within the limit, so the picture gets as far as
    // decoding and fails there. This is the message that must not appear in the next check.
    EXPECT_EQ(refusal(withPicture(picturesFile({small}), 0, declaredOnly)),
              "Die Zeichnungsdatei ist beschädigt oder keine Zeichnungsdatei (unlesbares Bild).");
    // A third goes beyond them, which must be seen from its header: decoding
    // it would fail with "unreadable picture".
    EXPECT_EQ(refusal(withPicture(picturesFile({big, big, small}), 2, declaredOnly)),
              "Die Zeichnungsdatei ist beschädigt oder keine Zeichnungsdatei (die Bilder haben zusammen mehr als 8192 x 8192 "
              "Bildpunkte).");

    const std::vector<QImage> many(kMaxPictures + 1, small);
    EXPECT_EQ(refusal(picturesFile(many)),
              "Die Zeichnungsdatei ist beschädigt oder keine Zeichnungsdatei (mehr als 1000 Bilder).");
    // Exactly the permitted number is read, with one object for each picture, so the limit is not
    // off by one.
    EXPECT_EQ(ReadPicture(picturesFile(std::vector<QImage>(kMaxPictures, small))).objects.size(), kMaxPictures);

    // Whatever reads it (a file, the clipboard) stops at the file size.
    QByteArray padded = picturesFile({small});
    padded.resize(kMaxPictureFileSize + 1);   // what follows is never looked at
    // Trailing bytes are a reason for refusal too, so only the text shows that the size was what
    // counted.
    EXPECT_EQ(refusal(padded), "Die Zeichnungsdatei ist beschädigt oder keine Zeichnungsdatei (größer als 64 MB).");
}

TEST_F(PictureFile, EveryTruncationIsRefused) {
    Drawing d;
    sample(d);
    d.SaveFile(path("good.QMV"), kFileWholeDrawing);
    const QByteArray valid = readAll(path("good.QMV"));
    // The complete file must be readable, or the refusals below would prove nothing about cutting
    // it.
    ASSERT_NO_THROW(ReadPicture(valid));
    for (qsizetype n = 0; n < valid.size(); ++n)
        EXPECT_THROW(ReadPicture(valid.left(n)), rt::Error) << n;
}

TEST_F(PictureFile, WriteFailureLeavesTheOldFile) {
    Drawing d;
    d.AddObject(kLine, 0, 0, 10, 10);
    d.SaveFile(path("keep.QMV"), kFileWholeDrawing);
    const QByteArray before = readAll(path("keep.QMV"));
    try {
        // A file cannot be a folder, whoever runs the test.
        d.SaveFile(path("keep.QMV/x.QMV"), kFileWholeDrawing);
        ADD_FAILURE() << "wrote below a file";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.number(), kErrFileAccess);
        // The system's cause in German.
        EXPECT_EQ(e.description(), "Die Zeichnungsdatei " + QDir::toNativeSeparators(path("keep.QMV/x.QMV")).toStdString() +
                                       " kann nicht geschrieben werden: Ist kein Verzeichnis");
    }
    EXPECT_EQ(readAll(path("keep.QMV")), before);

    // A disk that fills up midway: the old file stays, as the message says,
    // and nothing is left beside it.
    for (int i = 0; i < 2000; ++i)
        d.AddObject(kLine, i, 0, i + 10, 10);
    try {
        // The old file holds one line, and 2000 more cannot fit into 100 extra bytes, so the write
        // breaks off midway. The limit ends with the try block, before the files are examined.
        testsupport::ScopedFileSizeLimit limit(static_cast<std::uintmax_t>(before.size()) + 100);
        d.SaveFile(path("keep.QMV"), kFileWholeDrawing);
        ADD_FAILURE() << "wrote past the limit";
    } catch (const rt::Error& e) {
        EXPECT_TRUE(QString::fromStdString(e.description())
                        .endsWith(QString::fromUtf8(": Die Datei ist zu groß; die Datei bleibt unverändert")))
            << e.description();
    }
    EXPECT_EQ(readAll(path("keep.QMV")), before);
    // No half-written temporary file may stay in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.QMV")});
}

// The fuzzer's corpus: every file must be read or refused, never crash.
TEST(PictureFileCorpus, EveryFileIsReadOrRefused) {
    const auto files = testsupport::CorpusFiles(QStringLiteral(MDRAW_CORPUS_DIR));
    // Without files the loop would pass and check nothing.
    EXPECT_FALSE(files.empty());
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        try {
            ReadPicture(bytes);
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.number(), kErrBadFile);
        }
    }
}
