#include "platform/printer/Printer.h"

#include "platform/mdraw/Colors.h"
#include "platform/strings/ResStrings.h"
#include "runtime/Error.h"
#include "runtime/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace {

// The printouts compute in 16-bit printer pixels. A pixel is 1/600 inch on
// every printer, whatever its own resolution: an A3 page at 2400 dpi would
// not fit 16 bits, and every printer and PDF file gets the same page. The
// painter maps these pixels onto the device's own.
constexpr double kPixelsPerInch = 600;
constexpr int kResolution = 600;
constexpr double kMarginMm = 6.0;

constexpr int kFileFailedId = 9410;     // file %1, cause %2
constexpr int kPrinterFailedId = 9411;  // printer %1
constexpr int kNoFileNameId = 9412;

QString fontFamily(const QString& name) {
    if (name.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return name;
}

// A printer that did not take the document.
[[noreturn]] void printerFailed(const QPrinter& printer) {
    throw rt::Error(PrinterObject::kPrinterError, LoadResString(kPrinterFailedId).arg(printer.printerName()).toStdString());
}

// A PDF file that could not be written, named with the system's cause.
[[noreturn]] void fileFailed(const QString& path, const rt::FileFailure& failure) {
    const QString text = path.isEmpty() ? LoadResString(kNoFileNameId)
                                        : LoadResString(kFileFailedId)
                                              .arg(QDir::toNativeSeparators(path),
                                                   QString::fromStdString(rt::FailureCause(failure)));
    throw rt::Error(PrinterObject::kPrinterError, text.toStdString());
}

// The settings that the printer dialog and the callers made, taken over by
// a fresh printer.
void carrySettings(const QPrinter& from, QPrinter& to) {
    if (from.outputFormat() == QPrinter::PdfFormat) {
        to.setOutputFormat(QPrinter::PdfFormat);
        to.setOutputFileName(from.outputFileName());
    } else {
        to.setPrinterName(from.printerName());
    }
    to.setPageLayout(from.pageLayout());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setDocName(from.docName());
    to.setCreator(from.creator());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setPageOrder(from.pageOrder());
}

// The document drawn into a memory file, or the cause why it is not whole.
// A write that failed there leaves it without its end marker; the file-size
// limit of the process holds for a memory file too.
int readDocument(int fd, QByteArray* bytes) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    bytes->resize(static_cast<qsizetype>(status.st_size));
    qsizetype done = 0;
    while (done < bytes->size()) {
        const ssize_t got = ::pread(fd, bytes->data() + done, static_cast<std::size_t>(bytes->size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        done += got;
    }
    if (bytes->right(32).contains("%%EOF"))
        return 0;
    struct rlimit limit {};
    const bool limited = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                         static_cast<rlim_t>(status.st_size) >= limit.rlim_cur;
    return limited ? EFBIG : EIO;
}

}  // namespace

struct PrinterObject::State {
    QPrinter printer{QPrinter::HighResolution};
    // A PDF document is drawn into memory and only written to its file,
    // whole and checked, when it ends. Qt's PDF writer here cannot print in
    // grey, so a printer with every setting of this one (its colour mode
    // too) draws into an anonymous memory file.
    std::unique_ptr<QPrinter> pdf;
    int pdfMemory = -1;
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (pdfMemory >= 0)
            ::close(pdfMemory);
    }
    QPainter painter;
    bool begun = false;
    bool pendingPage = false;  // NewPage waits for the next output
    int page = 1;
    int scaleMode = kScalePixels;
    double x = 0;
    double y = 0;
    QString fontName = QStringLiteral("Times New Roman");
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    int stretch = 100;
    std::uint32_t foreColor = 0;
    int drawWidth = 1;

    // Device pixels per printer pixel.
    double scale() const { return printer.logicalDpiY() / kPixelsPerInch; }

    // The font to draw with: the painter scales it like every position.
    QFont font() const {
        QFont f(fontFamily(fontName));
        f.setPointSizeF(fontSize / scale());
        f.setBold(bold);
        f.setItalic(italic);
        if (stretch != 100)
            f.setStretch(stretch);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }
    // Metrics of the drawing font are in printer pixels.
    QFontMetricsF metrics() const {
        return QFontMetricsF(font(), const_cast<QPrinter*>(&printer));
    }
};

PrinterObject::PrinterObject() : s_(std::make_unique<State>()) {
    s_->printer.setResolution(kResolution);
    s_->printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                          QPageLayout::Millimeter));
}

void PrinterObject::renew() {
    auto fresh = std::make_unique<State>();
    fresh->printer.setResolution(kResolution);
    carrySettings(s_->printer, fresh->printer);
    if (s_->painter.isActive())
        s_->painter.end();
    s_ = std::move(fresh);
}

PrinterObject::~PrinterObject() {
    if (s_->begun)
        KillDoc();
}

QPrinter& PrinterObject::Device() { return s_->printer; }

void PrinterObject::PrintToFile(const QString& pdfPath) {
    s_->printer.setOutputFormat(QPrinter::PdfFormat);
    s_->printer.setOutputFileName(pdfPath);
}

int PrinterObject::ScaleMode() const { return s_->scaleMode; }
void PrinterObject::ScaleMode(int mode) {
    if (mode != kScalePixels)
        throw rt::Error(kInvalidPropertyValue, "Invalid property value");
    s_->scaleMode = mode;
}

float PrinterObject::ScaleWidth() const {
    return static_cast<float>(s_->printer.pageLayout().paintRect(QPageLayout::Point).width() * kPixelsPerInch / 72.0);
}
float PrinterObject::ScaleHeight() const {
    return static_cast<float>(s_->printer.pageLayout().paintRect(QPageLayout::Point).height() * kPixelsPerInch / 72.0);
}
float PrinterObject::TwipsPerPixelX() const { return static_cast<float>(1440.0 / kPixelsPerInch); }
float PrinterObject::TwipsPerPixelY() const { return static_cast<float>(1440.0 / kPixelsPerInch); }

int PrinterObject::Orientation() const {
    return s_->printer.pageLayout().orientation() == QPageLayout::Landscape ? kLandscape : kPortrait;
}
void PrinterObject::Orientation(int orientation) {
    if (orientation != kPortrait && orientation != kLandscape)
        throw rt::Error(kInvalidPropertyValue, "Invalid property value");
    s_->printer.setPageOrientation(orientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}
int PrinterObject::Copies() const { return s_->printer.copyCount(); }
void PrinterObject::Copies(int copies) {
    if (copies < 1)
        throw rt::Error(kInvalidPropertyValue, "Invalid property value");
    s_->printer.setCopyCount(copies);
}

double PrinterObject::CurrentX() const { return s_->x; }
void PrinterObject::CurrentX(double x) { s_->x = x; }
double PrinterObject::CurrentY() const { return s_->y; }
void PrinterObject::CurrentY(double y) { s_->y = y; }

QString PrinterObject::FontName() const { return s_->fontName; }
void PrinterObject::FontName(const QString& name) { s_->fontName = name; }
double PrinterObject::FontSize() const { return s_->fontSize; }
void PrinterObject::FontSize(double points) {
    if (!(points > 0 && points <= 2048))
        throw rt::Error(kInvalidPropertyValue, "Invalid property value");
    s_->fontSize = points;
}
bool PrinterObject::FontBold() const { return s_->bold; }
void PrinterObject::FontBold(bool bold) { s_->bold = bold; }
bool PrinterObject::FontItalic() const { return s_->italic; }
void PrinterObject::FontItalic(bool italic) { s_->italic = italic; }
int PrinterObject::FontStretch() const { return s_->stretch; }
void PrinterObject::FontStretch(int percent) {
    if (!(percent >= 50 && percent <= 200))
        throw rt::Error(kInvalidPropertyValue, "Invalid property value");
    s_->stretch = percent;
}
std::uint32_t PrinterObject::ForeColor() const { return s_->foreColor; }
void PrinterObject::ForeColor(std::uint32_t color) { s_->foreColor = color; }
int PrinterObject::DrawWidth() const { return s_->drawWidth; }
void PrinterObject::DrawWidth(int pixels) {
    if (pixels < 1 || pixels > 32767)
        throw rt::Error(kInvalidPropertyValue, "Invalid property value");
    s_->drawWidth = pixels;
}

float PrinterObject::TextWidth(const QString& text) const {
    const QFontMetricsF m = s_->metrics();
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, m.horizontalAdvance(line));
    return static_cast<float>(widest);
}

float PrinterObject::TextHeight(const QString& text) const {
    const auto lines = text.count(QLatin1Char('\n')) + 1;
    return static_cast<float>(s_->metrics().lineSpacing() * static_cast<qreal>(lines));
}

void PrinterObject::ensurePage() {
    if (!s_->begun) {
        QPaintDevice* device = &s_->printer;
        if (s_->printer.outputFormat() == QPrinter::PdfFormat) {
            s_->pdfMemory = ::memfd_create("welka-pdf", MFD_CLOEXEC);
            if (s_->pdfMemory < 0) {
                const int error = errno;
                const QString path = s_->printer.outputFileName();
                renew();
                fileFailed(path, rt::FileFailure::OfFile(error));
            }
            s_->pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
            s_->pdf->setResolution(s_->printer.resolution());
            carrySettings(s_->printer, *s_->pdf);
            s_->pdf->setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(s_->pdfMemory));
            device = s_->pdf.get();
        }
        if (!s_->painter.begin(device)) {
            renew();
            printerFailed(s_->printer);
        }
        const double scale = s_->scale();
        s_->painter.scale(scale, scale);
        s_->begun = true;
    }
    if (s_->pendingPage) {
        const bool added = s_->pdf ? s_->pdf->newPage() : s_->printer.newPage();
        if (!added) {
            renew();
            printerFailed(s_->printer);
        }
        s_->pendingPage = false;
    }
}

void PrinterObject::Print(const QString& text, bool newLine) {
    ensurePage();
    const QFontMetricsF m = s_->metrics();
    QPainter& p = s_->painter;
    p.setFont(s_->font());
    p.setPen(mdraw::ToQColor(s_->foreColor));
    const QStringList lines = text.split(QLatin1Char('\n'));
    double y = s_->y;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            p.drawText(QPointF(s_->x, y + m.ascent()), lines[i]);
        if (i + 1 < lines.size())
            y += m.lineSpacing();
    }
    if (newLine) {
        s_->x = 0;
        s_->y = y + m.lineSpacing();
    } else {
        s_->x += m.horizontalAdvance(lines.constLast());
        s_->y = y;
    }
}

void PrinterObject::Line(double x1, double y1, double x2, double y2) {
    ensurePage();
    QPen pen(mdraw::ToQColor(s_->foreColor));
    pen.setWidthF(s_->drawWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    s_->painter.setPen(pen);
    s_->painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    s_->x = x2;
    s_->y = y2;
}

int PrinterObject::Page() const { return s_->page; }

void PrinterObject::NewPage() {
    s_->pendingPage = true;
    ++s_->page;
    s_->x = 0;
    s_->y = 0;
}

void PrinterObject::finish() {
    s_->begun = false;
    s_->pendingPage = false;
    s_->page = 1;
    s_->x = 0;
    s_->y = 0;
    s_->pdf.reset();
    if (s_->pdfMemory >= 0)
        ::close(s_->pdfMemory);
    s_->pdfMemory = -1;
}

void PrinterObject::EndDoc() {
    if (!s_->begun) {
        finish();
        return;
    }
    const bool ended = s_->painter.end();
    if (!s_->pdf) {
        finish();
        if (!ended) {
            renew();
            printerFailed(s_->printer);
        }
        return;
    }
    const QString path = s_->printer.outputFileName();
    QByteArray bytes;
    const int drawn = ended ? readDocument(s_->pdfMemory, &bytes) : EIO;
    finish();
    // The user named the file: a link of his own or root's to a regular file
    // is written through.
    rt::FileFailure failure =
        drawn != 0       ? rt::FileFailure::OfFile(drawn)
        : path.isEmpty() ? rt::FileFailure::OfFile(ENOENT)
                         : rt::WriteWholeFile(QFile::encodeName(path).toStdString(),
                                              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                              rt::Links::FollowToRegular);
    // A document that failed before its file was reached left the file there.
    if (drawn != 0 && QFileInfo(path).isFile())
        failure.old = rt::FileFailure::Old::Kept;
    if (failure) {
        // Nothing of the failed document stays behind, and the next print
        // starts on a printer that knows nothing of it.
        renew();
        fileFailed(path, failure);
    }
}

void PrinterObject::KillDoc() {
    if (!s_->begun) {
        finish();
        return;
    }
    if (!s_->pdf)
        s_->printer.abort();
    if (s_->painter.isActive())
        s_->painter.end();
    finish();
}

bool PrinterObject::Printing() const { return s_->begun; }

QPainter* PrinterObject::hDC() {
    ensurePage();
    return &s_->painter;
}

double FitFontSize(PrinterObject& printer, const QString& text, double width) {
    const double size = printer.FontSize();
    if (printer.TextWidth(text) <= width)
        return size;
    // Widths follow the size closely, not exactly: the largest size that
    // fits, to a hundredth of a point.
    double fits = 0.5;
    double tooLarge = size;
    while (tooLarge - fits > 0.01) {
        const double middle = (fits + tooLarge) / 2;
        printer.FontSize(middle);
        (printer.TextWidth(text) <= width ? fits : tooLarge) = middle;
    }
    printer.FontSize(fits);
    return fits;
}

PrinterObject& Printer() {
    // Never destroyed: the print system must not be torn down after the
    // application object is gone.
    static auto* printer = new PrinterObject;
    return *printer;
}

}  // namespace vb
