/*
 * Replaces numeric ids in a window's design texts by strings from the string table. ApplyLanguage
 * sets the window title, then walks the window's descendants, passes over parts of compound
 * controls and embedded windows, and hands the rest to applyControl, which picks the source of the
 * id by kind name. StrictId or LenientId turns a text into an id and text() looks it up; an empty
 * optional at either step leaves the property alone. Ids held in a Tag survive the change, while
 * ids held in a caption, menu title or tooltip are overwritten by their own translation.
 */
#include "shell/MdLanguage.h"

#include "platform/listbar/SSListBar.h"
#include "platform/strings/ResStrings.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "runtime/Convert.h"
#include "runtime/Error.h"
#include "runtime/Text.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QMetaProperty>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>

namespace MdLanguage {

namespace {

// Folds "no id" and "no such string" into one empty result, so callers need a single test. A
// string that exists but is empty still counts as found.
std::optional<QString> text(std::optional<int> id) {
    if (!id)
        return std::nullopt;
    try {
        return LoadResString(*id);
    } catch (const rt::Error&) {
        return std::nullopt;
    }
}

QString tagOf(const QObject& o) { return o.property("Tag").toString(); }

// The caption of a kind that has one; nothing for kinds without.
std::optional<QString> captionOf(const QObject& o) {
    if (auto* b = qobject_cast<const QAbstractButton*>(&o))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(&o))
        return g->title();
    // indexOfProperty sees declared properties, not dynamic ones, so a "Caption" added with
    // setProperty does not make an object captioned.
    if (o.metaObject()->indexOfProperty("Caption") >= 0)
        return o.property("Caption").toString();
    return std::nullopt;
}

void setCaption(QObject& o, const QString& caption) {
    if (auto* b = qobject_cast<QAbstractButton*>(&o))
        b->setText(caption);
    else if (auto* g = qobject_cast<QGroupBox*>(&o))
        g->setTitle(caption);
    else
        o.setProperty("Caption", caption);
}

// Late-bound indexed captions ("SSDBGrid" columns, "SSTab" tabs).
void applyIndexed(QObject& o, const char* count, const char* get, const char* set) {
    // invokeMethod returns false when the object lacks the member, so n is used only after a
    // successful call. Indexes run from 0 to n - 1, unlike those of the list bar, which start at
    // 1.
    int n = 0;
    if (!QMetaObject::invokeMethod(&o, count, Qt::DirectConnection, Q_RETURN_ARG(int, n)))
        return;
    for (int i = 0; i < n; ++i) {
        QString caption;
        if (!QMetaObject::invokeMethod(&o, get, Qt::DirectConnection, Q_RETURN_ARG(QString, caption), Q_ARG(int, i)))
            continue;
        if (const auto s = text(StrictId(caption)))
            QMetaObject::invokeMethod(&o, set, Qt::DirectConnection, Q_ARG(int, i), Q_ARG(QString, *s));
    }
}

// The id is the tool's name: a tool named "1060" gets string 1060, while "Undo (*)" is no number
// and keeps its name.
void applyToolbars(SSActiveToolBars& bars) {
    for (const auto& tool : bars.AllTools())
        if (const auto s = text(StrictId(tool->Name())))
            tool->ChangeAll(Tool::ssChangeAllName, *s);
}

void applyListBar(SSListBar& bar) {
    for (int g = 1; g <= bar.GroupCount(); ++g) {
        ListGroup& group = bar.Groups(g);
        if (const auto s = text(StrictId(group.Caption())))
            group.setCaption(*s);
        for (int i = 1; i <= group.ListCount(); ++i) {
            ListItem& item = group.ListItems(i);
            // An empty string is skipped here, unlike for the group caption above. Ampersands are
            // dropped wherever they stand: "&Open" is shown as "Open".
            if (auto s = text(StrictId(item.TagVariant().toString())); s && !s->isEmpty())
                item.setText(s->remove(QLatin1Char('&')));
        }
    }
}

// The casts rest on TypeName: "Label", for instance, is returned only for an object that inherits
// QLabel. A new kind name needs the same guarantee before it is cast here.
void applyControl(QObject& o) {
    const QString kind = TypeName(o);
    if (kind == QLatin1String("Label")) {
        if (const auto s = text(StrictId(tagOf(o))))
            static_cast<QLabel&>(o).setText(*s);
    } else if (kind == QLatin1String("SSActiveToolBars")) {
        applyToolbars(static_cast<SSActiveToolBars&>(o));
    } else if (kind == QLatin1String("SSListBar")) {
        applyListBar(static_cast<SSListBar&>(o));
    } else if (kind == QLatin1String("SSDBGrid")) {
        applyIndexed(o, "Cols", "ColumnCaption", "SetColumnCaption");
    } else if (kind == QLatin1String("SSTab")) {
        applyIndexed(o, "Tabs", "TabCaption", "SetTabCaption");
    } else if (kind == QLatin1String("Menu")) {
        auto& menu = static_cast<QMenu&>(o);
        if (const auto s = text(StrictId(menu.title())))
            menu.setTitle(*s);
    } else if (kind == QLatin1String("TabStrip")) {
        auto& tabs = static_cast<QTabBar&>(o);
        // The tab's text takes its id from tabData, which stays, but the tooltip is both source
        // and target.
        for (int i = 0; i < tabs.count(); ++i) {
            if (const auto s = text(StrictId(tabs.tabData(i).toString())))
                tabs.setTabText(i, *s);
            if (const auto s = text(StrictId(tabs.tabToolTip(i))))
                tabs.setTabToolTip(i, *s);
        }
    } else if (kind == QLatin1String("Toolbar")) {
        for (QAction* a : static_cast<QToolBar&>(o).actions())
            if (const auto s = text(StrictId(a->toolTip())))
                a->setToolTip(*s);
    } else if (kind == QLatin1String("ListView")) {
        QTreeWidgetItem* header = static_cast<QTreeWidget&>(o).headerItem();
        // A tree without a header item gives a null header, and the loop ends before its first
        // pass.
        for (int c = 0; header && c < header->columnCount(); ++c)
            if (const auto s = text(StrictId(header->data(c, Qt::UserRole).toString())))
                header->setText(c, *s);
    } else {
        // Asking captionOf first keeps setCaption from adding a dynamic "Caption" to an object
        // that has none. The tooltip is handled apart, so a text box without a caption still gets
        // one.
        if (captionOf(o))
            if (const auto s = text(LenientId(tagOf(o))))
                setCaption(o, *s);
        if (auto* w = qobject_cast<QWidget*>(&o))
            if (const auto s = text(LenientId(w->toolTip())))
                w->setToolTip(*s);
    }
}

// Parts of compound controls and embedded windows are not controls of
// this window.
bool isOwnControl(const QObject& o, const QWidget& window) {
    // The walk starts at the object itself, so an embedded form is left out together with its
    // contents. It stops before the window, whose own "Form" property therefore does not count.
    for (const QObject* p = &o; p && p != &window; p = p->parent()) {
        if (p->property("welkaPart").toBool() || p->property("Form").toBool())
            return false;
    }
    return true;
}

}  // namespace

// A number that does not fit 16 bits makes CInt throw and counts as no id. Zero and negative
// numbers pass, unlike in LenientId.
std::optional<int> StrictId(const QString& text) {
    // Most texts are no number at all; those are told without an exception.
    const std::optional<double> value = rt::ParseNumber(text.toStdString());
    if (!value)
        return std::nullopt;
    try {
        return rt::CInt(*value);
    } catch (const rt::Error&) {
        return std::nullopt;
    }
}

// Text after the number is ignored: "1005x" gives 1005, where StrictId gives nothing.
std::optional<int> LenientId(const QString& text) {
    try {
        const int id = rt::CInt(rt::Val(text.toStdString()));
        if (id > 0)
            return id;
    } catch (const rt::Error&) {
    }
    return std::nullopt;
}

// Inheritance is tested, so a subclass of QLabel is a "Label" too. The class name at the end is
// what lets "SSTab" or "SSListBar" match in applyControl; it is the object's exact class, so a
// subclass with its own meta-object would not match.
QString TypeName(const QObject& o) {
    if (o.inherits("QLabel"))
        return QStringLiteral("Label");
    if (o.inherits("QMenu"))
        return QStringLiteral("Menu");
    if (o.inherits("QTabBar"))
        return QStringLiteral("TabStrip");
    if (o.inherits("QToolBar"))
        return QStringLiteral("Toolbar");
    if (o.inherits("QTreeWidget"))
        return QStringLiteral("ListView");
    if (o.inherits("QPushButton"))
        return QStringLiteral("CommandButton");
    if (o.inherits("QCheckBox"))
        return QStringLiteral("CheckBox");
    if (o.inherits("QRadioButton"))
        return QStringLiteral("OptionButton");
    if (o.inherits("QGroupBox"))
        return QStringLiteral("Frame");
    if (o.inherits("QLineEdit"))
        return QStringLiteral("TextBox");
    return QString::fromLatin1(o.metaObject()->className());
}

void ApplyLanguage(QWidget& window) {
    if (const auto s = text(StrictId(tagOf(window))))
        window.setWindowTitle(*s);
    // The search is recursive and also finds objects that are no widgets. The list holds plain
    // pointers, so no step may delete an object that comes later in it.
    const QList<QObject*> all = window.findChildren<QObject*>();
    for (QObject* o : all) {
        if (!isOwnControl(*o, window))
            continue;
        try {
            applyControl(*o);
        } catch (const std::exception&) {
            // One control's failure leaves its texts; the walk goes on.
        }
    }
}

}  // namespace MdLanguage
