/*
 * Measures single lines of text at the reference size, by the glyph widths of one font file or,
 * where that does not load, by Qt's font metrics. The measuring and painting fonts are set up
 * together on the first call and then shared.
 */
#include "platform/mdraw/TextMetrics.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>

#include <QFile>

namespace mdraw::text {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

struct Metrics {
    QRawFont raw;
    QFont font;
    double ascent = 0;
    double descent = 0;

    Metrics() {
        QString family = QStringLiteral("Liberation Sans");
        if (QFile::exists(QString::fromLatin1(kFontFile))) {
            raw = QRawFont(QString::fromLatin1(kFontFile), kReferenceSize,
                           QFont::PreferNoHinting);
            // Registered so that a QFont can find the file by family name; if this fails, the list
            // is empty and the default name stays.
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.front();
        }
        font = QFont(family);
        font.setPixelSize(static_cast<int>(kReferenceSize));
        font.setHintingPreference(QFont::PreferNoHinting);
        // Advance sums glyph widths without kerning, so kerned painting would not match the
        // measured width.
        font.setKerning(false);
        if (raw.isValid()) {
            ascent = raw.ascent();
            descent = raw.descent();
        } else {
            const QFontMetricsF fm(font);
            ascent = fm.ascent();
            descent = fm.descent();
        }
    }
};

const Metrics& metrics() {
    // Built on first use, since Qt's font database needs the application object.
    static const Metrics m;
    return m;
}

}  // namespace

double Advance(const QString& line) {
    const Metrics& m = metrics();
    if (line.isEmpty())
        return 0;
    if (!m.raw.isValid())
        return QFontMetricsF(m.font).horizontalAdvance(line);
    const QList<quint32> glyphs = m.raw.glyphIndexesForString(line);
    const QList<QPointF> advances =
        m.raw.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    // A sum of 2500 here means 30 pixels at size 12 (2500 * 12 / 1000).
    double width = 0;
    for (const QPointF& a : advances)
        width += a.x();
    return width;
}

double Ascent() { return metrics().ascent; }
double Descent() { return metrics().descent; }
// Leading is not included.
double LineHeight() { return metrics().ascent + metrics().descent; }
QFont ReferenceFont() { return metrics().font; }

}  // namespace mdraw::text
