/*
 * Checks the sample vehicles, the data folder built from them, and the command-line tool that
 * makes such folders. firstFailingCheck restates the editor's rules over a plain array, so the
 * vehicles can be judged without the editor, and it is first tried on one vehicle it must refuse.
 * The folder test calls SampleData directly and reads the database back through DAO. The later
 * tests start the tool as a separate process and judge its exit code, its output or the files it
 * leaves. That process inherits the environment, so tests that let it write machine settings first
 * point XDG_CONFIG_DIRS at a temporary folder.
 */
#include "SampleDataFixture.h"

#include "AclList.h"
#include "HangBound.h"
#include "InstallationWay.h"
#include "SampleData.h"
#include "SettingsMove.h"
#include "shell/data/DataFiles.h"
#include "shell/data/Schema.h"

#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"
#include "runtime/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The vehicle editor's plausibility checks, on the fields each type shows;
// gives the number of the first check that fails, 0 when all pass.
int firstFailingCheck(int type, const std::array<int, 34>& d) {
    // Only the index ties a value to its meaning: d[0] to d[18] are the single values, and d[19]
    // to d[33] are the 15 distances read through a().
    const int nf = d[0], nr = d[1], fe = d[2], fl = d[3], re = d[4], rt = d[5], rl = d[6], ke = d[7], kl = d[8];
    const int vo = d[9], vzhk = d[10], hmin = d[11], hmax = d[12], nek = d[13], kuil = d[14], vas = d[15],
              hkva = d[16], vzbak = d[17], bak = d[18];
    // Distances count from 1, so a(1) is d[19] and a(15) is d[33]. Outside that range the result
    // is 0, which keeps the sum below inside the array although the axle counts are checked only
    // after it.
    auto a = [&](int k) { return k >= 1 && k <= 15 ? d[static_cast<size_t>(18 + k)] : 0; };
    auto in = [&](std::initializer_list<int> types) { return std::find(types.begin(), types.end(), type) != types.end(); };
    // What these three ranges leave over counts as semi: types 9 to 13, and also 26, although it
    // is numbered after the lorries.
    const bool tractor = type <= 8, lorry = type >= 17 && type <= 25, drawbar = type >= 14 && type <= 16;
    const bool semi = !tractor && !lorry && !drawbar;
    const bool frontShown = !(type >= 9 && type <= 11);
    const bool countsShown = !tractor && !lorry;
    const bool kingpinShown = semi;
    // A semi has as many distances as axles, the others one fewer: 2 front and 2 rear axles give 4
    // for a semi and 3 for the rest. For a semi the first distance therefore ends at axle 1; for
    // the rest it ends at axle 2.
    const int shownDistances = semi ? nf + nr : nf + nr - 1;
    int sum = 0;
    for (int k = 1; k <= shownDistances; ++k)
        sum += a(k);

    // From here the order of the checks is part of the result, since only the first failure is
    // reported. Types 9 to 11 may have no front axles, so they are missing from this list.
    if (countsShown && in({12, 13, 14, 15, 16, 26}) && nf == 0) return 4;
    if (countsShown && nr == 0) return 5;
    if (nf + nr > 15) return 6;
    if (frontShown && fe <= 0) return 7;
    if (frontShown && fl < fe) return 8;
    if (frontShown && fl <= 0) return 9;
    if (re <= 0) return 10;
    if (rl < re) return 11;
    if (rl <= 0) return 12;
    // rt is needed only when hmin and hmax differ; with both at 13500, as in the test below, it
    // may be 0.
    if ((semi || drawbar) && hmax > hmin && rt <= 0) return 13;
    if (kingpinShown && (ke <= 0 || kl <= 0)) return 14;
    if (kingpinShown && kl < ke) return 16;
    // Gathers the dimensions this type shows, so that one loop can demand a positive value of
    // each. A field the type does not show may stay 0 without failing check 17.
    std::vector<int> dims = {vo};
    if (tractor) dims.push_back(vzhk);
    if (semi || drawbar) { dims.push_back(hmin); dims.push_back(hmax); }
    if (in({10, 11, 12, 13, 15, 16, 26})) dims.push_back(nek);
    if (in({11, 12, 16})) dims.push_back(kuil);
    if (type == 13) dims.push_back(vas);
    if (drawbar) dims.push_back(hkva);
    if (lorry) { dims.push_back(vzbak); dims.push_back(bak); }
    for (int value : dims)
        if (value <= 0) return 17;
    if (lorry && vzbak < vo) return 18;
    if (drawbar && hkva < vo) return 19;
    if ((semi || drawbar) && hmax < hmin) return 20;
    if (tractor && vzhk < vo) return 21;
    int deck = 0;
    if (semi) deck = (type == 9 ? 0 : nek) + (in({11, 12, 13}) ? kuil : 0) + (type == 13 ? vas : 0);
    if (drawbar) deck = hkva + (type >= 15 ? nek : 0) + (type == 16 ? kuil : 0);
    // Testing hmin alone is enough, because check 20 has already made sure that hmax is not
    // smaller. A length equal to the deck fails too.
    if ((type >= 10 && !tractor && !lorry) && hmin <= deck) return 22;
    for (int k = 1; k <= shownDistances; ++k)
        if (a(k) <= 0) return 23;
    if (lorry && vzbak + bak <= vo + sum) return 24;
    if (drawbar && hmin - hkva <= sum) return 25;
    int p = 0, q = 0;
    // p is the sum of the distances before the nf-th and q includes it. With nf = 2, a(1) = 1000
    // and a(2) = 3000, p is 1000 and q is 4000.
    for (int k = 1; k <= nf - 1; ++k) p += a(k);
    q = p + a(nf);
    // For a drawbar type, p reaches the last front axle and p + a(nf) the first rear one, both
    // counted from axle 1. Type 15 needs nek between them, type 16 the whole stretch from nek to
    // nek + kuil; touching either end is allowed.
    if (type == 15 && (nek < p || nek > p + a(nf))) return 26;
    if (type == 16 && (nek < p || nek + kuil > p + a(nf))) return 26;
    if (semi && hmin <= sum) return 27;
    if (in({10, 26}) && nek > a(1)) return 28;
    if (type == 11 && nek + kuil > a(1)) return 28;
    // A semi's distances start one earlier, so here q, not p, reaches the last front axle, and
    // a(nf + 1) is the gap to the first rear one. Type 13 shifts both ends of the stretch by vas.
    if (type == 12 && (nek < q || nek + kuil > q + a(nf + 1))) return 28;
    if (type == 13 && (nek + vas < q || nek + kuil + vas > q + a(nf + 1))) return 28;
    return 0;
}

TEST_F(ShellData, TheCheckerRefusesTheKnownBadWheelPositions) {
    std::array<int, 34> lowLoader{};
    lowLoader[0] = 2; lowLoader[1] = 2; lowLoader[2] = 5000; lowLoader[3] = 20000; lowLoader[4] = 6000;
    lowLoader[5] = 6000; lowLoader[6] = 27000; lowLoader[9] = 1000; lowLoader[11] = 13500; lowLoader[12] = 13500;
    lowLoader[13] = 2000; lowLoader[14] = 3500; lowLoader[16] = 1500;
    lowLoader[19] = 1000; lowLoader[20] = 3000; lowLoader[21] = 1300;
    // The stretch runs from 2000 to 2000 + 3500 = 5500, but the gap between front and rear axles
    // only from 1000 to 1000 + 3000 = 4000.
    EXPECT_EQ(firstFailingCheck(16, lowLoader), 26);
    // Now the gap ends at 1000 + 4500 = 5500, exactly where the stretch ends, which is just
    // allowed. The sum of distances grows to 6800, still below hmin - hkva = 12000, so check 25
    // passes as well.
    lowLoader[20] = 4500;
    EXPECT_EQ(firstFailingCheck(16, lowLoader), 0);
}

TEST_F(ShellData, SampleVehiclesCoverEveryTypeAndPassTheEditorChecks) {
    std::set<int> types;
    std::set<QString> codes;
    for (const SampleData::Vehicle& vehicle : SampleData::Vehicles()) {
        types.insert(vehicle.type);
        // Codes are compared in upper case, so two that differ only in case count as duplicates.
        EXPECT_TRUE(codes.insert(QString::fromUtf8(vehicle.code).toUpper()).second) << vehicle.code;
        EXPECT_EQ(firstFailingCheck(vehicle.type, vehicle.data), 0) << vehicle.name;
        const auto& layout = WelkaSchema::VehicleTypes()[static_cast<size_t>(vehicle.type - 1)];
        // The checker does not look at the axle counts of these types on their own, so they are
        // compared with the schema's layout here. The condition also takes in type 26.
        if (vehicle.type <= 8 || vehicle.type >= 17) {
            EXPECT_EQ(vehicle.data[0], layout.frontAxles) << vehicle.name;
            EXPECT_EQ(vehicle.data[1], layout.rearAxles) << vehicle.name;
        }
    }
    // 26 different numbers with 1 as the lowest and 26 as the highest leave no gap, so each type
    // is present.
    EXPECT_EQ(types.size(), 26u);
    EXPECT_EQ(*types.begin(), 1);
    EXPECT_EQ(*types.rbegin(), 26);
}

TEST_F(ShellData, SampleDataFolderHoldsEveryTypeAndTheLoadLibrary) {
    SampleData::CreateDataFolder(work_.path(), kConnect);
    EXPECT_TRUE(QDir(work_.filePath("Drawings")).exists());
    EXPECT_TRUE(QFileInfo(work_.filePath("QPTruck.QMV")).size() > 0);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(QFileInfo(DataFiles::LoadDrawingFile(work_.path(), n)).size() > 0) << n;
        EXPECT_TRUE(QFileInfo(DataFiles::LoadPictureFile(work_.path(), n)).size() > 0) << n;
    }
    // A second run on the same folder must be refused rather than replace the database made above.
    EXPECT_EQ(errorOf([&] { SampleData::CreateDataFolder(work_.path(), kConnect); }), dao::kErrDatabaseExists);

    dao::Workspace workspace(QString(), QStringLiteral("admin"));
    auto db = workspace.OpenDatabase(work_.filePath("Welka2000.MDB"), true, false, kConnect);
    auto types = db->OpenRecordset("VoertuigType");
    EXPECT_EQ(types->RecordCount(), 26);
    types->FindFirst("[vty-nummer] = 26");
    EXPECT_EQ(types->Fields("vgr-nummer").Value().toInt(), 2);
    auto vehicles = db->OpenRecordset("Select * from Voertuig ORDER BY [voe-naam]");
    std::set<int> stored;
    for (vehicles->MoveFirst(); !vehicles->Eof(); vehicles->MoveNext())
        stored.insert(vehicles->Fields("vty-nummer").Value().toInt());
    // The set counts types, not rows, so several vehicles of one type are fine but a type without
    // any is not.
    EXPECT_EQ(stored.size(), 26u);

    auto library = db->OpenRecordset("Select * FROM LoadDrawings ORDER BY [ld-name]");
    EXPECT_EQ(library->RecordCount(), 4);
    auto loads = db->CreateQueryDef("", "PARAMETERS pLoadNum Integer;SELECT * FROM RealLoads WHERE [ld-number] = [pLoadNum]");
    for (library->MoveFirst(); !library->Eof(); library->MoveNext()) {
        // The one query serves all four library entries: the parameter is set anew for each, and
        // the recordset opened after that.
        loads->Parameters("pLoadNum") = library->Fields("ld-number").Value();
        auto rows = loads->OpenRecordset();
        EXPECT_GE(rows->RecordCount(), 2) << library->Fields("ld-name").Value().toString().toStdString();
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
            const int width = rows->Fields("rld-width").Value().toInt();
            const int middle = rows->Fields("rld-middle").Value().toInt();
            EXPECT_GE(rows->Fields("rld-weight").Value().toInt(), 1);
            // This also rules out a width below 1, since no middle could then satisfy both
            // conditions.
            EXPECT_TRUE(middle >= 1 && middle <= width);
        }
    }
}

}  // namespace

namespace {

// The machine-wide settings file holds the database key: the tool writes it
// for its owner only, or for its owner and the group it is given.
// A data folder the tool makes below a default access list keeps none of
// the lists it took, and is said to; one made elsewhere has nothing to say.
TEST_F(ShellData, AFolderTheToolMakesKeepsNoListItTook) {
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    // The plain folder goes first, so it is still tested where the listed round has to be skipped.
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "below a default list" : "below none");
        const QString above = work_.filePath(listed ? QStringLiteral("listed") : QStringLiteral("plain"));
        ASSERT_TRUE(QDir().mkpath(above));
        if (listed && addAclEntry(above, "system.posix_acl_default", 4243) != 0)
            GTEST_SKIP() << "no access control list can be set here";
        // A new settings folder for each round keeps the password written in one from being found
        // by the next.
        QTemporaryDir system;
        qputenv("XDG_CONFIG_DIRS", system.path().toLocal8Bit());
        const QString data = above + QStringLiteral("/data");
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(SAMPLEDATA_TOOL, {"--create-password", "--set-netpath", data});
        ASSERT_TRUE(tool.waitForFinished(kHangBoundMs));
        const QString output = QString::fromLocal8Bit(tool.readAll());
        EXPECT_EQ(tool.exitCode(), 0) << output.toStdString();
        // Compares two booleans, so the message must appear in the listed round and must be absent
        // in the plain one.
        EXPECT_EQ(output.contains(QStringLiteral("access control lists it took")), listed) << output.toStdString();
        // With no buffer and size 0, getxattr only asks for the length; a negative result means
        // that no such list can be read on the folder.
        for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"})
            EXPECT_LT(::getxattr(QFile::encodeName(data).constData(), list, nullptr, 0), 0) << list;
    }
}

TEST_F(ShellData, TheToolWritesTheKeyFileForItsOwnerOrGroupOnly) {
    const QString group = QString::fromLocal8Bit(::getgrgid(::getgid())->gr_name);
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);  // the members pass it
    const struct {
        QStringList options;
        QFile::Permissions permissions;
    } cases[] = {
        {{}, QFile::ReadOwner | QFile::WriteOwner},
        {{"--group", group}, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup},
    };
    for (const auto& c : cases) {
        QTemporaryDir system;
        qputenv("XDG_CONFIG_DIRS", system.path().toLocal8Bit());
        QProcess tool;
        // The number of options names the data folder, \"0\" in the first case and \"2\" in the
        // second, so the runs do not share one.
        tool.start(SAMPLEDATA_TOOL, c.options + QStringList{"--create-password", "--set-netpath",
                                                            work_.filePath(QString::number(c.options.size()))});
        ASSERT_TRUE(tool.waitForFinished(kHangBoundMs));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QFileInfo file(settings::MachineSettingsFile());
        ASSERT_TRUE(file.exists());
        // The mask leaves out Qt's user bits (0x0700), which describe whoever runs the test. What
        // remains must match exactly: 0x6000 for mode 0600, 0x6040 for mode 0640.
        EXPECT_EQ(file.permissions() & QFile::Permissions(0x7077), c.permissions) << c.options.join(' ').toStdString();
        EXPECT_EQ(file.group(), group);
        // Other users still reach the file through its folder.
        EXPECT_TRUE(QFileInfo(file.path()).permissions() & QFile::ExeOther);
        EXPECT_TRUE(mdMain::IsValidDatabasePassword(machine(mdMain::kDatabasePassword)));
    }
    QProcess tool;
    tool.start(SAMPLEDATA_TOOL, {"--group", "no-such-group-of-welka", work_.filePath("x")});
    ASSERT_TRUE(tool.waitForFinished(kHangBoundMs));
    EXPECT_NE(tool.exitCode(), 0);
    // An unknown group must stop the tool before it makes the data folder.
    EXPECT_FALSE(QFileInfo::exists(work_.filePath("x")));
}

}  // namespace

namespace {

// tools/start.sh asks only where old settings are; a user asks anywhere,
// as the README says, and a folder with none is nothing to stop for.
TEST_F(ShellData, CheckOfOldSettingsWhereThereAreNoneSaysSo) {
    const QString fresh = work_.filePath(QStringLiteral("fresh"));
    ASSERT_TRUE(QDir().mkpath(fresh));
    // This path is deliberately never created; asking about it must give the same kind of answer
    // and exit code 0.
    const QString missing = work_.filePath(QStringLiteral("missing"));
    const struct {
        const char* name;
        QString folder;
        int code;
        QString says;
    } cases[] = {
        {"a fresh data folder", fresh, 0, "There are no settings in " + fresh + "/etc to move.\n"},
        {"no data folder yet", missing, 0, "There are no settings in " + missing + "/etc to move.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess tool;
        // Errors are merged into the output and the whole text is compared, so a stray warning
        // fails the test too.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(SAMPLEDATA_TOOL), {QStringLiteral("--check-old-settings"), c.folder});
        ASSERT_TRUE(tool.waitForFinished(kHangBoundMs));
        EXPECT_EQ(tool.exitCode(), c.code);
        EXPECT_EQ(QString::fromLocal8Bit(tool.readAll()).toStdString(), c.says.toStdString());
    }
}

}  // namespace
