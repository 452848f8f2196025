#include "CalcViewFixture.h"
#include "CalcViewTestSupport.h"

#include "calcview/LoadPlacement.h"
#include "calcview/ModalDialog.h"
#include "calcview/dlgLoadChange.h"
#include "calcview/dlgLoadSelect.h"
#include "loads/frmLoadMaintance.h"
#include "platform/printer/Printer.h"
#include "printout/dlgLanguagePrint.h"
#include "PdfWords.h"
#include "WhenModal.h"
#include "platform/fields/TDBText.h"
#include "platform/fields/fpLongInteger.h"
#include "platform/flexgrid/MSFlexGrid.h"
#include "platform/listbar/SSListBar.h"
#include "platform/mdraw/MDrawPro.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/strings/ResStrings.h"
#include "platform/toolbar/SSActiveToolBars.h"
#include "platform/tree/SSTree.h"
#include "runtime/Text.h"
#include "shell/data/DataFiles.h"
#include "shell/data/LoadTempFiles.h"
#include "shell/data/MainDatabase.h"
#include "shell/dlgText.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
QT_END_NAMESPACE

namespace {

struct Block {
    std::int32_t length, height, weight, middle;
};

class LoadsOnTheDrawing : public CalcViewTest {
protected:
    void SetUp() override {
        CalcViewTest::SetUp();
        for (int n = 1; n <= 4; ++n)
            calcviewtest::WritePicture(DataFiles::LoadPictureFile(mdMain::DataPath, n), 2000, 500);
        main->resize(1400, 800);
        QCoreApplication::processEvents();
    }

    MDrawPro& md() { return *view().MDWelka; }
    void deleteAllLoads() {
        while (view().PlacedLoads.Count() > 0) {
            md().CurrentObject(load(1).ObjectNr);
            view().DeleteLoad();
        }
    }
    VehicleLoad& load(int i) { return view().PlacedLoads.Item(i); }
    QString legend(int row, int col) { return view().LegendaGrid->TextMatrix(row, col); }
    std::uint32_t headerColour(int i) {
        view().LegendaGrid->Row(load(i).FirstLegendaRow);
        view().LegendaGrid->Col(0);
        return view().LegendaGrid->CellBackColor();
    }

    void selectLoad(const std::function<void(dlgLoadSelect&)>& drive) {
        ModalDialog::SetDriver([&](QDialog& d) { drive(static_cast<dlgLoadSelect&>(d)); });
        emit main->SSATBMain().ToolClick(&main->SSATBMain().Tools(QStringLiteral("ID_SelectLoad")));
        ModalDialog::SetDriver({});
    }
    void addFreeBlock(const Block& b) {
        selectLoad([&](dlgLoadSelect& d) {
            click(*d.LoadTree, d.LoadTree->Nodes().Item(QStringLiteral("-1")));
            d.fpWidth->setValue(b.length);
            d.fpHeight->setValue(b.height);
            d.fpWeight->setValue(b.weight);
            d.fpMiddle->setValue(b.middle);
            d.bntOk->click();
        });
    }
    // A stored load of the library by its name.
    void addStoredLoad(const QString& name) {
        selectLoad([&](dlgLoadSelect& d) {
            SSNodes& nodes = d.LoadTree->Nodes();
            for (int i = 1; i <= nodes.Count(); ++i)
                if (nodes.Item(i).Text() == name)
                    click(*d.LoadTree, nodes.Item(i));
            d.bntOk->click();
        });
    }

    // A free text through the text dialog.
    void addText(const QString& text) {
        ModalDialog::SetDriver([&](QDialog& d) {
            static_cast<dlgText&>(d).txtText->setText(text);
            static_cast<dlgText&>(d).OKButton->click();
        });
        view().AddText();
        ModalDialog::SetDriver({});
    }

    // Placed load i changed through its change dialog, opened by a right
    // click on it.
    void changeLoad(int i, const std::function<void(dlgLoadChange&)>& edit) {
        ModalDialog::SetDriver([&](QDialog& d) {
            auto& change = static_cast<dlgLoadChange&>(d);
            edit(change);
            change.bntOk->click();
        });
        QTest::mouseClick(&md(), Qt::RightButton, {}, centreOf(load(i).ObjectNr));
        ModalDialog::SetDriver({});
    }
    // The first free text dragged past the page's right edge, where it stops.
    void textToTheRightEnd() {
        const QPoint grip = centreOf(view().TextBoxObjectNrs[0]);
        drag(grip, {pixelAt(md().PageWidth(), 0).x() + 80, grip.y() + 100});
    }

    // The widget pixel that shows drawing point (x, y).
    QPoint pixelAt(double x, double y) {
        const double sx = md().ViewWidth() / mdraw::kTwipsPerPixel / md().PageWidth();
        const double sy = md().ViewHeight() / mdraw::kTwipsPerPixel / md().PageHeight();
        return {static_cast<int>(std::lround(x * sx - md().ScrollX() / mdraw::kTwipsPerPixel)),
                static_cast<int>(std::lround(y * sy - md().ScrollY() / mdraw::kTwipsPerPixel))};
    }
    // The drawing point the handlers see for a pixel.
    std::int32_t drawingX(int px) { return static_cast<std::int32_t>(std::nearbyint(md().PixelToX(px))); }
    QPoint centreOf(std::int32_t object) {
        md().CurrentObject(object);
        return pixelAt((md().ObjectLeft() + md().ObjectRight()) / 2.0, (md().ObjectTop() + md().ObjectBottom()) / 2.0);
    }
    // A left press and release in the middle of an object, without a move.
    void press(std::int32_t object) {
        const QPoint p = centreOf(object);
        QTest::mousePress(&md(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(&md(), Qt::LeftButton, {}, p);
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(&md(), Qt::LeftButton, modifiers, from);
        QTest::mouseMove(&md(), to);
        QTest::mouseRelease(&md(), Qt::LeftButton, modifiers, to);
    }

    // Item i of every share list of the current vehicle.
    std::vector<std::int32_t> shares(int i) {
        std::vector<std::int32_t> out;
        const auto add = [&](const LoadMasses& list) { out.push_back(list.Item(i).ExtraMass); };
        if (view().CurrentLorry) {
            add(view().CurrentLorry->FrontLoadMass);
            add(view().CurrentLorry->RearLoadMass);
        } else if (view().CurrentDrawbarTrailer) {
            add(view().CurrentDrawbarTrailer->FrontLoadMass);
            add(view().CurrentDrawbarTrailer->RearLoadMass);
        } else {
            const Combination& c = *view().CurrentCombination;
            add(c.FrontTruck.FrontLoadMass);
            add(c.FrontTruck.RearLoadMass);
            add(c.RearTrailer.FifthWheelLoadMass);
            add(c.RearTrailer.FrontLoadMass);
            add(c.RearTrailer.RearLoadMass);
        }
        return out;
    }
    std::int32_t listLength() {
        if (view().CurrentLorry)
            return view().CurrentLorry->RearLoadMass.Count();
        if (view().CurrentDrawbarTrailer)
            return view().CurrentDrawbarTrailer->RearLoadMass.Count();
        return view().CurrentCombination->RearTrailer.RearLoadMass.Count();
    }
    std::int32_t floorY() {
        if (view().CurrentLorry)
            return view().CurrentLorry->LoadLevel;
        if (view().CurrentDrawbarTrailer)
            return view().CurrentDrawbarTrailer->LoadLevel;
        return view().CurrentCombination->RearTrailer.LoadLevel;
    }
    std::int32_t bottomOf(const VehicleLoad& l) {
        md().CurrentObject(l.ObjectNr);
        return md().ObjectBottom();
    }

    // Prints the calculation to a PDF; its first page's words and the left
    // edge of the data column, right of which the drawing never reaches.
    std::pair<std::vector<testsupport::PdfWord>, double> printPage() {
        const QString pdf = QDir(mdMain::DataPath).filePath("page.pdf");
        vb::Printer().PrintToFile(pdf);
        WhenModal<dlgLanguagePrint>([](dlgLanguagePrint& dialog) {
            dialog.OpLanguage[0]->setChecked(true);
            dialog.OKButton->click();
        });
        CommonDialogScript::SetNextPrintToFile(pdf);
        emit main->SSATBMain().ToolClick(&main->SSATBMain().Tools(QStringLiteral("ID_Print")));
        std::vector<testsupport::PdfWord> words = testsupport::PdfWords(pdf, 1);
        const double column = testsupport::FindWord(words, QStringLiteral("VEHICLE")).xMin;
        return {std::move(words), column};
    }
    // Left edge of a load's number in the printed drawing, which lies below
    // the totals and left of the data column; 0 when not printed.
    static double printedNumber(const std::vector<testsupport::PdfWord>& words, double column, const char* text) {
        const double top = testsupport::FindWord(words, QStringLiteral("weight:")).yMax;
        for (const testsupport::PdfWord& w : words)
            if (w.text == QLatin1String(text) && w.xMax < column && w.yMin > top)
                return w.xMin;
        return 0.0;
    }
};

constexpr Block kBlock{2000, 1000, 5000, 1000};

TEST_F(LoadsOnTheDrawing, FreeBlockAndLibraryLoadOnEveryVehicleKind) {
    struct Case {
        const char* vehicle;
        const char* semiTrailer;
        std::int32_t floorStart;
        // Rated first position and the block's shares, worked out by hand; 0: not checked.
        std::int32_t firstX;
        std::vector<std::int32_t> blockShares;
    };
    const Case cases[] = {
        // Wheelbase 4800, front axle 1400 behind the front: p = 4800 * 8300 / 10400 - 900 = 2931;
        // the centre lies 3831 behind the front axle: rear 5000 * 3831 / 4800 = 3991.
        {"MW-4X2-01", nullptr, 2300, 750 + 2300 + 2931 - 1000, {1009, 3991}},
        // Axles 5000 apart: p = 5000 * 7000 / 13800 = 2536 behind the front axle.
        {"AH-PL-01", nullptr, 1300, 750 + 2500 + 2536 - 1000, {2464, 2536}},
        {"ZM-4X2-01", "AL-PL-136", 4400 - 1600, 0, {}},
        {"ZM-6X2-01", "AL-JD-01", 4300 + 4500, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        deleteAllLoads();
        chooseVehicle(c.vehicle, c.semiTrailer);
        addFreeBlock(kBlock);
        ASSERT_EQ(view().PlacedLoads.Count(), 1);
        const std::int32_t temp = LoadTempFiles::TempFileCounter();
        addStoredLoad(QStringLiteral("Kettenbagger 21 t"));
        ASSERT_EQ(view().PlacedLoads.Count(), 2);
        EXPECT_EQ(LoadTempFiles::TempFileCounter(), temp + 1);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(load(2).sImageFile)));
        EXPECT_EQ(load(2).Group, "Kettenbagger");
        EXPECT_EQ(load(1).Group, LoadResString(3500).toStdString());
        EXPECT_EQ(load(1).sImageFile, "");

        EXPECT_EQ(listLength(), 2);
        if (c.firstX != 0) {
            EXPECT_EQ(load(1).Xpos, c.firstX);
            EXPECT_EQ(shares(1), c.blockShares);
        }
        // The later load starts at the front of the floor; both stand on it.
        EXPECT_EQ(load(2).Xpos, 750 + c.floorStart);
        EXPECT_EQ(legend(load(2).FirstLegendaRow + 5, 1), "0 mm");
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(bottomOf(load(i)), floorY()) << i;
            const std::vector<std::int32_t> s = shares(i);
            std::int32_t sum = 0;
            for (std::size_t k = s.size() == 5 ? 2 : 0; k < s.size(); ++k)
                sum += s[k];
            EXPECT_NEAR(sum, load(i).LoadWeight, 1) << i;
            if (s.size() == 5) {
                EXPECT_EQ(s[0], 0);  // the tractor's follow from the kingpin load
                EXPECT_EQ(s[1], 0);
            }
        }
        EXPECT_EQ(legend(load(2).FirstLegendaRow, 0), "Ladung 2 (Kettenbagger 21 t -  Kettenbagger)");
        // The new load is selected: its header red, the other's not.
        EXPECT_EQ(headerColour(2), 255U);
        EXPECT_TRUE(main->SSATBMain().Tools("ID_Copy").Enabled());
        // A look at the page when WELKA_SNAPSHOT_DIR is set.
        if (const QString dir = qEnvironmentVariable("WELKA_SNAPSHOT_DIR"); !dir.isEmpty())
            main->grab().save(QDir(dir).filePath(QStringLiteral("loads-%1.png").arg(QLatin1String(c.vehicle))));
    }
}

TEST_F(LoadsOnTheDrawing, DraggingAndNudgingALoad) {
    chooseVehicle("MW-4X2-01");
    addFreeBlock(kBlock);
    const std::int32_t x0 = load(1).Xpos;
    const std::int32_t y0 = load(1).Ypos;
    const QPoint from = centreOf(load(1).ObjectNr);
    const QPoint to = from + QPoint(40, -30);
    drag(from, to);
    const std::int32_t dx = drawingX(to.x()) - drawingX(from.x());
    EXPECT_EQ(load(1).Xpos, x0 + dx);
    EXPECT_EQ(load(1).Ypos, y0);  // without Shift the load stays on its level
    EXPECT_EQ(legend(load(1).FirstLegendaRow + 5, 1), QString::fromStdString(rt::FormatThousands(x0 + dx - 750 - 2300)) + " mm");
    // Shares at the new place: the centre lies Xpos - 750 + 1000 - 1400 behind the front axle.
    const std::int32_t rear = static_cast<std::int32_t>(std::nearbyint(5000.0 * (load(1).Xpos - 750 + 1000 - 1400) / 4800));
    EXPECT_NEAR(view().CurrentLorry->RearLoadMass.Item(1).ExtraMass, rear, 1);
    EXPECT_FALSE(view().DraggingLoad);

    drag(centreOf(load(1).ObjectNr), centreOf(load(1).ObjectNr) + QPoint(0, 20), Qt::ShiftModifier);
    EXPECT_GT(load(1).Ypos, y0);

    md().CurrentObject(load(1).ObjectNr);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int32_t step;
    } nudges[] = {{Qt::Key_Right, {}, 1},
                  {Qt::Key_Right, Qt::ShiftModifier, 10},
                  {Qt::Key_Right, Qt::ControlModifier, 100},
                  {Qt::Key_Left, {}, -1},
                  {Qt::Key_Left, Qt::ControlModifier, -100},
                  {Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, 1},
                  {Qt::Key_Up, {}, 0}};
    for (const auto& n : nudges) {
        const std::int32_t before = load(1).Xpos;
        QTest::keyClick(&md(), n.key, n.modifiers);
        EXPECT_EQ(load(1).Xpos, before + n.step) << n.key;
    }
    const std::int32_t rear2 = static_cast<std::int32_t>(std::nearbyint(5000.0 * (load(1).Xpos - 750 + 1000 - 1400) / 4800));
    EXPECT_NEAR(view().CurrentLorry->RearLoadMass.Item(1).ExtraMass, rear2, 1);
}

TEST_F(LoadsOnTheDrawing, AFailedMouseHandlerEndsTheDrag) {
    chooseVehicle("MW-4X2-01");
    addFreeBlock(kBlock);
    const QPoint from = centreOf(load(1).ObjectNr);
    QTest::mousePress(&md(), Qt::LeftButton, {}, from);
    ASSERT_TRUE(view().DraggingLoad);
    view().DraggedLoadIndex = 2;  // a load that is not there: the move fails
    MessageBoxScript::ClearShown();
    QTest::mouseMove(&md(), from + QPoint(20, 0));
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_FALSE(view().DraggingLoad);
    // The release went to the message: later moves move nothing and say nothing.
    const std::int32_t x = load(1).Xpos;
    QTest::mouseMove(&md(), from + QPoint(40, 0));
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_EQ(load(1).Xpos, x);
    QTest::mouseRelease(&md(), Qt::LeftButton, {}, from + QPoint(40, 0));
}

TEST_F(LoadsOnTheDrawing, AVehicleChangeThatFailsLeavesEverythingAsItWas) {
    // A lorry whose laden loads equal its empty loads: no rated position.
    mdMain::MainDatabase->Execute(
        QStringLiteral("UPDATE Voertuig SET [Voe-DrukVoorasBeladen] = [Voe-DrukVoorasLeeg], "
                       "[Voe-DrukAchterasBeladen] = [Voe-DrukAchterasLeeg] WHERE [voe-IDCode] = 'MW-6X2-01'"));
    chooseVehicle("MW-4X2-01");
    addFreeBlock(kBlock);
    addFreeBlock({3000, 1500, 4000, 1500});
    md().CurrentObject(load(2).ObjectNr);
    QTest::keyClick(&md(), Qt::Key_Right, Qt::ControlModifier);

    struct Seen {
        QStringList legend0, legend1;
        std::vector<std::int32_t> positions, shares1, shares2;
        QString front, rear, length, gross;
        std::uint32_t header1 = 0, header2 = 0;
        std::int32_t pageWidth = 0;
        std::string code;
    };
    const auto seen = [&] {
        Seen s;
        for (int r = 0; r < view().LegendaGrid->Rows(); ++r) {
            s.legend0 << legend(r, 0);
            s.legend1 << legend(r, 1);
        }
        for (int i = 1; i <= view().PlacedLoads.Count(); ++i) {
            s.positions.push_back(load(i).Xpos);
            s.positions.push_back(load(i).Ypos);
        }
        s.shares1 = shares(1);
        s.shares2 = shares(2);
        s.front = text(view().CurrentLorry->FrontAxes.ObjectNr);
        s.rear = text(view().CurrentLorry->RearAxes.ObjectNr);
        s.length = panel(2);
        s.gross = panel(4);
        for (auto [i, colour] : {std::pair{1, &s.header1}, std::pair{2, &s.header2}}) {
            view().LegendaGrid->Row(load(i).FirstLegendaRow);
            view().LegendaGrid->Col(0);
            *colour = view().LegendaGrid->CellBackColor();
        }
        s.pageWidth = md().PageWidth();
        s.code = view().CurrentLorry->VehicleCode;
        return s;
    };
    const Seen before = seen();
    EXPECT_EQ(before.header2, 255u);  // load 2 selected
    md().CurrentObject(load(2).ObjectNr);

    MessageBoxScript::ClearShown();
    chooseVehicle("MW-6X2-01");
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_EQ(calcviewtest::lastMessage(), "Die Daten des Fahrzeugs \u201EMotorwagen 6x2 Nachlaufachse\u201C (MW-6X2-01) erlauben "
                             "keine Berechnung. Bitte korrigieren Sie sie in der Fahrzeugansicht. [11]");
    ASSERT_TRUE(view().CurrentLorry);
    EXPECT_EQ(md().CurrentObject(), load(2).ObjectNr);
    const Seen after = seen();
    EXPECT_EQ(after.legend0, before.legend0);
    EXPECT_EQ(after.legend1, before.legend1);
    EXPECT_EQ(after.positions, before.positions);
    EXPECT_EQ(after.shares1, before.shares1);
    EXPECT_EQ(after.shares2, before.shares2);
    EXPECT_EQ(after.front, before.front);
    EXPECT_EQ(after.rear, before.rear);
    EXPECT_EQ(after.length, before.length);
    EXPECT_EQ(after.gross, before.gross);
    EXPECT_EQ(after.header1, before.header1);
    EXPECT_EQ(after.header2, before.header2);
    EXPECT_EQ(after.pageWidth, before.pageWidth);
    EXPECT_EQ(after.code, before.code);

    // Every load is whole again: it can be dragged without a message.
    const std::int32_t x = load(2).Xpos;
    drag(centreOf(load(2).ObjectNr), centreOf(load(2).ObjectNr) + QPoint(30, 0));
    EXPECT_GT(load(2).Xpos, x);
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);

    // A load added to that lorry alone gets the same message.
    deleteAllLoads();
    chooseVehicle("MW-6X2-01");
    ASSERT_EQ(view().CurrentLorry->VehicleCode, "MW-6X2-01");
    MessageBoxScript::ClearShown();
    addFreeBlock(kBlock);
    EXPECT_EQ(view().PlacedLoads.Count(), 0);
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_TRUE(calcviewtest::lastMessage().endsWith("Fahrzeugansicht. [11]"));
}

// A trailer with a lifted axle comes back whole: the axle drawn lifted and
// the legend's values of the lifted state in italics.
TEST_F(LoadsOnTheDrawing, AFailedVehicleChangeKeepsALiftedAxleAndItsMarks) {
    mdMain::MainDatabase->Execute(
        QStringLiteral("UPDATE Voertuig SET [Voe-DrukVoorasBeladen] = [Voe-DrukVoorasLeeg], "
                       "[Voe-DrukAchterasBeladen] = [Voe-DrukAchterasLeeg] WHERE [voe-IDCode] = 'MW-6X2-01'"));
    chooseVehicle("ZM-4X2-01", "AL-PL-136");
    addFreeBlock(kBlock);
    {
        Trailer& t = view().CurrentCombination->RearTrailer;
        const QPoint p = centreOf(t.RearAxes.Item(1).ObjectNr);
        QTest::mouseMove(&md(), p);
        QTest::mouseDClick(&md(), Qt::LeftButton, {}, p);
        ASSERT_TRUE(t.RearAxes.Item(1).Lifted);
    }
    const auto italicRows = [&] {
        std::vector<int> rows;
        MSFlexGrid& grid = *view().LegendaGrid;
        for (int r = 0; r < grid.Rows(); ++r)
            for (int c = 0; c < 2; ++c) {
                grid.Row(r);
                grid.Col(c);
                if (grid.CellFontItalic())
                    rows.push_back(r * 2 + c);
            }
        return rows;
    };
    const auto liftedWheel = [&] {
        const Trailer& t = view().CurrentCombination->RearTrailer;
        md().CurrentObject(t.RearAxes.Item(1).ObjectNr);
        return std::pair{t.RearAxes.Item(1).Lifted, md().ObjectBottom()};
    };
    const std::vector<int> italicBefore = italicRows();
    ASSERT_FALSE(italicBefore.empty());
    const auto wheelBefore = liftedWheel();
    QStringList legendBefore;
    for (int r = 0; r < view().LegendaGrid->Rows(); ++r)
        legendBefore << legend(r, 0) + " | " + legend(r, 1);

    MessageBoxScript::ClearShown();
    chooseVehicle("MW-6X2-01");
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    ASSERT_TRUE(view().CurrentCombination);
    QStringList legendAfter;
    for (int r = 0; r < view().LegendaGrid->Rows(); ++r)
        legendAfter << legend(r, 0) + " | " + legend(r, 1);
    EXPECT_EQ(legendAfter, legendBefore);
    EXPECT_EQ(italicRows(), italicBefore);
    EXPECT_EQ(liftedWheel(), wheelBefore);
    // The pointer leaves the axle: a later move onto the same place of the
    // screen would otherwise bring no move event.
    QTest::mouseMove(&md(), QPoint(3, 3));
}

// The telescoping trailer's rear end, current and marked before a failed
// vehicle change, is so again: the arrow keys go on telescoping it.
TEST_F(LoadsOnTheDrawing, AFailedVehicleChangeKeepsTheRearEndCurrent) {
    mdMain::MainDatabase->Execute(
        QStringLiteral("UPDATE Voertuig SET [Voe-DrukVoorasBeladen] = [Voe-DrukVoorasLeeg], "
                       "[Voe-DrukAchterasBeladen] = [Voe-DrukAchterasLeeg] WHERE [voe-IDCode] = 'MW-6X2-01'"));
    chooseVehicle("ZM-4X2-01", "AL-TELE-01");
    addFreeBlock(kBlock);
    {
        // A click on the rear end's own lines, which marks it as well.
        const std::int32_t end = view().CurrentCombination->RearTrailer.ObjectEnd;
        md().CurrentObject(end);
        const QPoint from = pixelAt(md().ObjectLeft(), md().ObjectTop());
        const QPoint to = pixelAt(md().ObjectRight(), md().ObjectBottom());
        QPoint on;
        for (int x = from.x(); x <= to.x() && on.isNull(); ++x)
            for (int y = from.y(); y <= to.y() && on.isNull(); ++y)
                if (md().ObjectAt(md().PixelToX(x), md().PixelToY(y), 0) == end)
                    on = {x, y};
        ASSERT_FALSE(on.isNull());
        QTest::mouseClick(&md(), Qt::LeftButton, {}, on);
        ASSERT_EQ(md().CurrentObject(), end);
        ASSERT_EQ(md().SelectedObjects(), std::vector<std::int32_t>{end});
    }
    const std::int32_t extended = view().CurrentCombination->RearTrailer.Extended;
    QTest::keyClick(&md(), Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(view().CurrentCombination->RearTrailer.Extended, extended + 100);

    MessageBoxScript::ClearShown();
    chooseVehicle("MW-6X2-01");
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    ASSERT_TRUE(view().CurrentCombination);
    const Trailer& t = view().CurrentCombination->RearTrailer;
    EXPECT_EQ(md().CurrentObject(), t.ObjectEnd);
    EXPECT_EQ(md().SelectedObjects(), std::vector<std::int32_t>{t.ObjectEnd});
    QTest::keyClick(&md(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(t.Extended, extended + 200);
}

TEST_F(LoadsOnTheDrawing, AFailedFirstLoadLeavesTheTrailerTelescopedAsItWas) {
    // Laden loads equal to the empty ones: no rated position on this trailer.
    mdMain::MainDatabase->Execute(
        QStringLiteral("UPDATE Voertuig SET [Voe-DrukAchterasBeladen] = [Voe-DrukAchterasLeeg], "
                       "[Voe-DrukKoppelBeladen] = [Voe-DrukKoppelLeeg] WHERE [voe-IDCode] = 'AL-TELE-01'"));
    chooseVehicle("ZM-4X2-01", "AL-TELE-01");
    Trailer& t = view().CurrentCombination->RearTrailer;
    md().CurrentObject(t.ObjectEnd);
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(&md(), Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(t.Extended, 1500);
    const std::int32_t addRear = t.AddRearLoad;
    const QString rear = text(t.RearAxes.ObjectNr);
    md().CurrentObject(t.ObjectEnd);
    const std::int32_t endLeft = md().ObjectLeft();

    MessageBoxScript::ClearShown();
    addFreeBlock({15000, 1000, 10000, 7500});  // would telescope the trailer anew
    EXPECT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_EQ(view().PlacedLoads.Count(), 0);
    Trailer& after = view().CurrentCombination->RearTrailer;
    EXPECT_EQ(after.Extended, 1500);
    EXPECT_EQ(after.AddRearLoad, addRear);
    EXPECT_EQ(legend(after.ExtendGridRow, 1), "1.500 mm");
    EXPECT_EQ(text(after.RearAxes.ObjectNr), rear);
    md().CurrentObject(after.ObjectEnd);
    EXPECT_EQ(md().ObjectLeft(), endLeft);
}

// A free text at the right end of a long page stands there again after a
// vehicle change or a telescoping first load that fails and is taken back,
// on the screen and on paper, and is dragged from there; a change that
// succeeds to a shorter vehicle brings it in with the page's edge.
TEST_F(LoadsOnTheDrawing, AFailedVehicleChangePutsAFreeTextBackWhereItStood) {
    const auto noCalculation = [](const char* code, const char* columns) {
        mdMain::MainDatabase->Execute(QStringLiteral("UPDATE Voertuig SET %1 WHERE [voe-IDCode] = '%2'")
                                          .arg(QLatin1String(columns), QLatin1String(code)));
    };
    noCalculation("MW-6X2-01", "[Voe-DrukVoorasBeladen] = [Voe-DrukVoorasLeeg], "
                               "[Voe-DrukAchterasBeladen] = [Voe-DrukAchterasLeeg]");
    main->resize(1400, 500);  // a legend longer than its pane
    QCoreApplication::processEvents();
    struct Stand {
        std::int32_t storedX, storedY, drawnLeft, drawnTop, drawnRight;
        bool operator==(const Stand&) const = default;
    };
    const auto stand = [&] {
        md().CurrentObject(view().TextBoxObjectNrs[0]);
        return Stand{view().TextBoxX[0], view().TextBoxY[0], md().ObjectLeft(), md().ObjectTop(), md().ObjectRight()};
    };
    const auto printedText = [&] {
        const auto [words, column] = printPage();
        for (const testsupport::PdfWord& w : words)
            if (w.text == QLatin1String("Zurrgurte") && w.xMax < column)
                return w.xMin;
        return 0.0;
    };
    const auto telescope = [&] {
        md().CurrentObject(view().CurrentCombination->RearTrailer.ObjectEnd);
        for (int i = 0; i < 15; ++i)
            QTest::keyClick(&md(), Qt::Key_Right, Qt::ControlModifier);
        ASSERT_EQ(view().CurrentCombination->RearTrailer.Extended, 1500);
    };
    const auto takenBack = [&](const std::function<void()>& fail, bool legendScrolls) {
        const Stand before = stand();
        ASSERT_EQ(before.drawnRight, md().PageWidth());
        ASSERT_GT(before.storedX, 11000);
        const double printedBefore = printedText();
        ASSERT_GT(printedBefore, 0);
        const std::int32_t page = md().PageWidth();
        // The legend scrolled to its end, as the user left it.
        QScrollBar& legendBar = *view().LegendaGrid->view()->verticalScrollBar();
        legendBar.setValue(legendBar.maximum());
        const int scrolled = legendBar.value();
        if (legendScrolls) {
            ASSERT_GT(scrolled, 0);
        }

        MessageBoxScript::ClearShown();
        fail();
        ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
        EXPECT_TRUE(calcviewtest::lastMessage().endsWith("[11]")) << calcviewtest::lastMessage().toStdString();
        ASSERT_TRUE(view().CurrentCombination);
        EXPECT_EQ(md().PageWidth(), page);
        EXPECT_EQ(stand(), before);
        QCoreApplication::processEvents();
        EXPECT_EQ(legendBar.value(), scrolled);
        EXPECT_DOUBLE_EQ(printedText(), printedBefore);

        // Grabbed where it is shown, it follows the pointer from there.
        const QPoint from = centreOf(view().TextBoxObjectNrs[0]);
        drag(from, from + QPoint(-40, 0));
        EXPECT_EQ(view().TextBoxX[0], before.storedX + drawingX(from.x() - 40) - drawingX(from.x()));
        EXPECT_EQ(stand().drawnLeft, view().TextBoxX[0]);
    };

    for (const char* semiTrailer : {"AL-PL-136", "AL-TELE-01"}) {
        SCOPED_TRACE(semiTrailer);
        deleteAllLoads();
        chooseVehicle("ZM-4X2-01", semiTrailer);
        addFreeBlock(kBlock);
        if (view().CurrentCombination->RearTrailer.ObjectEnd > 0)
            telescope();
        if (view().TextBoxCount == 0)
            addText(QStringLiteral("Zurrgurte"));
        textToTheRightEnd();
        takenBack([&] { chooseVehicle("MW-6X2-01"); }, true);
    }

    // A change that succeeds to a shorter vehicle brings the text in with
    // the page's edge, on the screen and on paper.
    textToTheRightEnd();
    chooseVehicle("MW-4X2-01");
    ASSERT_TRUE(view().CurrentLorry);
    const Stand pulled = stand();
    EXPECT_EQ(pulled.drawnRight, md().PageWidth());
    EXPECT_EQ(pulled.storedX, pulled.drawnLeft);
    EXPECT_EQ(pulled.storedY, pulled.drawnTop);
    EXPECT_GT(printedText(), 0);

    // A first load that would telescope a trailer whose data give no rated
    // position: the trailer and the text are taken back.
    noCalculation("AL-TELE-01", "[Voe-DrukAchterasBeladen] = [Voe-DrukAchterasLeeg], "
                                "[Voe-DrukKoppelBeladen] = [Voe-DrukKoppelLeeg]");
    deleteAllLoads();
    chooseVehicle("ZM-4X2-01", "AL-TELE-01");
    telescope();
    textToTheRightEnd();
    takenBack([&] { addFreeBlock({15000, 1000, 10000, 7500}); }, false);
}

TEST_F(LoadsOnTheDrawing, ACopyWhosePictureCannotBeCopiedIsNotAdded) {
    chooseVehicle("MW-4X2-01");
    addStoredLoad(QStringLiteral("Minibagger 5 t"));
    ASSERT_EQ(view().PlacedLoads.Count(), 1);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(load(1).sImageFile)));
    const int rows = view().LegendaGrid->Rows();
    MessageBoxScript::ClearShown();
    md().CurrentObject(load(1).ObjectNr);
    emit main->SSATBMain().ToolClick(&main->SSATBMain().Tools(QStringLiteral("ID_Copy")));
    EXPECT_EQ(view().PlacedLoads.Count(), 1);
    EXPECT_EQ(view().LegendaGrid->Rows(), rows);
    EXPECT_EQ(view().CurrentLorry->FrontLoadMass.Count(), 1);
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
    EXPECT_TRUE(calcviewtest::lastMessage().endsWith("[53]"));
}

// Pictures that cannot be read are told in German: a placed load whose copy
// has gone is drawn as a grey block and told once, however often it is
// drawn again; a library load whose picture is missing is not added.
TEST_F(LoadsOnTheDrawing, MissingPicturesAreToldInGerman) {
    chooseVehicle("MW-4X2-01");
    addStoredLoad(QStringLiteral("Minibagger 5 t"));
    ASSERT_EQ(view().PlacedLoads.Count(), 1);
    const QString copy = QString::fromStdString(load(1).sImageFile);
    ASSERT_TRUE(QFile::remove(copy));
    MessageBoxScript::ClearShown();
    addFreeBlock(kBlock);
    addFreeBlock(kBlock);
    EXPECT_EQ(view().PlacedLoads.Count(), 3);
    const QString asBlock = QStringLiteral("Das Bild %1 der Ladung \u201EMinibagger 5 t\u201C fehlt oder ist nicht lesbar. "
                                           "Die Ladung wird als grauer Block gezeichnet. [53]")
                                .arg(QDir::toNativeSeparators(copy));
    EXPECT_EQ(calcviewtest::shownPrompts(), QStringList({asBlock}));

    // The library's picture goes (another workstation deletes the drawing)
    // while the dialog shows its preview.
    const QString picture = DataFiles::LoadPictureFile(mdMain::DataPath, load(1).ImageFileNr);
    QFile::copy(picture, picture + ".kept");
    for (int attempt = 0; attempt < 2; ++attempt) {
        MessageBoxScript::ClearShown();
        selectLoad([&](dlgLoadSelect& d) {
            QFile::copy(picture + ".kept", picture);
            SSNodes& nodes = d.LoadTree->Nodes();
            for (int i = 1; i <= nodes.Count(); ++i)
                if (nodes.Item(i).Text() == QStringLiteral("Minibagger 5 t"))
                    click(*d.LoadTree, nodes.Item(i));
            ASSERT_TRUE(QFile::remove(picture));
            d.bntOk->click();
        });
        EXPECT_EQ(view().PlacedLoads.Count(), 3);
        EXPECT_EQ(calcviewtest::shownPrompts(),
                  QStringList({QStringLiteral("Das Bild %1 der Ladung \u201EMinibagger 5 t\u201C fehlt oder ist nicht "
                                              "lesbar. Die Ladung wird nicht hinzugef\u00FCgt. [53]")
                                   .arg(QDir::toNativeSeparators(picture))}));
    }
}

// A library picture that is no file is told for what it is, and a
// member's link in place of Drawings is told as the administrator's
// matter: the load is not added, and nothing where the link leads is read.
TEST_F(LoadsOnTheDrawing, APictureThatIsNoFileIsToldForWhatItIs) {
    chooseVehicle("MW-4X2-01");
    const QString picture = DataFiles::LoadPictureFile(mdMain::DataPath, 2);
    const QByteArray path = QFile::encodeName(picture);
    const auto refused = [&](const QString& cause) {
        return QStringList{QStringLiteral("Das Bild %1 der Ladung „Minibagger 5 t“ kann nicht gelesen werden: %2. Die "
                                          "Ladung wird nicht hinzugefügt. [75]")
                               .arg(QDir::toNativeSeparators(picture), cause)};
    };
    ASSERT_TRUE(QFile::rename(picture, picture + ".real"));
    ASSERT_EQ(::symlink("QP000002.QMV.real", path.constData()), 0);
    MessageBoxScript::ClearShown();
    addStoredLoad(QStringLiteral("Minibagger 5 t"));
    EXPECT_EQ(calcviewtest::shownPrompts(),
              refused(QStringLiteral("Das ist keine gewöhnliche Datei, sondern eine symbolische Verknüpfung")));
    ASSERT_TRUE(QFile::remove(picture));
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    MessageBoxScript::ClearShown();
    addStoredLoad(QStringLiteral("Minibagger 5 t"));
    EXPECT_EQ(calcviewtest::shownPrompts(),
              refused(QStringLiteral("Das ist keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)")));
    EXPECT_EQ(view().PlacedLoads.Count(), 0);
    ASSERT_TRUE(QFile::remove(picture));
    ASSERT_TRUE(QFile::rename(picture + ".real", picture));

    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root";
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("QP000002.QMV"));
    ASSERT_TRUE(QFile::copy(picture, secret));
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    const QString drawings = DataFiles::DrawingsFolder(mdMain::DataPath);
    ASSERT_TRUE(QFile::rename(drawings, drawings + ".real"));
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), QFile::encodeName(drawings).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(drawings).constData(), 65534, 65534), 0);
    MessageBoxScript::ClearShown();
    addStoredLoad(QStringLiteral("Minibagger 5 t"));
    EXPECT_EQ(view().PlacedLoads.Count(), 0);
    const QStringList shown = calcviewtest::shownPrompts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("kann nicht gelesen werden: Der Ordner der Zeichnungen '%1' ist eine "
                                                 "symbolische Verknüpfung des Benutzers nobody. Das Programm folgt "
                                                 "ihr nicht")
                                      .arg(drawings)))
        << shown[0].toStdString();
    EXPECT_EQ(QDir(LoadTempFiles::Folder()).entryList(QDir::Files).filter(QStringLiteral("wlk")), QStringList());
    ASSERT_TRUE(QFile::remove(drawings));
    ASSERT_TRUE(QFile::rename(drawings + ".real", drawings));
}

// A library drawing saved before anything was drawn is not told as a
// missing or unreadable file, but as a load still to be drawn: at the
// dialog's OK, and where the view takes the load.
TEST_F(LoadsOnTheDrawing, ALoadWithAnEmptyDrawingIsToldToBeDrawnFirst) {
    chooseVehicle("MW-4X2-01");
    const QString picture = DataFiles::LoadPictureFile(mdMain::DataPath, 2);
    const auto makeEmpty = [&] {
        mdraw::Drawing nothing;
        nothing.Navigate(mdraw::kNavigateAll);
        nothing.SaveFile(picture, mdraw::kFileChosenAsPicture);
    };
    const QStringList told{QStringLiteral("Die Ladung „Minibagger 5 t“ hat noch keine Zeichnung: die Datei %1 "
                                          "ist leer. Bitte zeichnen Sie die Ladung in der Ladungsansicht. Die Ladung "
                                          "wird nicht hinzugefügt.")
                               .arg(QDir::toNativeSeparators(picture))};
    const auto chooseMinibagger = [](dlgLoadSelect& d) {
        SSNodes& nodes = d.LoadTree->Nodes();
        for (int i = 1; i <= nodes.Count(); ++i)
            if (nodes.Item(i).Text() == QStringLiteral("Minibagger 5 t"))
                click(*d.LoadTree, nodes.Item(i));
    };
    for (const bool keepRatio : {true, false}) {
        SCOPED_TRACE(keepRatio);
        // Empty when chosen: OK says so and the dialog stays open.
        makeEmpty();
        MessageBoxScript::ClearShown();
        selectLoad([&](dlgLoadSelect& d) {
            chooseMinibagger(d);
            d.bntOk->click();
            EXPECT_EQ(calcviewtest::shownPrompts(), told);
            EXPECT_TRUE(d.isVisible());
            d.btnCancel->click();
        });
        EXPECT_EQ(view().PlacedLoads.Count(), 0);

        // Drawn when chosen, emptied before the view takes it.
        calcviewtest::WritePicture(picture, 2000, 500);
        MessageBoxScript::ClearShown();
        selectLoad([&](dlgLoadSelect& d) {
            click(*d.LoadTree, d.LoadTree->Nodes().Item(QStringLiteral("2")));
            d.chkRatio->setChecked(keepRatio);
            d.fpWidth->setValue(5600);
            d.fpHeight->setValue(keepRatio ? 0 : 2500);
            d.fpWeight->setValue(5000);
            d.fpMiddle->setValue(2400);
            makeEmpty();
            d.bntOk->click();
        });
        EXPECT_EQ(view().PlacedLoads.Count(), 0);
        EXPECT_EQ(calcviewtest::shownPrompts(),
                  QStringList{QString(told[0]).replace(QStringLiteral("Minibagger 5 t"), QStringLiteral("Kettenbagger"))});
    }
}

TEST_F(LoadsOnTheDrawing, ThePageWidensForALoadMovedBeyondIt) {
    chooseVehicle("MW-4X2-01");  // VZ-Bak 2300 + Bak 7200: a vehicle area of 9500
    addFreeBlock(kBlock);
    ASSERT_EQ(load(1).Xpos, 4981);
    ASSERT_EQ(view().VehicleDrawingWidth, 9500);
    // Nudged 4269 back: its rear end 1000 behind the platform.
    md().CurrentObject(load(1).ObjectNr);
    for (const auto& [modifiers, count] : {std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), 42},
                                           std::pair{Qt::KeyboardModifiers(Qt::ShiftModifier), 6},
                                           std::pair{Qt::KeyboardModifiers(), 9}})
        for (int k = 0; k < count; ++k)
            QTest::keyClick(&md(), Qt::Key_Right, modifiers);
    EXPECT_EQ(load(1).Xpos, 9250);
    EXPECT_EQ(view().VehicleDrawingWidth, 10500);
    EXPECT_EQ(md().PageWidth(), 12000);
    EXPECT_EQ(md().CurrentObject(), load(1).ObjectNr);  // still the load to nudge
    EXPECT_EQ(legend(load(1).FirstLegendaRow + 5, 1), "6.200 mm");
    QTest::keyClick(&md(), Qt::Key_Right);
    EXPECT_EQ(load(1).Xpos, 9251);
    EXPECT_EQ(view().VehicleDrawingWidth, 10501);
    // Nudged forward, the page gives the room back.
    QTest::keyClick(&md(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(load(1).Xpos, 9241);
    EXPECT_EQ(view().VehicleDrawingWidth, 10491);
    EXPECT_EQ(md().PageWidth(), 11991);

    // Dragged on: the page follows, as wide as a redraw makes it.
    drag(centreOf(load(1).ObjectNr), centreOf(load(1).ObjectNr) + QPoint(60, 0));
    EXPECT_GT(load(1).Xpos, 9251);
    EXPECT_EQ(view().VehicleDrawingWidth, 9500 + load(1).Xpos - 750 - 2300 + 2000 - 7200);
    EXPECT_EQ(md().PageWidth(), view().VehicleDrawingWidth + 1500);
}

// The page takes in the load whose rear end lies furthest back, whichever
// place it has in the list, on the screen, in the status bar and on paper.
TEST_F(LoadsOnTheDrawing, ThePageHoldsEveryLoadWhateverTheirOrder) {
    chooseVehicle("MW-4X2-01");  // floor from 3050, 7200 long; a vehicle area of 9500
    addFreeBlock({6000, 1000, 3000, 3000});
    addFreeBlock({3000, 1000, 2000, 1500});
    ASSERT_EQ(load(2).Xpos, 3050);
    ASSERT_LE(load(1).Xpos + 6000, 3050 + 7200);
    const auto rightOfPage = [&] { return md().PageWidth() - Layout::DrawingFrontX; };
    const auto rightOf = [&](int i) {
        md().CurrentObject(load(i).ObjectNr);
        return md().ObjectRight();
    };
    // Load 2 nudged 6000 back: its rear end 1800 behind the platform.
    md().CurrentObject(load(2).ObjectNr);
    for (int k = 0; k < 60; ++k)
        QTest::keyClick(&md(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(load(2).Xpos, 9050);
    EXPECT_EQ(view().VehicleDrawingWidth, 9500 + 1800);
    EXPECT_LE(rightOf(2), rightOfPage());

    // Dragged further back with the mouse: the page follows.
    drag(centreOf(load(2).ObjectNr), centreOf(load(2).ObjectNr) + QPoint(50, 0));
    ASSERT_GT(load(2).Xpos, 9050);
    EXPECT_EQ(view().VehicleDrawingWidth, load(2).Xpos + 3000 - 750);
    EXPECT_LE(rightOf(2), rightOfPage());
    EXPECT_EQ(panel(2), QString::fromStdString(rt::FormatThousands((load(2).Xpos + 3000 - 750 + 5) / 10 * 10)) + " mm");

    if (const QString dir = qEnvironmentVariable("WELKA_SNAPSHOT_DIR"); !dir.isEmpty())
        main->grab().save(QDir(dir).filePath(QStringLiteral("page-holds-every-load.png")));

    // A redraw (another load added) keeps the page as wide.
    const std::int32_t width = view().VehicleDrawingWidth;
    addFreeBlock({1000, 500, 500, 500});
    EXPECT_EQ(view().VehicleDrawingWidth, width);

    // On paper the drawing stands left of the data column. The numbers of
    // loads 1 and 2 give its scale; load 2's rear end must stay left of
    // the column too, not run under it or be cut off.
    const auto [words, column] = printPage();
    ASSERT_GT(column, 0);
    const double first = printedNumber(words, column, "1");
    const double second = printedNumber(words, column, "2");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const double scale = (second - first) / (load(2).Xpos - load(1).Xpos);
    ASSERT_GT(scale, 0);
    const double rearEnd = second + scale * (rightOf(2) - load(2).Xpos);
    EXPECT_LT(rearEnd, column);
}

// A load dragged in front of the vehicle stops at the page's left edge.
TEST_F(LoadsOnTheDrawing, ALoadStopsAtThePagesLeftEdge) {
    chooseVehicle("MW-4X2-01");
    addFreeBlock(kBlock);
    const QPoint from = centreOf(load(1).ObjectNr);
    drag(from, {2, from.y()});
    EXPECT_EQ(load(1).Xpos, 0);
    md().CurrentObject(load(1).ObjectNr);
    EXPECT_EQ(md().ObjectLeft(), 0);
    QTest::keyClick(&md(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(load(1).Xpos, 0);
    EXPECT_EQ(legend(load(1).FirstLegendaRow + 5, 1), QString::fromStdString(rt::FormatThousands(-750 - 2300)) + " mm");
    QTest::keyClick(&md(), Qt::Key_Right);
    EXPECT_EQ(load(1).Xpos, 1);
}

// During a drag the page keeps the size and scale of the press: the load
// moves by the pointer's travel and no more, past the drawing's right edge
// too. The release fits the page to where the load was left, wider or
// narrower again.
TEST_F(LoadsOnTheDrawing, ADraggedLoadMovesByThePointersTravelAndTheReleaseFitsThePage) {
    struct Case {
        const char* vehicle;
        const char* semiTrailer;
    };
    const Case cases[] = {{"MW-6X4-01", nullptr}, {"AH-PL-01", nullptr}, {"ZM-4X2-01", "AL-PL-136"},
                          {"ZM-6X2-01", "AL-JD-01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        deleteAllLoads();
        chooseVehicle(c.vehicle, c.semiTrailer);
        addStoredLoad(QStringLiteral("40-Fu\u00DF-Container beladen"));
        addStoredLoad(QStringLiteral("Coil 25 t"));
        ASSERT_EQ(view().PlacedLoads.Count(), 2);
        MessageBoxScript::ClearShown();
        const std::int32_t pageBefore = md().PageWidth();
        const std::int32_t x0 = load(2).Xpos;
        const std::int32_t y0 = load(2).Ypos;
        const QPoint from = centreOf(load(2).ObjectNr);
        // Drawing units per pixel at the press.
        const double perPixel = md().PageWidth() / (md().ViewWidth() / mdraw::kTwipsPerPixel);
        const int beyond = pixelAt(md().PageWidth(), 0).x() + 80;
        ASSERT_LT(from.x(), beyond);

        QTest::mousePress(&md(), Qt::LeftButton, {}, from);
        ASSERT_TRUE(view().DraggingLoad);
        for (int px = from.x() + 3; px <= beyond; px += 3) {
            QTest::mouseMove(&md(), {px, from.y()});
            const double travel = (px - from.x()) * perPixel;
            const std::int32_t moved = load(2).Xpos - x0;
            // One unit for the pointer's rounding to whole drawing units.
            if (moved > travel + 1 || moved < travel - 1 || load(2).Ypos != y0 ||
                !MessageBoxScript::ShownBoxes().empty()) {
                ADD_FAILURE() << "at pixel " << px << ": moved " << moved << " for a travel of " << travel
                              << ", messages " << calcviewtest::shownPrompts().join(" | ").toStdString();
                break;
            }
        }
        QTest::mouseRelease(&md(), Qt::LeftButton, {}, {beyond, from.y()});
        EXPECT_FALSE(view().DraggingLoad);
        EXPECT_GT(md().PageWidth(), pageBefore);
        EXPECT_EQ(md().PageWidth(), view().VehicleAreaWidth() + 2 * Layout::DrawingFrontX);
        for (int i = 1; i <= 2; ++i) {
            md().CurrentObject(load(i).ObjectNr);
            EXPECT_GE(md().ObjectLeft(), 0) << i;
            EXPECT_LE(md().ObjectRight(), md().PageWidth()) << i;
            EXPECT_GE(md().ObjectTop(), 0) << i;
            EXPECT_LE(md().ObjectBottom(), Layout::RoadLevelY) << i;
        }
        EXPECT_EQ(md().CurrentObject(), load(2).ObjectNr);

        // Back where it was, on the wider page's scale: the page gives the
        // room back, the vehicle is drawn as large as before.
        const double widePerPixel = md().PageWidth() / (md().ViewWidth() / mdraw::kTwipsPerPixel);
        const QPoint back = centreOf(load(2).ObjectNr);
        const int home = pixelAt(x0, 0).x() + back.x() - pixelAt(load(2).Xpos, 0).x();
        QTest::mousePress(&md(), Qt::LeftButton, {}, back);
        for (int px = back.x() - 3; px > home; px -= 3)
            QTest::mouseMove(&md(), {px, back.y()});
        QTest::mouseMove(&md(), {home, back.y()});
        QTest::mouseRelease(&md(), Qt::LeftButton, {}, {home, back.y()});
        EXPECT_NEAR(load(2).Xpos, x0, 2 * widePerPixel);
        EXPECT_EQ(md().PageWidth(), pageBefore);
        EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    }
}

// However far the pointer goes, a load's rear end stops 99,999 mm behind
// the vehicle front, the largest length a load field takes, so no value
// overflows; a load that lies beyond does not jump back.
TEST_F(LoadsOnTheDrawing, ALoadTravelsNoFurtherThanTheLongestLength) {
    constexpr std::int32_t kFarthest = 750 + 99999;
    chooseVehicle("MW-4X2-01");
    addFreeBlock(kBlock);
    addFreeBlock({2000, 1000, 999999, 1000});  // the heaviest load there is
    MessageBoxScript::ClearShown();
    const QPoint from = centreOf(load(2).ObjectNr);
    QTest::mousePress(&md(), Qt::LeftButton, {}, from);
    const int far = from.x() + 20000;  // some 240 m at this scale
    for (const int px : {from.x() + 3000, from.x() + 10000, far})
        QTest::mouseMove(&md(), {px, from.y()});
    EXPECT_EQ(load(2).Xpos + load(2).LoadWidth, kFarthest);
    // Back at once by the pointer's travel, without its way out first.
    const std::int32_t atBound = load(2).Xpos;
    QTest::mouseMove(&md(), {far - 10, from.y()});
    EXPECT_LT(load(2).Xpos, atBound);
    QTest::mouseMove(&md(), {far, from.y()});
    QTest::mouseRelease(&md(), Qt::LeftButton, {}, {far, from.y()});
    EXPECT_EQ(load(2).Xpos + load(2).LoadWidth, kFarthest);
    EXPECT_EQ(md().PageWidth(), view().VehicleAreaWidth() + 2 * Layout::DrawingFrontX);
    // Nudged on, it stays.
    md().CurrentObject(load(2).ObjectNr);
    QTest::keyClick(&md(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(load(2).Xpos, atBound);
    EXPECT_EQ(legend(load(2).FirstLegendaRow + 5, 1),
              QString::fromStdString(rt::FormatThousands(atBound - 750 - 2300)) + " mm");

    // Made longer where it stands, it lies beyond the bound: it goes no
    // further back, and forward by the step.
    changeLoad(2, [](dlgLoadChange& change) { change.fpWidth->setValue(5000); });
    ASSERT_EQ(load(2).LoadWidth, 5000);
    ASSERT_EQ(load(2).Xpos, atBound);
    md().CurrentObject(load(2).ObjectNr);
    QTest::keyClick(&md(), Qt::Key_Right);
    EXPECT_EQ(load(2).Xpos, atBound);
    QTest::keyClick(&md(), Qt::Key_Left);
    EXPECT_EQ(load(2).Xpos, atBound - 1);
    const QPoint grip = centreOf(load(2).ObjectNr);
    drag(grip, grip + QPoint(40, 0));
    EXPECT_EQ(load(2).Xpos, atBound - 1);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

// The page refitted or scrolled while the button is held (an arrow key that
// widens it, a smaller window, the wheel): the next movement is measured from where the pointer
// now is on the page, so what is dragged goes on by the pointer's travel;
// the arrow key's own step is kept.
TEST_F(LoadsOnTheDrawing, AHeldDragGoesOnByThePointersTravelAfterARefit) {
    const auto nudge = [&] { QTest::keyClick(&md(), Qt::Key_Right, Qt::ControlModifier); };
    const auto smaller = [&] {
        main->resize(1100, 650);
        QCoreApplication::processEvents();
    };
    const auto wheel = [&] {
        QWheelEvent turn(QPointF(10, 10), md().mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                         Qt::LeftButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&md(), &turn);
    };
    const auto placed = [&] { return load(1).ObjectNr; };
    const auto loadX = [&] { return load(1).Xpos; };
    const auto text = [&] { return view().TextBoxObjectNrs[0]; };
    const auto textX = [&] { return view().TextBoxX[0]; };
    const auto rearEnd = [&] { return view().CurrentCombination->RearTrailer.ObjectEnd; };
    const auto extended = [&] { return view().CurrentCombination->RearTrailer.Extended; };
    const struct {
        const char* name;
        const char* vehicle;
        const char* semiTrailer;
        Block block;  // longer than the floor, so a nudge back widens the page
        bool withText;
        std::function<void()> refit;
        std::int32_t step;
        std::function<std::int32_t()> object;
        std::function<std::int32_t()> value;
    } cases[] = {
        {"load, arrow key", "MW-4X2-01", nullptr, {9000, 1000, 5000, 4500}, false, nudge, 100, placed, loadX},
        {"load, resize", "MW-4X2-01", nullptr, kBlock, false, smaller, 0, placed, loadX},
        {"text, resize", "MW-4X2-01", nullptr, kBlock, true, smaller, 0, text, textX},
        {"load, wheel", "MW-4X2-01", nullptr, kBlock, false, wheel, 0, placed, loadX},
        {"text, wheel", "MW-4X2-01", nullptr, kBlock, true, wheel, 0, text, textX},
        {"rear end, resize", "ZM-4X2-01", "AL-TELE-01", {15000, 1000, 10000, 7500}, false, smaller, 0, rearEnd,
         extended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main->resize(1400, 800);
        QCoreApplication::processEvents();
        deleteAllLoads();
        chooseVehicle(c.vehicle, c.semiTrailer);
        addFreeBlock(c.block);
        if (c.withText && view().TextBoxCount == 0) {
            addText(QStringLiteral("Zurrgurte"));
            drag(centreOf(text()), pixelAt(md().PageWidth() / 2.0, md().PageHeight() / 2.0));
        }
        MessageBoxScript::ClearShown();
        const QPoint from = centreOf(c.object());
        QTest::mousePress(&md(), Qt::LeftButton, {}, from);
        ASSERT_TRUE(view().DraggingLoad || view().DraggingText || view().DraggingExtension);
        QTest::mouseMove(&md(), from + QPoint(6, 0));
        const std::int32_t before = c.value();
        const double viewWidth = md().ViewWidth();
        const double scroll = md().ScrollX();
        c.refit();
        ASSERT_TRUE(md().ViewWidth() != viewWidth || md().ScrollX() != scroll);
        EXPECT_EQ(c.value(), before + c.step);
        QTest::mouseMove(&md(), from + QPoint(8, 0));
        EXPECT_EQ(c.value(), before + c.step + drawingX(from.x() + 8) - drawingX(from.x() + 6));
        QTest::mouseRelease(&md(), Qt::LeftButton, {}, from + QPoint(8, 0));
        EXPECT_FALSE(view().DraggingLoad || view().DraggingText || view().DraggingExtension);
        EXPECT_EQ(md().PageWidth(), view().VehicleAreaWidth() + 2 * Layout::DrawingFrontX);
        EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    }
}

// A double click lifts what lies under the pointer on the page as it is
// now shown, also when the page was refitted after the last movement.
TEST_F(LoadsOnTheDrawing, ADoubleClickAfterARefitActsWhereThePointerIs) {
    chooseVehicle("ZM-4X2-01", "AL-PL-136");
    const Trailer& t = view().CurrentCombination->RearTrailer;
    const QPoint p = centreOf(t.RearAxes.Item(1).ObjectNr);
    QTest::mousePress(&md(), Qt::LeftButton, {}, p);
    QTest::mouseMove(&md(), p);
    QTest::mouseRelease(&md(), Qt::LeftButton, {}, p);
    main->resize(900, 600);
    QCoreApplication::processEvents();
    md().CurrentObject(t.RearAxes.Item(1).ObjectNr);
    ASSERT_FALSE(md().ObjectLeft() <= drawingX(p.x()) && drawingX(p.x()) <= md().ObjectRight());
    QTest::mouseDClick(&md(), Qt::LeftButton, {}, p);
    EXPECT_FALSE(t.RearAxes.Item(1).Lifted);
    // Over the axle as now shown, it lifts.
    const QPoint q = centreOf(t.RearAxes.Item(1).ObjectNr);
    QTest::mouseMove(&md(), q);
    QTest::mouseDClick(&md(), Qt::LeftButton, {}, q);
    EXPECT_TRUE(t.RearAxes.Item(1).Lifted);
    QTest::mouseMove(&md(), QPoint(3, 3));
    QTest::mouseRelease(&md(), Qt::LeftButton, {}, QPoint(3, 3));
}

// Changing the only load lays the page out anew for it: a free text at the
// right end of the page it widens stays where it stood.
TEST_F(LoadsOnTheDrawing, ChangingTheOnlyLoadLeavesAFreeTextWhereItStood) {
    chooseVehicle("MW-4X2-01");
    addFreeBlock({12000, 1000, 5000, 6000});  // 4,800 mm behind the platform
    addText(QStringLiteral("Zurrgurte"));
    textToTheRightEnd();
    const std::int32_t page = md().PageWidth();
    md().CurrentObject(view().TextBoxObjectNrs[0]);
    ASSERT_EQ(md().ObjectRight(), page);
    const std::int32_t x = view().TextBoxX[0];

    changeLoad(1, [](dlgLoadChange& change) { change.fpWeight->setValue(6000); });
    ASSERT_EQ(load(1).LoadWeight, 6000);
    ASSERT_EQ(md().PageWidth(), page);
    EXPECT_EQ(view().TextBoxX[0], x);
    md().CurrentObject(view().TextBoxObjectNrs[0]);
    EXPECT_EQ(md().ObjectLeft(), x);
}

// A Shift drag stops with the load's top at the page's top and its bottom
// at the road: the load stays on the page, and on the printout.
TEST_F(LoadsOnTheDrawing, AShiftDragKeepsTheLoadOnThePageAndItPrints) {
    chooseVehicle("MW-4X2-01");
    addFreeBlock(kBlock);
    MessageBoxScript::ClearShown();
    for (const int direction : {-1, 1}) {
        SCOPED_TRACE(direction);
        const QPoint from = centreOf(load(1).ObjectNr);
        QTest::mousePress(&md(), Qt::LeftButton, Qt::ShiftModifier, from);
        for (int step = 1; step <= 60; ++step)
            QTest::mouseMove(&md(), from + QPoint(0, direction * 20 * step));
        QTest::mouseRelease(&md(), Qt::LeftButton, Qt::ShiftModifier, from + QPoint(0, direction * 1200));
        md().CurrentObject(load(1).ObjectNr);
        EXPECT_EQ(md().ObjectTop(), direction < 0 ? 0 : Layout::RoadLevelY - 1000);
        EXPECT_EQ(md().ObjectBottom(), direction < 0 ? 1000 : Layout::RoadLevelY);
        EXPECT_EQ(load(1).Ypos, md().ObjectTop());
        const auto [words, column] = printPage();
        ASSERT_GT(column, 0);
        EXPECT_GT(printedNumber(words, column, "1"), 0);
    }
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

TEST_F(LoadsOnTheDrawing, AHeightFromTheDrawingAbove8000IsRefused) {
    chooseVehicle("MW-4X2-01");
    struct Case {
        std::int32_t pictureWidth, pictureHeight, length;
        double height;  // 0: refused
    };
    for (const Case& c : {Case{2000, 500, 6000, 1500}, Case{1000, 3000, 3000, 0}}) {
        calcviewtest::WritePicture(DataFiles::LoadPictureFile(mdMain::DataPath, 1), c.pictureWidth, c.pictureHeight);
        const std::int32_t loads = view().PlacedLoads.Count();
        const std::int32_t counter = LoadTempFiles::TempFileCounter();
        MessageBoxScript::ClearShown();
        selectLoad([&](dlgLoadSelect& d) {
            click(*d.LoadTree, d.LoadTree->Nodes().Item(QStringLiteral("1")));
            ASSERT_TRUE(d.chkRatio->isChecked());
            d.fpWidth->setValue(c.length);
            d.fpWeight->setValue(1000);
            d.fpMiddle->setValue(c.length / 2);
            d.bntOk->click();
        });
        if (c.height > 0) {
            ASSERT_EQ(view().PlacedLoads.Count(), loads + 1);
            EXPECT_DOUBLE_EQ(load(loads + 1).LoadHeight, c.height);
            EXPECT_TRUE(load(loads + 1).KeepRatio);
            EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
            continue;
        }
        EXPECT_EQ(view().PlacedLoads.Count(), loads);
        EXPECT_EQ(LoadTempFiles::TempFileCounter(), counter);
        ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 1u);
        const auto& box = MessageBoxScript::ShownBoxes()[0];
        EXPECT_EQ(box.prompt, "Ladungshöhe größer als 8000 (8000 ist die maximale Ladungshöhe).");
        EXPECT_EQ(box.title, "Ladung zu hoch");
        EXPECT_EQ(box.buttons, vb::vbCritical);
    }
}

// The floor rule of a first load and the telescoping it asks for, worked
// out by hand.
TEST(LoadPlacementRules, FirstLoadStaysOnTheFloorAsFarAsItCan) {
    Lorry lorry;
    lorry.VZBak = 1500;
    const LoadPlacement::CurrentVehicle vehicle{&lorry, nullptr, nullptr};
    struct Case {
        std::int32_t bak, length, middle, p;
        std::int32_t fromFloorStart;  // where the front end ends up
        bool moved;
    };
    const Case cases[] = {
        {7000, 9000, 4500, 3000, 0, true},     // room -1500: front to the floor start
        {7000, 9000, 4500, 6000, 0, true},     // room 1500, over 3500: forward by the room
        {4300, 4000, 2000, 2800, 300, true},   // room 800, over 500: rear end at the floor end
        {4800, 4000, 2000, 2800, 800, false},  // fits exactly: the rated place
    };
    for (const Case& c : cases) {
        lorry.Bak = c.bak;
        VehicleLoads loads;
        const VehicleLoad& load = loads.Add(0, c.length, 1000, 1000, c.middle, 0, 0, 0);
        bool moved = false;
        EXPECT_EQ(LoadPlacement::FirstLoadX(vehicle, c.p, load, moved), 750 + 1500 + c.fromFloorStart) << c.p;
        EXPECT_EQ(moved, c.moved) << c.p;
    }
    EXPECT_EQ(LoadPlacement::TelescopeFor(vehicle, 20000), 0);  // a lorry does not telescope

    Combination combination;
    Trailer& t = combination.RearTrailer;
    t.Bed = 10000;  // floor length F
    t.HKAZMin = 12000;
    t.HKAZMax = 15000;
    const LoadPlacement::CurrentVehicle semi{nullptr, nullptr, &combination};
    for (const auto& [length, telescoped] : {std::pair{12000, 2000}, {14000, 3000}, {9000, 0}, {10000, 0}}) {
        t.ObjectEnd = 77;
        EXPECT_EQ(LoadPlacement::TelescopeFor(semi, length), telescoped) << length;
        t.ObjectEnd = 0;  // drawn without a movable rear end
        EXPECT_EQ(LoadPlacement::TelescopeFor(semi, length), 0) << length;
    }
}

TEST_F(LoadsOnTheDrawing, AFreeBlockNeverKeepsARatio) {
    // A new installation: the library is empty, the free definition is the
    // only node and is chosen at once.
    mdMain::MainDatabase->Execute(QStringLiteral("DELETE FROM RealLoads"));
    mdMain::MainDatabase->Execute(QStringLiteral("DELETE FROM LoadDrawings"));
    chooseVehicle("MW-4X2-01");
    selectLoad([&](dlgLoadSelect& d) {
        EXPECT_EQ(d.LoadTree->Nodes().Count(), 1);
        EXPECT_FALSE(d.chkRatio->isChecked());
        EXPECT_FALSE(d.chkRatio->isEnabled());
        EXPECT_TRUE(d.fpHeight->isEnabled());
        d.fpWidth->setValue(kBlock.length);
        d.fpHeight->setValue(kBlock.height);
        d.fpWeight->setValue(kBlock.weight);
        d.fpMiddle->setValue(kBlock.middle);
        d.bntOk->click();
    });
    ASSERT_EQ(view().PlacedLoads.Count(), 1);
    EXPECT_FALSE(load(1).KeepRatio);
    // So its height stays editable in the change dialog.
    ModalDialog::SetDriver([](QDialog& d) {
        auto& change = static_cast<dlgLoadChange&>(d);
        EXPECT_FALSE(change.chkRatio->isChecked());
        change.fpHeight->setValue(1500);
        change.bntOk->click();
    });
    view().ChangeLoad(1);
    ModalDialog::SetDriver({});
    EXPECT_EQ(load(1).LoadHeight, 1500);
}

TEST_F(LoadsOnTheDrawing, DeletingTheMiddleLoadKeepsSharesInStep) {
    chooseVehicle("MW-4X2-01");
    for (std::int32_t w : {3000, 4000, 6000})
        addFreeBlock({2000, 1000, w, 1000});
    // Load 3 moves 500 back, so the three loads differ in place and weight.
    md().CurrentObject(load(3).ObjectNr);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&md(), Qt::Key_Right, Qt::ControlModifier);
    const std::vector<std::int32_t> first = shares(1);
    const std::vector<std::int32_t> third = shares(3);
    const std::int32_t x3 = load(3).Xpos;
    EXPECT_EQ(load(3).FirstLegendaRow, 28);

    md().CurrentObject(load(2).ObjectNr);
    view().DeleteLoad();
    ASSERT_EQ(view().PlacedLoads.Count(), 2);
    EXPECT_EQ(listLength(), 2);
    EXPECT_EQ(view().CurrentLorry->FrontLoadMass.Count(), 2);
    EXPECT_EQ(shares(1), first);
    EXPECT_EQ(shares(2), third);
    EXPECT_EQ(load(2).Xpos, x3);
    EXPECT_EQ(load(2).LoadWeight, 6000);
    EXPECT_EQ(load(2).FirstLegendaRow, 22);
    EXPECT_EQ(legend(22, 0), "Ladung 2 ( -  Freie Definition)");
    EXPECT_EQ(legend(22 + 1, 1), "6.000 kg");
    EXPECT_EQ(view().LegendaGrid->Rows(), 28);
    EXPECT_EQ(panel(4), "17.200 kg");  // 8,200 empty + 3,000 + 6,000

    for (int i = 0; i < 2; ++i) {
        md().CurrentObject(load(1).ObjectNr);
        view().DeleteLoad();
    }
    EXPECT_EQ(listLength(), 0);
    EXPECT_EQ(view().LegendaGrid->Rows(), 16);
    EXPECT_EQ(panel(4), "8.200 kg");
    EXPECT_FALSE(main->SSATBMain().Tools("ID_Cut").Enabled());
    EXPECT_FALSE(main->SSATBMain().Tools("ID_Save").Enabled());
}

TEST_F(LoadsOnTheDrawing, DoubleClickLiftsAndLowersASemiTrailerAxle) {
    chooseVehicle("ZM-4X2-01", "AL-PL-136");
    addFreeBlock(kBlock);
    Trailer& t = view().CurrentCombination->RearTrailer;
    const auto doubleClick = [&](int axle) {
        const QPoint p = centreOf(t.RearAxes.Item(axle).ObjectNr);
        QTest::mouseMove(&md(), p);
        QTest::mouseDClick(&md(), Qt::LeftButton, {}, p);
    };
    const std::int32_t kingpinShare = t.FifthWheelLoadMass.Item(1).ExtraMass;
    doubleClick(1);
    ASSERT_TRUE(t.RearAxes.Item(1).Lifted);
    // Rear axles 7700, 9010, 10320 behind the kingpin: 5500 * 9010 / 9665.
    EXPECT_EQ(t.RearAxLoadEmpty, 5127);
    EXPECT_EQ(t.FifthWheelLoadEmpty, 3000 + 5500 - 5127);
    EXPECT_EQ(t.RearAxLoadLoaded, 16000);
    EXPECT_NE(t.FifthWheelLoadMass.Item(1).ExtraMass, kingpinShare);  // shared again
    doubleClick(2);
    EXPECT_TRUE(t.RearAxes.Item(2).Lifted);
    EXPECT_EQ(t.RearAxLoadLoaded, 8000);
    doubleClick(3);  // the last carrying axle stays down
    EXPECT_FALSE(t.RearAxes.Item(3).Lifted);
    doubleClick(1);
    doubleClick(2);
    EXPECT_FALSE(t.RearAxes.Item(1).Lifted);
    EXPECT_EQ(t.RearAxLoadEmpty, 5500);
    EXPECT_EQ(t.FifthWheelLoadEmpty, 3000);
    EXPECT_EQ(t.FifthWheelLoadMass.Item(1).ExtraMass, kingpinShare);
}

TEST_F(LoadsOnTheDrawing, TelescopingByTheFirstLoadAndByDraggingTheRearEnd) {
    chooseVehicle("ZM-4X2-01", "AL-TELE-01");
    Trailer& t = view().CurrentCombination->RearTrailer;
    ASSERT_GT(t.ObjectEnd, 0);
    // Floor 12000 + 4400 - 2800 = 13600 long: a 15000 load telescopes by 1400.
    addFreeBlock({15000, 1000, 10000, 7500});
    EXPECT_EQ(t.Extended, 1400);
    md().CurrentObject(t.ObjectEnd);
    const std::int32_t endLeft = md().ObjectLeft();

    const QPoint from = centreOf(t.ObjectEnd);
    drag(from, from + QPoint(30, 0));
    const std::int32_t dx = drawingX(from.x() + 30) - drawingX(from.x());
    EXPECT_EQ(t.Extended, 1400 + dx);
    md().CurrentObject(t.ObjectEnd);
    EXPECT_EQ(md().ObjectLeft(), endLeft + dx);
    // q = (6000 - 6800) / 6000 per mm.
    EXPECT_EQ(t.AddRearLoad, static_cast<std::int32_t>(std::nearbyint(0.13333333 * t.Extended)));
    EXPECT_EQ(t.AddFifthWheelLoad, -t.AddRearLoad);

    drag(centreOf(t.ObjectEnd), centreOf(t.ObjectEnd) + QPoint(2000, 0));
    EXPECT_EQ(t.Extended, 6000);  // stops at full extension
    QTest::keyClick(&md(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(t.Extended, 5900);
    QTest::keyClick(&md(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(t.Extended, 5910);
    drag(centreOf(t.ObjectEnd), centreOf(t.ObjectEnd) - QPoint(2000, 0));
    EXPECT_EQ(t.Extended, 0);
    EXPECT_EQ(legend(t.ExtendGridRow, 1), "0 mm");
}

// A free text dragged past any edge of the page stops with its box at that
// edge, so it is shown and printed; the page keeps its size. A text that
// already sticks out does not jump when it is grabbed.
TEST_F(LoadsOnTheDrawing, AFreeTextStaysOnThePage) {
    chooseVehicle("MW-4X2-01");
    addText(QStringLiteral("Zurrgurte"));
    ASSERT_EQ(view().TextBoxCount, 1);
    MessageBoxScript::ClearShown();
    const std::int32_t text = view().TextBoxObjectNrs[0];
    const std::int32_t W = md().PageWidth();
    const std::int32_t H = md().PageHeight();
    const QPoint corner = pixelAt(W, H);
    struct Case {
        const char* edge;
        QPoint direction;
    };
    const Case cases[] = {{"left", {-1, 0}}, {"right", {1, 0}}, {"top", {0, -1}}, {"bottom", {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        drag(centreOf(text), pixelAt(W / 2.0, H / 2.0));
        const QPoint from = centreOf(text);
        // To the pane's edge and 80 px beyond, in small steps.
        const int reach = (c.direction.x() < 0 ? from.x() : c.direction.x() > 0 ? corner.x() - from.x()
                           : c.direction.y() < 0                                 ? from.y()
                                                                                 : corner.y() - from.y()) +
                          80;
        QTest::mousePress(&md(), Qt::LeftButton, {}, from);
        ASSERT_TRUE(view().DraggingText);
        for (int step = 4; step <= reach; step += 4)
            QTest::mouseMove(&md(), from + c.direction * step);
        QTest::mouseRelease(&md(), Qt::LeftButton, {}, from + c.direction * reach);
        EXPECT_FALSE(view().DraggingText);
        EXPECT_EQ(md().PageWidth(), W);
        EXPECT_EQ(md().PageHeight(), H);
        md().CurrentObject(text);
        EXPECT_GE(md().ObjectLeft(), 0);
        EXPECT_GE(md().ObjectTop(), 0);
        EXPECT_LE(md().ObjectRight(), W);
        EXPECT_LE(md().ObjectBottom(), H);
        const std::int32_t reached = c.direction.x() < 0   ? md().ObjectLeft()
                                     : c.direction.x() > 0 ? md().ObjectRight() - W
                                     : c.direction.y() < 0 ? md().ObjectTop()
                                                           : md().ObjectBottom() - H;
        EXPECT_EQ(reached, 0);
        EXPECT_EQ(view().TextBoxX[0], md().ObjectLeft());
        EXPECT_EQ(view().TextBoxY[0], md().ObjectTop());
        const auto [words, column] = printPage();
        ASSERT_GT(column, 0);
        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const testsupport::PdfWord& w) {
            return w.text == QLatin1String("Zurrgurte") && w.xMax < column;
        }));
    }

    // A free text is never nudged.
    md().CurrentObject(text);
    const std::int32_t atX = md().ObjectLeft();
    const std::int32_t atY = md().ObjectTop();
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(&md(), key, Qt::ControlModifier);
    md().CurrentObject(text);
    EXPECT_EQ(md().ObjectLeft(), atX);
    EXPECT_EQ(md().ObjectTop(), atY);

    // A text wider than the page sticks out however it lies: grabbed, it
    // does not jump, cannot go further out and follows the pointer down.
    addText(QString(200, QLatin1Char('W')));
    ASSERT_EQ(view().TextBoxCount, 2);
    const std::int32_t wide = view().TextBoxObjectNrs[1];
    md().CurrentObject(wide);
    ASSERT_GT(md().ObjectRight(), W);
    const std::int32_t top = md().ObjectTop();
    const QPoint grip = pixelAt(100, top + 50);
    QTest::mousePress(&md(), Qt::LeftButton, {}, grip);
    ASSERT_TRUE(view().DraggingText);
    for (const QPoint to : {grip + QPoint(20, 0), grip + QPoint(-20, 0), grip + QPoint(0, 30)})
        QTest::mouseMove(&md(), to);
    QTest::mouseRelease(&md(), Qt::LeftButton, {}, grip + QPoint(0, 30));
    md().CurrentObject(wide);
    EXPECT_EQ(md().ObjectLeft(), 0);
    EXPECT_EQ(md().ObjectTop(), top + static_cast<std::int32_t>(std::nearbyint(md().PixelToY(grip.y() + 30))) -
                                    static_cast<std::int32_t>(std::nearbyint(md().PixelToY(grip.y()))));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

// A text left at the right edge of a page that a load had widened comes in
// with the edge when the page narrows again, so it is still printed.
TEST_F(LoadsOnTheDrawing, AFreeTextComesInWhenThePageNarrows) {
    chooseVehicle("MW-4X2-01");
    addFreeBlock(kBlock);
    const std::int32_t narrow = md().PageWidth();
    const std::int32_t x0 = load(1).Xpos;
    const QPoint grip = centreOf(load(1).ObjectNr);
    drag(grip, {pixelAt(narrow, 0).x() + 80, grip.y()});
    ASSERT_GT(md().PageWidth(), narrow);
    addText(QStringLiteral("Zurrgurte"));
    MessageBoxScript::ClearShown();
    const QPoint text = centreOf(view().TextBoxObjectNrs[0]);
    drag(text, {pixelAt(md().PageWidth(), 0).x() + 80, text.y() + 100});
    md().CurrentObject(view().TextBoxObjectNrs[0]);
    ASSERT_EQ(md().ObjectRight(), md().PageWidth());
    const std::int32_t width = md().ObjectRight() - md().ObjectLeft();
    const std::int32_t y = md().ObjectTop();

    const QPoint back = centreOf(load(1).ObjectNr);
    drag(back, {back.x() + pixelAt(x0, 0).x() - pixelAt(load(1).Xpos, 0).x(), back.y()});
    ASSERT_EQ(md().PageWidth(), narrow);
    md().CurrentObject(view().TextBoxObjectNrs[0]);
    EXPECT_EQ(md().ObjectRight(), narrow);
    EXPECT_EQ(md().ObjectRight() - md().ObjectLeft(), width);
    EXPECT_EQ(md().ObjectTop(), y);
    EXPECT_EQ(view().TextBoxX[0], md().ObjectLeft());
    EXPECT_EQ(view().TextBoxY[0], y);
    const auto [words, column] = printPage();
    ASSERT_GT(column, 0);
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const testsupport::PdfWord& w) {
        return w.text == QLatin1String("Zurrgurte") && w.xMax < column;
    }));
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
}

// After a vehicle change the last load drawn is current again, with its
// handles, while its header and the tools show nothing selected: a press on
// it shows it selected, although the control's selection did not change.
TEST_F(LoadsOnTheDrawing, APressOnTheReplacedLoadSelectsIt) {
    const std::pair<const char*, const char*> vehicles[] = {{"ZM-4X2-01", "AL-PL-136"}, {"MW-4X2-01", nullptr}};
    for (const auto& [vehicle, semiTrailer] : vehicles) {
        SCOPED_TRACE(vehicle);
        deleteAllLoads();
        chooseVehicle("ZM-4X2-01", "AL-PL-136");
        addFreeBlock(kBlock);
        ASSERT_EQ(view().PlacedLoads.Count(), 1);
        // An empty spot at the top of the page: nothing selected.
        QTest::mouseClick(&md(), Qt::LeftButton, {}, pixelAt(md().PageWidth() / 2.0, 100));
        ASSERT_FALSE(main->SSATBMain().Tools("ID_Copy").Enabled());
        chooseVehicle(vehicle, semiTrailer);
        ASSERT_EQ(md().CurrentObject(), load(1).ObjectNr);
        ASSERT_NE(headerColour(1), 255U);

        press(load(1).ObjectNr);
        EXPECT_EQ(headerColour(1), 255U);
        EXPECT_TRUE(main->SSATBMain().Tools("ID_Copy").Enabled());
        EXPECT_TRUE(main->SSATBMain().Tools("ID_Save").Enabled());
        EXPECT_TRUE(main->SSATBMain().Tools("ID_Cut").Enabled());
    }
}

// The load view switches the edit tools off when it is left; back in the
// calculation view a press on the load or free text that is still selected
// shows it selected again.
class LoadsBesideTheLoadView : public LoadsOnTheDrawing {
protected:
    LoadsBesideTheLoadView() {
        loadView = [] { return new frmLoadMaintance(); };
    }
    void showView(const char* key) {
        auto* views = main->SSListBarMain().findChild<QListWidget*>();
        ASSERT_NE(views, nullptr);
        ListItem& item = main->SSListBarMain().Groups(1).ListItems(key);
        QTest::mouseClick(views->viewport(), Qt::LeftButton, {},
                          views->visualItemRect(views->item(item.Index() - 1)).center());
    }
};

TEST_F(LoadsBesideTheLoadView, APressOnTheSelectedObjectAfterTheLoadViewShowsItSelected) {
    chooseVehicle("MW-4X2-01");
    addFreeBlock(kBlock);
    ASSERT_TRUE(main->SSATBMain().Tools("ID_Copy").Enabled());
    showView("kLoadMaintenance");
    showView("kDraw");
    ASSERT_FALSE(main->SSATBMain().Tools("ID_Copy").Enabled());
    press(load(1).ObjectNr);
    EXPECT_EQ(headerColour(1), 255U);
    for (const char* id : {"ID_Cut", "ID_Copy", "ID_Save"})
        EXPECT_TRUE(main->SSATBMain().Tools(id).Enabled()) << id;

    addText(QStringLiteral("Achtung"));
    ASSERT_TRUE(main->SSATBMain().Tools("ID_Cut").Enabled());
    showView("kLoadMaintenance");
    showView("kDraw");
    ASSERT_FALSE(main->SSATBMain().Tools("ID_Cut").Enabled());
    press(view().TextBoxObjectNrs[0]);
    EXPECT_TRUE(main->SSATBMain().Tools("ID_Cut").Enabled());
    EXPECT_FALSE(main->SSATBMain().Tools("ID_Copy").Enabled());
    EXPECT_NE(headerColour(1), 255U);
}

TEST_F(LoadsOnTheDrawing, ChangeCopySaveAndFreeTexts) {
    chooseVehicle("MW-4X2-01");
    addStoredLoad(QStringLiteral("Minibagger 5 t"));
    // Right click: the only load, made longer, is placed again as a first load.
    ModalDialog::SetDriver([](QDialog& d) {
        auto& change = static_cast<dlgLoadChange&>(d);
        EXPECT_EQ(change.fpWidth->Value(), 5600);
        change.fpWidth->setValue(6000);
        change.bntOk->click();
    });
    QTest::mouseClick(&md(), Qt::RightButton, {}, centreOf(load(1).ObjectNr));
    ASSERT_EQ(view().PlacedLoads.Count(), 1);
    EXPECT_EQ(load(1).LoadWidth, 6000);
    EXPECT_EQ(load(1).LoadName, "Minibagger 5 t");
    EXPECT_EQ(legend(load(1).FirstLegendaRow + 2, 1), "6.000 mm");

    md().CurrentObject(load(1).ObjectNr);
    const std::int32_t counter = LoadTempFiles::TempFileCounter();
    view().CopyLoad();
    ASSERT_EQ(view().PlacedLoads.Count(), 2);
    EXPECT_EQ(LoadTempFiles::TempFileCounter(), counter + 1);
    EXPECT_EQ(load(2).LoadWidth, 6000);

    ModalDialog::SetDriver([](QDialog& d) {
        auto& save = static_cast<dlgLoadChange&>(d);
        save.TDBLoadName->setText(QStringLiteral(" Bagger lang "));
        save.bntOk->click();
    });
    view().SaveLoad();
    EXPECT_EQ(load(2).LoadName, "Bagger lang");
    EXPECT_EQ(legend(load(2).FirstLegendaRow, 1), "Ladung 2 (Bagger lang -  Kettenbagger)");

    ModalDialog::SetDriver([](QDialog& d) {
        static_cast<dlgText&>(d).txtText->setText(QStringLiteral("Achtung"));
        static_cast<dlgText&>(d).OKButton->click();
    });
    view().AddText();
    view().AddText();
    ModalDialog::SetDriver({});
    ASSERT_EQ(view().TextBoxCount, 2);
    EXPECT_EQ(view().TextBoxTexts[0], "Achtung");
    EXPECT_TRUE(main->SSATBMain().Tools("ID_Cut").Enabled());
    md().CurrentObject(view().TextBoxObjectNrs[0]);
    view().DeleteLoad();
    EXPECT_EQ(view().TextBoxCount, 1);
    EXPECT_EQ(view().PlacedLoads.Count(), 2);
}

}  // namespace
