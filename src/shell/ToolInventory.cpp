/*
 * Fills the toolbar control from a fixed table and a series of lists that refer to the tools by
 * id. BuildToolInventory adds the tools with their pictures first, then the menus, the menu bar
 * and the toolbars, then the combo lists and the starting states. The order matters because the
 * later steps look up tools and toolbars added earlier. The ids are also the keys of the pictures
 * in ToolPictures, so an id changed in the table has to be changed in the lists and there as well.
 */
#include "shell/ToolInventory.h"

#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/ToolPictures.h"

namespace {

// One row of the tool table. State buttons with the same `group` form an option group; an empty
// `group` leaves the tool outside of one. The category is a plain label and need not match the
// group: "Drawing" holds both "DrawingTools" and "FillStyle".
struct ToolDef {
    const char* id;
    const char* name;  // string id or literal text
    ToolKind kind;
    const char* category;
    const char* group;
};

// Short names for the frequent kinds keep a table row on one line; the rarer kinds are written
// out.
constexpr ToolKind B = ToolKind::Button;
constexpr ToolKind S = ToolKind::StateButton;
constexpr ToolKind M = ToolKind::Menu;

// A name that is a whole number is an id for MdLanguage::ApplyLanguage, which puts the string in
// its place; "Kleur" or "Grid (*)" is no number and stays as written. Names need not be unique,
// since "1062" serves both ID_Copy and ID_CopyVehicle, but lookups go by id, so ids must be.
// ID_Help, a menu, and ID_Hulp, a button, are two tools that share the name "1030".
const ToolDef kTools[] = {
    {"ID_File", "1060", M, "Menus", ""},
    {"ID_EDIT", "1061", M, "Menus", ""},
    {"ID_mnuColors", "mnuColors", M, "Menus", ""},
    {"ID_Beeld", "1020", M, "Menus", ""},
    {"ID_Vehicles", "1066", M, "Menus", ""},
    {"ID_Help", "1030", M, "Menus", ""},

    {"ID_SelectVehicle", "1001", B, "General", ""},
    {"ID_SelectLoad", "1002", B, "General", ""},
    {"ID_New", "2004", B, "General", ""},
    {"ID_Open", "2005", B, "General", ""},
    {"ID_Delete", "2006", B, "General", ""},
    {"ID_Import", "2009", B, "General", ""},
    {"ID_ImportDrawing", "2009", B, "General", ""},
    {"ID_Export", "2010", B, "General", ""},
    {"ID_CopyVehicle", "1062", B, "General", ""},
    {"ID_Print", "1004", B, "General", ""},
    {"ID_Exit", "1005", B, "General", ""},
    {"ID_Cut", "1063", B, "General", ""},
    {"ID_Copy", "1062", B, "General", ""},
    {"ID_Paste", "1064", B, "General", ""},
    {"ID_Save", "2007", B, "General", ""},
    {"ID_Undo", "Undo (*)", B, "General", ""},
    {"ID_TextBox", "Te&xt", B, "General", ""},
    {"ID_Hulp", "1030", B, "General", ""},
    {"ID_Calculation", "1065", B, "General", ""},
    {"ID_Load", "1067", B, "General", ""},
    {"ID_HelpSubjects", "1031", B, "General", ""},
    {"ID_About", "1032", B, "General", ""},

    {"ID_Bakwagens", "1068", S, "Vehicles", "Vehicles"},
    {"ID_Aanhangers", "1069", S, "Vehicles", "Vehicles"},
    {"ID_Opleggers", "1070", S, "Vehicles", "Vehicles"},
    {"ID_Trekkers", "1071", S, "Vehicles", "Vehicles"},

    {"ID_Select", "&Selekteren (*)", S, "Drawing", "DrawingTools"},
    {"ID_Line", "&Lijn (*)", S, "Drawing", "DrawingTools"},
    {"ID_Arc", "&Vrije lijn (*)", S, "Drawing", "DrawingTools"},
    {"ID_Polyline", "Polyline (*)", S, "Drawing", "DrawingTools"},
    {"ID_ClosedPolyline", "Closed Polyline (*)", S, "Drawing", "DrawingTools"},
    {"ID_Rectangle", "&Rechthoek (*)", S, "Drawing", "DrawingTools"},
    {"ID_RoundRectangle", "&Afgeronde Rechthoek (*)", S, "Drawing", "DrawingTools"},
    {"ID_Pie", "&Taartstuk (*)", S, "Drawing", "DrawingTools"},
    {"ID_Ellipse", "&Ovaal (*)", S, "Drawing", "DrawingTools"},
    {"ID_GridShow", "Grid (*)", S, "Drawing", ""},
    {"ID_GridSnap", "GridSnap (*)", S, "Drawing", ""},
    {"ID_FillSolid", "Solid (*)", S, "Drawing", "FillStyle"},
    {"ID_FillTransparant", "Transparant (*)", S, "Drawing", "FillStyle"},
    {"ID_SendFront", "SendFront (*)", B, "Drawing", ""},
    {"ID_SendBack", "SendBack (*)", B, "Drawing", ""},
    {"ID_Zoom", "Zoom (*)", ToolKind::ComboBox, "Drawing", ""},
    {"ID_GridSize", "Gridsize (*)", ToolKind::ComboBox, "Drawing", ""},
    {"ID_LineSize", "LineSize", ToolKind::ComboBox, "Drawing", ""},
    {"ID_LineStyle", "LineStyle", ToolKind::ComboBox, "Drawing", ""},
    {"ID_CursorPos", "Cursor position (*)", ToolKind::Label, "Drawing", ""},
    {"ID_Color", "Kleur", ToolKind::DropDown, "Drawing", ""},

    {"ID_ColorBlack", "Zwart", S, "Colors", "Colors"},
    {"ID_ColorDarkBlue", "Donkerblauw", S, "Colors", "Colors"},
    {"ID_ColorDarkCyan", "Donkercyan", S, "Colors", "Colors"},
    {"ID_ColorDarkGrey", "Donkergrijs", S, "Colors", "Colors"},
    {"ID_ColorDarkGreen", "Donkergroen", S, "Colors", "Colors"},
    {"ID_ColorDarkPurple", "Donkerpaars", S, "Colors", "Colors"},
    {"ID_ColorDarkYellow", "Donkergeel", S, "Colors", "Colors"},
    {"ID_ColorDarkRed", "Donkerrood", S, "Colors", "Colors"},
    {"ID_ColorLightBlue", "Lichtblauw", S, "Colors", "Colors"},
    {"ID_ColorLightCyan", "Lichtcyan", S, "Colors", "Colors"},
    {"ID_ColorLightGrey", "Lichtgrijs", S, "Colors", "Colors"},
    {"ID_ColorLightGreen", "Lichtgroen", S, "Colors", "Colors"},
    {"ID_ColorLightPurple", "Lichtpaars", S, "Colors", "Colors"},
    {"ID_ColorLightYellow", "Lichtgeel", S, "Colors", "Colors"},
    {"ID_ColorLightRed", "Lichtrood", S, "Colors", "Colors"},
};

// Turns a literal list into the form the control takes. Entries are passed on unchecked, so a
// misspelt id is not noticed here; "|" is no tool of the table but divides the entries into
// sections.
QStringList list(std::initializer_list<const char*> ids) {
    QStringList out;
    for (const char* id : ids)
        out << QString::fromLatin1(id);
    return out;
}

// The start text is set once the items are in. In the calls below it is one of the items, and a
// changed list should keep it so.
void fillCombo(Tool& tool, const QStringList& items, const QString& start) {
    for (const QString& item : items)
        tool.ComboBox().AddItem(item);
    tool.ComboBox().setText(start);
}

}  // namespace

void BuildToolInventory(SSActiveToolBars& bars) {
    for (const ToolDef& d : kTools) {
        Tool& tool = bars.AddTool(QString::fromLatin1(d.id), QString::fromUtf8(d.name), d.kind,
                                  QString::fromLatin1(d.category), QString::fromLatin1(d.group));
        // Tools without a picture, such as ID_File or ID_Zoom, get a null icon here. ID_Color is
        // one of them and receives its picture further down.
        tool.setPicture(ToolPictures::ToolPicture(tool.ID()));
    }

    bars.SetMenuEntries(QStringLiteral("ID_File"),
                        list({"ID_SelectVehicle", "ID_SelectLoad", "ID_New", "ID_Open", "ID_Delete", "|", "ID_Import",
                              "ID_ImportDrawing", "ID_Export", "ID_CopyVehicle", "|", "ID_Print", "|", "ID_Exit"}));
    bars.SetMenuEntries(QStringLiteral("ID_EDIT"), list({"ID_Cut", "ID_Copy", "ID_Paste"}));
    // Names the fifteen colour tools in the order of the table. A new colour needs a row in the
    // table, an entry here and its value in ToolPictures, without which it has no swatch.
    bars.SetMenuEntries(QStringLiteral("ID_mnuColors"),
                        list({"ID_ColorBlack", "ID_ColorDarkBlue", "ID_ColorDarkCyan", "ID_ColorDarkGrey",
                              "ID_ColorDarkGreen", "ID_ColorDarkPurple", "ID_ColorDarkYellow", "ID_ColorDarkRed",
                              "ID_ColorLightBlue", "ID_ColorLightCyan", "ID_ColorLightGrey", "ID_ColorLightGreen",
                              "ID_ColorLightPurple", "ID_ColorLightYellow", "ID_ColorLightRed"}));
    bars.SetMenuEntries(QStringLiteral("ID_Vehicles"),
                        list({"ID_Bakwagens", "ID_Aanhangers", "ID_Opleggers", "ID_Trekkers"}));
    // ID_Vehicles is itself a menu, so its four vehicle kinds appear as a submenu here; that is
    // why it is missing from the menu bar.
    bars.SetMenuEntries(QStringLiteral("ID_Beeld"), list({"ID_Calculation", "ID_Vehicles", "ID_Load"}));
    bars.SetMenuEntries(QStringLiteral("ID_Help"), list({"ID_HelpSubjects", "|", "ID_About"}));
    // The colour menu is reached through the colour drop-down only.
    bars.SetMenuBar(QStringLiteral("Menubalk"), list({"ID_File", "ID_EDIT", "ID_Beeld", "ID_Help"}));

    // The toolbar names are keys as well: two of them are looked up at the end to hide their
    // toolbars. A tool may stand on several toolbars, as ID_Print does on all three, and is still
    // one tool with one picture.
    bars.AddToolbar(QStringLiteral("Calculation"),
                    list({"ID_SelectVehicle", "ID_SelectLoad", "|", "ID_Cut", "ID_Copy", "ID_Save", "|", "ID_Print",
                          "|", "ID_TextBox", "|", "ID_Hulp"}));
    bars.AddToolbar(QStringLiteral("VehicleMaintenance"),
                    list({"ID_New", "ID_Open", "ID_Delete", "|", "ID_Import", "ID_Export", "ID_CopyVehicle", "|",
                          "ID_Print", "|", "ID_Hulp"}));
    // The colour drop-down has no place of its own; it stands last here.
    bars.AddToolbar(QStringLiteral("LoadMaintenance"),
                    list({"ID_New", "ID_Open", "ID_Delete", "ID_ImportDrawing", "|", "ID_Save", "ID_Undo", "|",
                          "ID_Cut", "ID_Copy", "ID_Paste", "|", "ID_Print", "ID_Hulp", "|", "ID_Select", "ID_Line",
                          "ID_Arc", "ID_Polyline", "ID_ClosedPolyline", "ID_Rectangle", "ID_RoundRectangle",
                          "ID_Pie", "ID_Ellipse", "|", "ID_Zoom", "|", "ID_GridShow", "ID_GridSize", "ID_GridSnap",
                          "|", "ID_FillSolid", "ID_FillTransparant", "|", "ID_SendFront", "ID_SendBack", "|",
                          "ID_LineSize", "ID_LineStyle", "ID_CursorPos", "|", "ID_Color"}));

    // The percent sign is part of the item's text, so whoever reads the zoom back gets "150%" and
    // not a bare number.
    fillCombo(bars.Tools(QStringLiteral("ID_Zoom")),
              list({"100%", "125%", "150%", "175%", "200%", "250%", "300%", "400%", "500%"}), QStringLiteral("100%"));
    // Steps of 1 up to 10, steps of 2 up to 20, then 25.
    fillCombo(bars.Tools(QStringLiteral("ID_GridSize")),
              list({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12", "14", "16", "18", "20", "25"}),
              QStringLiteral("5"));
    fillCombo(bars.Tools(QStringLiteral("ID_LineSize")), list({"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
              QStringLiteral("1"));
    // The drawing control's line styles 0-4 (solid, dash, dot, dash-dot,
    // dash-dot-dot), each shown as its pattern.
    const QStringList dashes{QStringLiteral("\u2500\u2500\u2500\u2500\u2500\u2500"),
                             QStringLiteral("\u2500 \u2500 \u2500 \u2500"),
                             QStringLiteral("\u00b7 \u00b7 \u00b7 \u00b7 \u00b7 \u00b7"),
                             QStringLiteral("\u2500 \u00b7 \u2500 \u00b7 \u2500"),
                             QStringLiteral("\u2500 \u00b7 \u00b7 \u2500 \u00b7 \u00b7")};
    // The patterns stand in the order of the style numbers, so an entry's place counted from 0 is
    // its style: the third, the dots, is style 2. Reordering them would break that match. The
    // start is the solid line.
    fillCombo(bars.Tools(QStringLiteral("ID_LineStyle")), dashes, dashes.front());

    // One tool is pressed for each of the four option groups: ID_Select, ID_FillTransparant,
    // ID_ColorBlack and ID_Bakwagens. ID_GridShow and ID_GridSnap belong to no group, so both can
    // start pressed.
    for (const char* pressed :
         {"ID_Select", "ID_GridShow", "ID_GridSnap", "ID_FillTransparant", "ID_ColorBlack", "ID_Bakwagens"})
        bars.Tools(QString::fromLatin1(pressed)).setState(1);
    // The drop-down shows the swatch of the colour pressed at the start. This has to follow the
    // loop that sets the pictures, and the two should change together if another colour is to
    // start.
    bars.Tools(QStringLiteral("ID_Color")).setPicture(bars.Tools(QStringLiteral("ID_ColorBlack")).Picture());

    // Leaves "Calculation" as the one toolbar not hidden at the start.
    bars.Toolbars(QStringLiteral("VehicleMaintenance")).setVisible(false);
    bars.Toolbars(QStringLiteral("LoadMaintenance")).setVisible(false);
}
