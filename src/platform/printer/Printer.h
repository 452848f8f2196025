#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QPainter;
class QPrinter;

namespace vb {

// The program's printer: pages are drawn in device pixels of the chosen
// printer (or PDF file) with a current position, a font, a pen and Print,
// Line, NewPage and EndDoc. The document begins with the first output.
// NewPage only takes effect when something more is drawn, so the NewPage
// that callers issue before EndDoc leaves no blank page behind.
//
// A PDF file is written only when its document ends, whole or not at all.
// Failures raise rt::Error 482 with the printer or the file and the cause;
// the printer object is then renewed with the same settings, so that the
// next document prints. A property value out of range raises 380.
class PrinterObject {
public:
    static constexpr std::int32_t kPrinterError = 482;
    static constexpr std::int32_t kInvalidPropertyValue = 380;
    static constexpr int kPortrait = 1;
    static constexpr int kLandscape = 2;
    static constexpr int kScalePixels = 3;

    PrinterObject();
    ~PrinterObject();
    PrinterObject(const PrinterObject&) = delete;
    PrinterObject& operator=(const PrinterObject&) = delete;

    // The device that the printer dialog sets up (CommonDialog::ShowPrinter).
    QPrinter& Device();
    // Sends the next documents to a PDF file instead of a printer.
    void PrintToFile(const QString& pdfPath);

    // Only pixels (3) are supported; every coordinate is a device pixel.
    int ScaleMode() const;
    void ScaleMode(int mode);
    // Printable width and height in pixels; (0, 0) is the printable area's
    // top-left corner.
    float ScaleWidth() const;
    float ScaleHeight() const;
    float TwipsPerPixelX() const;
    float TwipsPerPixelY() const;
    // 1 portrait, 2 landscape; set before the document begins.
    int Orientation() const;
    void Orientation(int orientation);
    int Copies() const;
    void Copies(int copies);

    double CurrentX() const;
    void CurrentX(double x);
    double CurrentY() const;
    void CurrentY(double y);

    // "Times New Roman" is drawn with the metric-compatible Liberation Serif.
    QString FontName() const;
    void FontName(const QString& name);
    double FontSize() const;
    void FontSize(double points);
    bool FontBold() const;
    void FontBold(bool bold);
    bool FontItalic() const;
    void FontItalic(bool italic);
    // Width of the letters in percent of the font's own, made by scaling
    // them where the font has no narrower face.
    int FontStretch() const;
    void FontStretch(int percent);
    // Colour of text and lines, RGB with red in the low byte.
    std::uint32_t ForeColor() const;
    void ForeColor(std::uint32_t color);
    // Line width in pixels, 1 at least.
    int DrawWidth() const;
    void DrawWidth(int pixels);

    // Width and height of a text in the current font, pixels. The height is
    // the line spacing times the number of lines.
    float TextWidth(const QString& text) const;
    float TextHeight(const QString& text) const;

    // Draws the text with its top-left corner at the current position. With
    // newLine the position then goes to the start of the next line (x 0),
    // otherwise it stays right behind the text.
    void Print(const QString& text = {}, bool newLine = true);
    // A line from (x1, y1) to (x2, y2) in ForeColor and DrawWidth; the
    // current position moves to its end.
    void Line(double x1, double y1, double x2, double y2);

    // Number of the current page, 1 on the first.
    int Page() const;
    void NewPage();
    // Ends the document; with nothing drawn nothing is printed.
    void EndDoc();
    // Abandons the document: nothing of it is printed or written.
    void KillDoc();
    bool Printing() const;

    // The painter of the current page, for drawings printed onto it.
    QPainter* hDC();

private:
    struct State;
    std::unique_ptr<State> s_;
    void ensurePage();
    void finish();
    // After a failed document: a new printer with the same settings.
    void renew();
};

// The program's one printer object.
PrinterObject& Printer();

// Sets the printer's font size to the largest one, at most the present
// size, at which `text` is no wider than `width` pixels; returns it.
double FitFontSize(PrinterObject& printer, const QString& text, double width);

}  // namespace vb
