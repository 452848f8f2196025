/*
 * Prints to PDF files through the shared printer object and checks the results with command line
 * tools: pdfinfo for pages, pdftotext for text, pdffonts for fonts and pdftoppm for pixels. A
 * document begins with the first output and reaches the file at EndDoc, or is dropped by KillDoc.
 * The printer outlives each test, so the fixture sets the target and font before a test and puts
 * the device back after it. The failure tests make the writing itself fail and look at the
 * message, the folder and the next document.
 */
#include "FileSizeLimit.h"
#include "HangBound.h"
#include "PdfWords.h"

#include "platform/printer/Printer.h"
#include "runtime/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Gives the program's standard output. The exit code isn't looked at: a program that can't be
// started gives an empty string, and the checks on the text then fail.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(kHangBoundMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the number from pdfinfo's line "Pages: 2", after the six characters of the label; -1 when
// there is no such line, as for a missing file.
int pageCount(const QString& pdf) {
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Pages count from 1. The same number as first and last page limits the output to that page, and
// the final "-" sends it to standard output.
QString pageText(const QString& pdf, int page) {
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("out.pdf"));
        // The target stays in force after EndDoc, so a test may print several documents to the
        // same file.
        vb::Printer().PrintToFile(pdf);
        vb::Printer().Orientation(vb::PrinterObject::kPortrait);
        vb::Printer().FontName(QStringLiteral("Times New Roman"));
        vb::Printer().FontSize(10);
        vb::Printer().FontBold(false);
    }
    void TearDown() override {
        // Comes first: a QPrinter doesn't take a new resolution or page size while it is printing,
        // and a test that stopped early may have left a document begun.
        vb::Printer().KillDoc();
        vb::Printer().Device().setResolution(600);
        vb::Printer().Device().setPageSize(QPageSize(QPageSize::A4));
        vb::Printer().Device().setColorMode(QPrinter::Color);
    }
    QTemporaryDir dir;
    QString pdf;
};

TEST_F(PrinterTest, FinalNewPageLeavesNoBlankPage) {
    auto& p = vb::Printer();
    p.Print(QStringLiteral("first"));
    p.NewPage();
    EXPECT_EQ(p.Page(), 2);
    p.CurrentX(100);
    p.CurrentY(100);
    p.Print(QStringLiteral("second"));
    // A new page counts at once in Page(), but with nothing drawn on it the file ends after page
    // 2.
    p.NewPage();
    p.EndDoc();
    EXPECT_EQ(pageCount(pdf), 2);
    EXPECT_TRUE(pageText(pdf, 1).contains(QLatin1String("first")));
    EXPECT_TRUE(pageText(pdf, 2).contains(QLatin1String("second")));
    EXPECT_EQ(p.Page(), 1);
    EXPECT_FALSE(p.Printing());
}

TEST_F(PrinterTest, EndDocWithNothingDrawnWritesNothing) {
    vb::Printer().NewPage();
    vb::Printer().EndDoc();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrinterTest, KillDocRemovesTheDocumentBegun) {
    vb::Printer().Print(QStringLiteral("abandoned"));
    EXPECT_TRUE(vb::Printer().Printing());
    vb::Printer().KillDoc();
    EXPECT_FALSE(vb::Printer().Printing());
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrinterTest, PrintMovesThePositionLikeTheClassicPrinter) {
    auto& p = vb::Printer();
    p.FontSize(12);
    const float h = p.TextHeight(QStringLiteral("Ag"));
    EXPECT_GT(h, 0);
    // The height goes by lines, so a line break doubles it.
    EXPECT_FLOAT_EQ(p.TextHeight(QStringLiteral("a\nb")), 2 * h);
    p.CurrentX(300);
    p.CurrentY(400);
    // false keeps the position on the line, just behind the text. The next Print leaves it out and
    // so ends the line: x goes back to 0 and y down by one line height.
    p.Print(QStringLiteral("Page"), false);
    EXPECT_NEAR(p.CurrentX(), 300 + p.TextWidth(QStringLiteral("Page")), 0.01);
    EXPECT_DOUBLE_EQ(p.CurrentY(), 400);
    p.Print(QStringLiteral(" : 1"));
    EXPECT_DOUBLE_EQ(p.CurrentX(), 0);
    EXPECT_NEAR(p.CurrentY(), 400 + h, 0.01);
    // Line leaves the position at its end point.
    p.Line(10, 20, 500, 20);
    EXPECT_DOUBLE_EQ(p.CurrentX(), 500);
    EXPECT_DOUBLE_EQ(p.CurrentY(), 20);
    p.EndDoc();
    EXPECT_TRUE(pageText(pdf, 1).contains(QLatin1String("Page : 1")));
}

TEST_F(PrinterTest, PagePixelsFontsAndOrientation) {
    auto& p = vb::Printer();
    // A4 at 600 dpi less the unprintable margins.
    EXPECT_NEAR(p.ScaleWidth(), (210.0 - 12.0) / 25.4 * 600, 6);
    EXPECT_NEAR(p.ScaleHeight(), (297.0 - 12.0) / 25.4 * 600, 6);
    // 1440 twips an inch / 600 pixels = 2.4.
    EXPECT_FLOAT_EQ(p.TwipsPerPixelX(), 2.4f);
    // Times New Roman is measured with a metric-compatible face: 8 pt type
    // at 600 dpi is about 67 pixels high.
    p.FontSize(8);
    // The line height is about 1.15 times the type size: 66.7 * 1.15 = 76.7 pixels.
    EXPECT_NEAR(p.TextHeight(QStringLiteral("X")), 8.0 / 72 * 600 * 1.15, 4);
    const float regular = p.TextWidth(QStringLiteral("VOERTUIGSPECIFICATIE"));
    p.FontBold(true);
    EXPECT_GT(p.TextWidth(QStringLiteral("VOERTUIGSPECIFICATIE")), regular);
    p.Orientation(vb::PrinterObject::kLandscape);
    EXPECT_EQ(p.Orientation(), vb::PrinterObject::kLandscape);
    EXPECT_GT(p.ScaleWidth(), p.ScaleHeight());
    p.Print(QStringLiteral("wide"));
    // ASSERT, since the next line goes through the pointer.
    ASSERT_NE(p.hDC(), nullptr);
    EXPECT_TRUE(p.hDC()->isActive());
    p.EndDoc();
    // The file has to name the substitute font, so the test needs Liberation Serif installed.
    EXPECT_TRUE(run(QStringLiteral("pdffonts"), {pdf}).contains(QLatin1String("LiberationSerif")));
}

// A printer pixel is 1/600 inch on every printer: an A3 page keeps inside
// 16 bits at 2400 dpi, and text stands at the same place at every
// resolution.
TEST_F(PrinterTest, PagesAreTheSameAtEveryResolution) {
    auto& p = vb::Printer();
    // The 6 mm margin in PDF points, about 17. Positions on the printer count from the margin,
    // those in the PDF from the edge of the sheet.
    const double marginPoints = 6.0 / 25.4 * 72;
    for (const int dpi : {300, 600, 1200, 2400}) {
        SCOPED_TRACE(dpi);
        // Device pixels change with each pass, printer pixels don't. At 2400 dpi the 420 mm side
        // has 39685 device pixels, more than a signed 16-bit number holds, but its printable part
        // is about 9638 printer pixels.
        p.Device().setResolution(dpi);
        p.Device().setPageSize(QPageSize(QPageSize::A3));
        EXPECT_NEAR(p.ScaleWidth(), (297.0 - 12.0) / 25.4 * 600, 6);
        EXPECT_NEAR(p.ScaleHeight(), (420.0 - 12.0) / 25.4 * 600, 6);
        EXPECT_FLOAT_EQ(p.TwipsPerPixelY(), 2.4f);
        p.FontSize(8);
        EXPECT_NEAR(p.TextHeight(QStringLiteral("X")), 8.0 / 72 * 600 * 1.15, 4);
        const QString last = QStringLiteral("bottom");
        const double width = p.TextWidth(last);
        // 600 printer pixels are one inch, 72 points, at each of the resolutions.
        p.CurrentX(600);
        p.CurrentY(600);
        p.Print(QStringLiteral("inch"));
        // Puts the word flush into the bottom right corner of the printable area, so its right and
        // lower edges must fall on the margins. Its size is measured with the font set above.
        p.CurrentX(p.ScaleWidth() - width);
        p.CurrentY(p.ScaleHeight() - p.TextHeight(last));
        p.Print(last);
        p.EndDoc();
        const auto words = testsupport::PdfWords(pdf, 1);
        const testsupport::PdfWord inch = testsupport::FindWord(words, QStringLiteral("inch"));
        EXPECT_NEAR(inch.xMin, marginPoints + 72, 0.5);
        EXPECT_NEAR(inch.yMin, marginPoints + 72, 0.5);
        const testsupport::PdfWord bottom = testsupport::FindWord(words, last);
        EXPECT_NEAR(bottom.xMax, (297.0 - 6.0) / 25.4 * 72, 0.5);
        EXPECT_NEAR(bottom.yMax, (420.0 - 6.0) / 25.4 * 72, 1.5);
    }
}

// The colour mode chosen in the print dialog holds for a PDF file: in grey
// scale no pixel of text, line, filled shape or picture is coloured.
TEST_F(PrinterTest, TheColourModeHoldsForAPdfFile) {
    // Renders the page at 40 dpi and counts pixels whose colour channels differ by more than 2;
    // smaller differences pass as grey. pdftoppm adds ".png" to the base name.
    const auto colouredPixels = [&] {
        const QString base = dir.filePath(QStringLiteral("page"));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, base});
        const QImage page(base + QStringLiteral(".png"));
        EXPECT_FALSE(page.isNull());
        int coloured = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                coloured += std::max({std::abs(c.red() - c.green()), std::abs(c.green() - c.blue()),
                                      std::abs(c.red() - c.blue())}) > 2;
            }
        return coloured;
    };
    for (const QPrinter::ColorMode mode : {QPrinter::Color, QPrinter::GrayScale}) {
        SCOPED_TRACE(mode);
        auto& p = vb::Printer();
        p.Device().setColorMode(mode);
        p.FontSize(40);
        // Red is the low byte here, unlike in QColor(0, 0, 255) below, which is blue.
        p.ForeColor(0x0000ff);  // red
        p.Print(QStringLiteral("Rot"));
        p.ForeColor(0x00ff00);  // green
        p.DrawWidth(40);
        p.Line(100, 1000, 3000, 1000);
        // Draws straight with the document's own QPainter, so that shapes and pictures made
        // outside the printer's methods are covered too.
        QPainter* painter = p.hDC();
        painter->fillRect(QRectF(100, 1200, 1500, 800), QColor(0, 0, 255));
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(QColor(255, 160, 0));
        painter->drawImage(QRectF(2000, 1200, 1000, 1000), picture);
        // The printer is shared and TearDown doesn't reset the line width.
        p.DrawWidth(1);
        p.EndDoc();
        // In colour the blue rectangle alone makes about 100 x 53 pixels at 40 dpi, far over the
        // 1000 asked for.
        EXPECT_EQ(pageText(pdf, 1).trimmed(), "Rot");
        if (mode == QPrinter::Color)
            EXPECT_GT(colouredPixels(), 1000);
        else
            EXPECT_EQ(colouredPixels(), 0);
        // The next document is printed in the same mode.
        EXPECT_EQ(p.Device().colorMode(), mode);
    }
}

// A PDF file that cannot be written: the document fails with message 9410,
// the file and the system's cause in German; nothing stays at the target or
// beside it, and the printer prints the next document.
struct FailedFile {
    // Becomes the last part of the test's name, so only letters, digits and underscores will do.
    const char* name;
    // A function, because the temporary folder exists only once the test runs. The lambdas below
    // capture nothing and so convert to this pointer.
    QString (*target)(const QTemporaryDir& dir);
    const char* cause;   // %F: the target's folder
    std::uintmax_t sizeLimit;  // a file-size limit while printing, 0 none
};

class PrinterFailure : public PrinterTest, public ::testing::WithParamInterface<FailedFile> {};

TEST_P(PrinterFailure, IsReportedLeavesNothingAndTheNextDocumentPrints) {
    const FailedFile& c = GetParam();
    const QString target = c.target(dir);
    auto& p = vb::Printer();
    p.PrintToFile(target);
    // Enough pages that the file outgrows the limit midway.
    for (int page = 1; page <= 40; ++page) {
        p.CurrentX(100);
        p.CurrentY(100);
        p.Print(QStringLiteral("Seite %1 mit einem Text, der Platz braucht").arg(page));
        p.NewPage();
    }
    std::string message;
    {
        // The limit holds for EndDoc alone and ends with the block, before the next document is
        // written. If EndDoc didn't throw, message would stay empty and the comparison below fail.
        testsupport::ScopedFileSizeLimit limit(c.sizeLimit);
        try {
            p.EndDoc();
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.number(), vb::PrinterObject::kPrinterError);
            message = e.description();
        }
    }
    // %F is filled in first; arg() with two values then replaces %1 and %2 in one pass, so a
    // percent sign in the path isn't taken for a place mark.
    EXPECT_EQ(message, QStringLiteral("Der Ausdruck kann nicht in die Datei „%1“ geschrieben werden: %2")
                           .arg(QDir::toNativeSeparators(target),
                                QString::fromUtf8(c.cause).replace(QStringLiteral("%F"), QFileInfo(target).path()))
                           .toStdString());
    EXPECT_FALSE(p.Printing());
    // /dev/full lies outside the temporary folder and is there all the time, so the checks for
    // leftovers skip it. For the missing folder the listing is empty as well.
    if (target.startsWith(dir.path())) {
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_TRUE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).isEmpty());
    }

    p.PrintToFile(pdf);
    p.Print(QStringLiteral("next"));
    p.EndDoc();
    // One page, so none of the 40 failed ones were carried over.
    EXPECT_EQ(pageCount(pdf), 1);
    EXPECT_TRUE(pageText(pdf, 1).contains(QLatin1String("next")));
}

// One case fails when the file is created, as its folder is missing, and two while it is written:
// at 8192 bytes, and on /dev/full, the Linux device that answers each write with "no space left".
INSTANTIATE_TEST_SUITE_P(
    Targets, PrinterFailure,
    ::testing::Values(
        FailedFile{"MissingFolder", [](const QTemporaryDir& d) { return d.filePath(QStringLiteral("missing/out.pdf")); },
                   "Im Ordner „%F“ kann keine neue Datei angelegt werden: Datei oder Verzeichnis nicht gefunden", 0},
        FailedFile{"FileSizeLimit", [](const QTemporaryDir& d) { return d.filePath(QStringLiteral("out.pdf")); },
                   "Die Datei ist zu groß", 8192},
        FailedFile{"FullDisk", [](const QTemporaryDir&) { return QStringLiteral("/dev/full"); },
                   "Auf dem Gerät ist kein Speicherplatz mehr verfügbar", 0}),
    [](const ::testing::TestParamInfo<FailedFile>& param) { return std::string(param.param.name); });

// A file already at the target stays as it was when the new one fails, and
// the message says so.
TEST_F(PrinterTest, AFailedDocumentLeavesTheOldFile) {
    auto& p = vb::Printer();
    p.Print(QStringLiteral("old"));
    p.EndDoc();
    // Read in a lambda called on the spot, so the file is closed again before the new document
    // goes to the same path.
    const QByteArray old = [&] {
        QFile f(pdf);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (int page = 1; page <= 40; ++page) {
        p.Print(QStringLiteral("new %1").arg(page));
        p.NewPage();
    }
    std::string message;
    {
        // The old file's size is the limit: 40 pages need more than the one page did, so the new
        // document fails on the way.
        testsupport::ScopedFileSizeLimit limit(static_cast<std::uintmax_t>(old.size()));
        try {
            p.EndDoc();
        } catch (const rt::Error& e) {
            message = e.description();
        }
    }
    EXPECT_EQ(message, QStringLiteral("Der Ausdruck kann nicht in die Datei „%1“ geschrieben werden: Die Datei ist zu "
                                      "groß; die Datei bleibt unverändert")
                           .arg(QDir::toNativeSeparators(pdf))
                           .toStdString());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // The name must be the only one in the folder: a partly written file left beside the old one
    // would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.pdf")});
}

TEST_F(PrinterTest, InvalidValuesRaise380) {
    // The plus turns each lambda into a plain function pointer; without it they'd have different
    // types and couldn't share one list.
    for (auto set : {+[] { vb::Printer().ScaleMode(1); }, +[] { vb::Printer().Orientation(3); },
                     +[] { vb::Printer().DrawWidth(0); }, +[] { vb::Printer().FontSize(0); }}) {
        try {
            set();
            // Reached when the setter took the value. ADD_FAILURE doesn't stop the test, so the
            // other setters are still tried.
            ADD_FAILURE() << "no error";
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.number(), 380);
        }
    }
}

}  // namespace
