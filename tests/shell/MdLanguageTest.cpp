/*
 * Runs MdLanguage::ApplyLanguage over windows built in each test and compares the captions
 * afterwards. A control carries a string number in its Tag property or in the caption itself, and
 * a number that qualifies is replaced by its text, while the rest keep their design text. The
 * small grid and tab classes expose invokable methods under the names the translator calls, and
 * add() builds the ordinary controls with a design caption that shows whether they were touched.
 * The last test checks the two ways of reading a number directly.
 */
#include "platform/listbar/SSListBar.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "shell/MdLanguage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Stand-ins of the grid and tab kinds, reached by member name.
class SSDBGrid : public QWidget {
    Q_OBJECT
public:
    // One caption is a plain number, one a word and one a number with a letter behind it. Only the
    // first changes, so column captions follow the strict reading: "2000x" stays, though a push
    // button with that tag is translated.
    QStringList columns{"7303", "Naam", "2000x"};
    Q_INVOKABLE int Cols() const { return static_cast<int>(columns.size()); }
    Q_INVOKABLE QString ColumnCaption(int i) const { return columns[i]; }
    Q_INVOKABLE void SetColumnCaption(int i, const QString& c) { columns[i] = c; }
};

class SSTab : public QWidget {
    Q_OBJECT
public:
    QStringList tabs{"2001", "x"};
    Q_INVOKABLE int Tabs() const { return static_cast<int>(tabs.size()); }
    Q_INVOKABLE QString TabCaption(int i) const { return tabs[i]; }
    Q_INVOKABLE void SetTabCaption(int i, const QString& c) { tabs[i] = c; }
};

QString text(const char* s) { return QString::fromUtf8(s); }

// Builds a control with its string number in Tag and a visible caption to be replaced. A group box
// has a title instead of a text, and a line edit gets no caption at all, so its text is still
// empty after the run.
template <typename W>
W* add(QWidget* parent, const char* tag, const char* design = "design") {
    auto* w = new W(parent);
    w->setProperty("Tag", QString::fromLatin1(tag));
    if constexpr (std::is_same_v<W, QGroupBox>)
        w->setTitle(design);
    else if constexpr (!std::is_same_v<W, QLineEdit>)
        w->setText(design);
    return w;
}

TEST(ApplyLanguage, IdRulesKindByKind) {
    QWidget window;
    window.setProperty("Tag", "4001");
    auto* frame = add<QGroupBox>(&window, "2002");
    add<QLabel>(&window, "");                 // empty tag keeps its caption
    add<QLabel>(&window, " 2001 ");           // strict, blanks allowed
    add<QLabel>(&window, "2000x");            // strict: not a number
    add<QLabel>(frame, "3003");               // inside a frame
    add<QPushButton>(frame, "2000x");         // lenient: leading number
    add<QPushButton>(&window, "2001");
    add<QCheckBox>(&window, "99999");         // above 32767: no id
    add<QPushButton>(&window, "-2000");       // not above 0
    auto* tipped = add<QPushButton>(&window, "");
    tipped->setToolTip("2002");
    add<QLineEdit>(&window, "2000");          // no caption: passed over
    auto* grid = new SSDBGrid;
    grid->setParent(&window);
    auto* tab = new SSTab;
    tab->setParent(&window);
    auto* menu = new QMenu("1060", &window);

    MdLanguage::ApplyLanguage(window);

    EXPECT_EQ(window.windowTitle(), "Welka 2000 - Info");
    EXPECT_EQ(frame->title(), "Hilfe");
    // findChildren visits a child's own children before the next sibling. The frame was added
    // first, so its label with 3003 comes before the three labels of the window, and the same
    // order holds for the buttons below.
    const auto labels = window.findChildren<QLabel*>();
    QStringList labelTexts;
    for (QLabel* l : labels)
        labelTexts << l->text();
    EXPECT_EQ(labelTexts, QStringList({"Version", "design", "Abbrechen", "design"}));  // frame first
    const auto buttons = window.findChildren<QAbstractButton*>();
    QStringList buttonTexts;
    for (QAbstractButton* b : buttons)
        buttonTexts << b->text();
    EXPECT_EQ(buttonTexts, QStringList({"OK", "Abbrechen", "design", "design", "design"}));
    EXPECT_EQ(tipped->toolTip(), "Hilfe");
    EXPECT_EQ(window.findChild<QLineEdit*>()->text(), "");
    EXPECT_EQ(grid->columns, QStringList({"Gesamt Zuggewicht:", "Naam", "2000x"}));
    EXPECT_EQ(tab->tabs, QStringList({"Abbrechen", "x"}));
    EXPECT_EQ(menu->title(), "Datei");
}

TEST(ApplyLanguage, ToolsListBarAndRepeatedRuns) {
    QMainWindow window;
    window.setWindowTitle("kept");  // no Tag: the caption set before stays
    auto* bars = new SSActiveToolBars(&window);
    bars->AddTool("ID_Calculation", "1065", ToolKind::Button);
    bars->AddTool("ID_Select", "&Selekteren (*)", ToolKind::StateButton);
    bars->AddTool("ID_File", "1060", ToolKind::Menu);
    bars->SetMenuEntries("ID_File", {"ID_Calculation"});
    bars->SetMenuBar("Menubalk", {"ID_File"});
    bars->AddToolbar("Calculation", {"ID_Calculation", "ID_Select"});
    auto* list = new SSListBar(&window);
    ListGroup& group = list->AddGroup("kWelka", "Welka 2000");
    // The item's number is passed beside its caption, whereas a group's caption is itself the
    // number, as "1066" is below.
    group.AddItem("kDraw", "design", 1065);
    group.AddItem("kNone", "design", 1);  // no such string: design text stays
    ListGroup& numbered = list->AddGroup("kNumbered", "1066");

    MdLanguage::ApplyLanguage(window);
    MdLanguage::ApplyLanguage(window);  // the second run changes nothing

    EXPECT_EQ(window.windowTitle(), "kept");
    EXPECT_EQ(bars->Tools("ID_Calculation").Text(), text("Achslast &berechnung"));
    EXPECT_EQ(bars->Tools("ID_Select").Text(), "&Selekteren (*)");
    EXPECT_EQ(bars->Tools("ID_File").menu()->title(), "Datei");
    EXPECT_EQ(group.Caption(), "Welka 2000");
    // String 1065 contains an ampersand, which the tool keeps and the list item drops. The group
    // caption from 1066 keeps its own.
    EXPECT_EQ(group.ListItems("kDraw").Text(), "Achslast berechnung");
    EXPECT_EQ(group.ListItems("kNone").Text(), "design");
    EXPECT_EQ(numbered.Caption(), "&Fahrzeugdaten");
}

TEST(ApplyLanguage, EmbeddedWindowsAreLeftToThemselves) {
    QWidget window;
    auto* view = new QWidget(&window);
    // The label's tag would be translated in any ordinary child. The Form property on its parent
    // makes the run stop there.
    view->setProperty("Form", true);
    auto* inner = add<QLabel>(view, "2000");
    MdLanguage::ApplyLanguage(window);
    EXPECT_EQ(inner->text(), "design");
}

TEST(ApplyLanguage, IdReadingRules) {
    // 12.5 gives 12 and 13.5 gives 14, so a half goes to the even neighbour. 40000 gives no id
    // because it lies above 32767.
    EXPECT_EQ(MdLanguage::StrictId(" 12.5 "), 12);
    EXPECT_EQ(MdLanguage::StrictId("13.5"), 14);
    EXPECT_EQ(MdLanguage::StrictId("2000x"), std::nullopt);
    EXPECT_EQ(MdLanguage::StrictId(""), std::nullopt);
    EXPECT_EQ(MdLanguage::StrictId("40000"), std::nullopt);
    // The lenient reading takes the leading number and ignores what follows, but keeps the range 1
    // to 32767: both 0 and 32768 give no id.
    EXPECT_EQ(MdLanguage::LenientId("2000x"), 2000);
    EXPECT_EQ(MdLanguage::LenientId("abc"), std::nullopt);
    EXPECT_EQ(MdLanguage::LenientId("0"), std::nullopt);
    EXPECT_EQ(MdLanguage::LenientId("32768"), std::nullopt);
    EXPECT_EQ(MdLanguage::LenientId("2.5"), 2);
}

}  // namespace

#include "MdLanguageTest.moc"
