#pragma once

#include <QString>

#include <optional>

class QObject;
class QWidget;

// Fills a window's texts from the string table by the ids held in their
// design texts. Ids are read from the dynamic property "Tag", from a
// caption, a tool's Name or a list item's TagVariant, depending on the kind
// of control. Controls built elsewhere take part by their kind name:
// "SSDBGrid" offers the invokable members int Cols(), QString
// ColumnCaption(int) and SetColumnCaption(int, QString); "SSTab" offers
// int Tabs(), QString TabCaption(int) and SetTabCaption(int, QString).
namespace MdLanguage {

// Never fails: a step whose id is missing, whose string does not exist or
// whose control lacks the property leaves that property as it was.
void ApplyLanguage(QWidget& window);

// The kind name of a control: "Label", "CommandButton", "Frame", "Menu",
// "TabStrip", "Toolbar", "ListView", or the class name of a stand-in.
QString TypeName(const QObject& control);

// The whole text as a 16-bit id (blanks around it allowed, half to even).
std::optional<int> StrictId(const QString& text);
// The text's leading number as a 16-bit id, used only above 0.
std::optional<int> LenientId(const QString& text);

}  // namespace MdLanguage
