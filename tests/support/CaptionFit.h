/*
 * Compares, for the descendants of a window that are shown in it, the width a caption needs with
 * the width its control offers, and returns one readable line per caption that does not fit. An
 * empty list means none was found cut off.
 */
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

namespace testsupport {

// The captions of a window that its controls show cut off: labels, buttons,
// check boxes and option buttons whose text needs more room than they have.
inline QStringList ClippedCaptions(const QWidget& window) {
    QStringList clipped;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // Asks for visibility relative to the window, so the check also works on a window that was
        // never shown.
        if (!w->isVisibleTo(&window))
            continue;
        int need = 0;
        int room = 0;
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText)
                continue;
            need = l->fontMetrics().horizontalAdvance(QString(l->text()).remove(QLatin1Char('&')));
            room = l->contentsRect().width() - 2 * l->margin() - 2 * l->indent();
        } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            // The size hint counts the indicator beside the text as well. This case must precede
            // the general button case, which would match these classes too.
            need = w->sizeHint().width();
            room = w->width();
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            if (b->text().isEmpty())
                continue;
            // Eight pixels on top of the text: an advance of 70 needs 78.
            need = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 8;
            room = b->width();
        } else {
            continue;
        }
        if (need > room)
            clipped << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(w->objectName(), w->property("text").toString())
                           .arg(need).arg(room);
    }
    return clipped;
}

}  // namespace testsupport
