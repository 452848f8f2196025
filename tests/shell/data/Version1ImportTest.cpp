#include "ShellDataFixture.h"

#include "SampleData.h"
#include "platform/dao/Dao.h"
#include "shell/data/Schema.h"
#include "shell/data/Version1Import.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

const QString kLoaded = QStringLiteral("Your Welka database Version 1 has been loaded");
const QString kFailed = QStringLiteral("You did not select a Welka version 1 database");

struct OldVehicle {
    QVariant type;
    QString name;
    QString code;
    int bak;
};

class Import : public ShellData {
protected:
    void SetUp() override {
        ShellData::SetUp();
        setMachine(mdMain::kDatabasePassword, kPassword);
        setMachine(mdMain::kDetectV1, "1");
        ASSERT_TRUE(settings::SetMachineValue(QString::fromLatin1(mdMain::kVersion1Key), "Installed", "1"));
        SampleData::CreateDataFolder(work_.path(), kConnect);
        main_ = workspace_.OpenDatabase(work_.filePath("Welka2000.MDB"), true, false, kConnect);
        oldPath_ = QDir(old_.path()).filePath("Welka.MDB");
    }

public:
    void makeOld(const std::vector<OldVehicle>& vehicles, const QString& connect = kConnect) {
        auto db = WelkaSchema::CreateDatabaseFile(oldPath_, connect);
        auto rows = db->OpenRecordset("Voertuig");
        for (const OldVehicle& v : vehicles) {
            rows->AddNew();
            rows->Fields("vty-nummer") = v.type;
            rows->Fields("voe-naam") = v.name;
            rows->Fields("voe-IDCode") = v.code;
            rows->Fields("Voe-LenBak") = v.bak;
            rows->Update();
        }
        db->Close();
    }

    // Answers: first question, then the file (empty = cancel).
    void run(const QString& file) {
        MessageBoxScript::SetNextAnswer(vb::vbYes);
        if (file.isEmpty())
            CommonDialogScript::SetNextCancel();
        else
            CommonDialogScript::SetNextFile(file);
        mdConst::ImportVersion1Vehicles(workspace_, *main_);
    }

protected:
    QString lastMessage() const {
        const auto& shown = MessageBoxScript::ShownBoxes();
        return shown.empty() ? QString() : shown.back().prompt;
    }

    int vehicleCount() { return main_->OpenRecordset("Voertuig")->RecordCount(); }

    QVariant field(const QString& code, const char* column) {
        auto rows = main_->OpenRecordset("Voertuig");
        rows->FindFirst(dao::Criteria{{"voe-IDCode", code}});
        return rows->NoMatch() ? QVariant() : rows->Fields(column).Value();
    }

public:
    QTemporaryDir old_;
    QString oldPath_;

protected:
    dao::Workspace workspace_{QString(), QStringLiteral("admin")};
    std::shared_ptr<dao::Database> main_;
};

TEST_F(Import, WithoutThePreviousVersionNothingIsAsked) {
    QFile::remove(settings::MachineSettingsFile());
    setMachine(mdMain::kDatabasePassword, kPassword);
    setMachine(mdMain::kDetectV1, "1");
    mdConst::ImportVersion1Vehicles(workspace_, *main_);
    EXPECT_TRUE(MessageBoxScript::ShownBoxes().empty());
    EXPECT_EQ(machine(mdMain::kDetectV1), "-1");
}

TEST_F(Import, DecliningAsksWhetherToOfferItAgain) {
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    MessageBoxScript::SetNextAnswer(vb::vbYes);
    mdConst::ImportVersion1Vehicles(workspace_, *main_);
    ASSERT_EQ(MessageBoxScript::ShownBoxes().size(), 2u);
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].title, "Welka Version 1 detected");
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[0].buttons, vb::vbYesNo | vb::vbExclamation);
    EXPECT_EQ(machine(mdMain::kDetectV1), "1");

    MessageBoxScript::SetNextAnswer(vb::vbNo);
    MessageBoxScript::SetNextAnswer(vb::vbNo);
    mdConst::ImportVersion1Vehicles(workspace_, *main_);
    EXPECT_EQ(machine(mdMain::kDetectV1), "-1");
    EXPECT_EQ(CommonDialogScript::DialogsShown(), 0);
}

TEST_F(Import, VehiclesAreAddedOrOverwrittenByCode) {
    makeOld({{9, "Alter Auflieger", "zm-4x2-01", 111},    // the sample tractor's code in other case
             {17, "Irischer Wagen", "O'Neil 1", 222},
             {18, "Erster", "DUP", 333},
             {18, "Zweiter", "dup", 444}});
    QFile oldFile(oldPath_);
    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = oldFile.readAll();
    oldFile.close();
    const QVariant number = field("ZM-4X2-01", "voe-nummer");
    const int before = vehicleCount();

    run(oldPath_);
    EXPECT_EQ(lastMessage(), kLoaded);
    EXPECT_EQ(MessageBoxScript::ShownBoxes()[1].prompt, "Please select your Welka version 1 database (Welka.MDB)  ");
    EXPECT_EQ(machine(mdMain::kDetectV1), "-1");
    EXPECT_EQ(vehicleCount(), before + 2);
    EXPECT_EQ(field("ZM-4X2-01", "voe-nummer"), number);
    EXPECT_EQ(field("ZM-4X2-01", "voe-naam").toString(), "Alter Auflieger");
    EXPECT_EQ(field("ZM-4X2-01", "vty-nummer").toInt(), 9);
    EXPECT_EQ(field("O'Neil 1", "Voe-LenBak").toInt(), 222);
    EXPECT_EQ(field("DUP", "voe-naam").toString(), "Zweiter");
    EXPECT_EQ(field("DUP", "Voe-LenBak").toInt(), 444);

    ASSERT_TRUE(oldFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(oldFile.readAll(), oldBytes);   // read-only: the old file is untouched
}

TEST_F(Import, FailuresChangeNothingAndNameTheirCause) {
    const struct {
        const char* what;
        std::function<void(Import&)> prepare;
        QString file;
        QString cause;
    } cases[] = {
        {"cancelled", [](Import&) {}, QString(), QString()},
        {"no vehicles", [](Import& t) { t.makeOld({}); }, "old", "holds no vehicles"},
        {"bad type", [](Import& t) { t.makeOld({{1, "Gut", "ZM-4X2-01", 1}, {99, "Schlecht", "X", 1}}); },
         "old", "vty-nummer"},
        {"blank code", [](Import& t) { t.makeOld({{1, "Gut", "NEU", 1}, {1, "Leer", "  ", 1}}); }, "old",
         "voe-IDCode"},
        {"other password", [](Import& t) { t.makeOld({{1, "Gut", "NEU", 1}}, ";pwd=11111111"); }, "old", "[3031]"},
        {"not a database", [](Import& t) {
             QFile f(t.oldPath_);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'z'));
         }, "old", "[3343]"},
    };
    for (const auto& c : cases) {
        QFile::remove(oldPath_);
        c.prepare(*this);
        const int before = vehicleCount();
        const QVariant name = field("ZM-4X2-01", "voe-naam");
        MessageBoxScript::ClearShown();
        run(c.file.isEmpty() ? QString() : oldPath_);

        EXPECT_TRUE(lastMessage().startsWith(kFailed)) << c.what;
        EXPECT_EQ(MessageBoxScript::ShownBoxes().back().buttons, vb::vbCritical) << c.what;
        if (!c.cause.isEmpty()) {
            EXPECT_TRUE(lastMessage().contains(c.cause)) << c.what << ": " << lastMessage().toStdString();
        } else {
            EXPECT_EQ(lastMessage(), kFailed);
        }
        EXPECT_EQ(machine(mdMain::kDetectV1), "1") << c.what;
        EXPECT_EQ(vehicleCount(), before) << c.what;
        EXPECT_EQ(field("ZM-4X2-01", "voe-naam"), name) << c.what;
    }
}

}  // namespace
