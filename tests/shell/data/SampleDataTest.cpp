#include "ShellDataFixture.h"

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

// The data folder as --group judges it before its change.
InstallationWay::JudgedFolder judgedAt(const QString& folder) {
    const InstallationWay::DataFolderName resolved = InstallationWay::ResolveDataFolder(folder);
    return InstallationWay::JudgeDataFolder(resolved.path, resolved.opened);
}

// The vehicle editor's plausibility checks, on the fields each type shows;
// gives the number of the first check that fails, 0 when all pass.
int firstFailingCheck(int type, const std::array<int, 34>& d) {
    const int nf = d[0], nr = d[1], fe = d[2], fl = d[3], re = d[4], rt = d[5], rl = d[6], ke = d[7], kl = d[8];
    const int vo = d[9], vzhk = d[10], hmin = d[11], hmax = d[12], nek = d[13], kuil = d[14], vas = d[15],
              hkva = d[16], vzbak = d[17], bak = d[18];
    auto a = [&](int k) { return k >= 1 && k <= 15 ? d[static_cast<size_t>(18 + k)] : 0; };
    auto in = [&](std::initializer_list<int> types) { return std::find(types.begin(), types.end(), type) != types.end(); };
    const bool tractor = type <= 8, lorry = type >= 17 && type <= 25, drawbar = type >= 14 && type <= 16;
    const bool semi = !tractor && !lorry && !drawbar;
    const bool frontShown = !(type >= 9 && type <= 11);
    const bool countsShown = !tractor && !lorry;
    const bool kingpinShown = semi;
    const int shownDistances = semi ? nf + nr : nf + nr - 1;
    int sum = 0;
    for (int k = 1; k <= shownDistances; ++k)
        sum += a(k);

    if (countsShown && in({12, 13, 14, 15, 16, 26}) && nf == 0) return 4;
    if (countsShown && nr == 0) return 5;
    if (nf + nr > 15) return 6;
    if (frontShown && fe <= 0) return 7;
    if (frontShown && fl < fe) return 8;
    if (frontShown && fl <= 0) return 9;
    if (re <= 0) return 10;
    if (rl < re) return 11;
    if (rl <= 0) return 12;
    if ((semi || drawbar) && hmax > hmin && rt <= 0) return 13;
    if (kingpinShown && (ke <= 0 || kl <= 0)) return 14;
    if (kingpinShown && kl < ke) return 16;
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
    if ((type >= 10 && !tractor && !lorry) && hmin <= deck) return 22;
    for (int k = 1; k <= shownDistances; ++k)
        if (a(k) <= 0) return 23;
    if (lorry && vzbak + bak <= vo + sum) return 24;
    if (drawbar && hmin - hkva <= sum) return 25;
    int p = 0, q = 0;
    for (int k = 1; k <= nf - 1; ++k) p += a(k);
    q = p + a(nf);
    if (type == 15 && (nek < p || nek > p + a(nf))) return 26;
    if (type == 16 && (nek < p || nek + kuil > p + a(nf))) return 26;
    if (semi && hmin <= sum) return 27;
    if (in({10, 26}) && nek > a(1)) return 28;
    if (type == 11 && nek + kuil > a(1)) return 28;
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
    EXPECT_EQ(firstFailingCheck(16, lowLoader), 26);
    lowLoader[20] = 4500;
    EXPECT_EQ(firstFailingCheck(16, lowLoader), 0);
}

TEST_F(ShellData, SampleVehiclesCoverEveryTypeAndPassTheEditorChecks) {
    std::set<int> types;
    std::set<QString> codes;
    for (const SampleData::Vehicle& vehicle : SampleData::Vehicles()) {
        types.insert(vehicle.type);
        EXPECT_TRUE(codes.insert(QString::fromUtf8(vehicle.code).toUpper()).second) << vehicle.code;
        EXPECT_EQ(firstFailingCheck(vehicle.type, vehicle.data), 0) << vehicle.name;
        const auto& layout = WelkaSchema::VehicleTypes()[static_cast<size_t>(vehicle.type - 1)];
        if (vehicle.type <= 8 || vehicle.type >= 17) {
            EXPECT_EQ(vehicle.data[0], layout.frontAxles) << vehicle.name;
            EXPECT_EQ(vehicle.data[1], layout.rearAxles) << vehicle.name;
        }
    }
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
    EXPECT_EQ(stored.size(), 26u);

    auto library = db->OpenRecordset("Select * FROM LoadDrawings ORDER BY [ld-name]");
    EXPECT_EQ(library->RecordCount(), 4);
    auto loads = db->CreateQueryDef("", "PARAMETERS pLoadNum Integer;SELECT * FROM RealLoads WHERE [ld-number] = [pLoadNum]");
    for (library->MoveFirst(); !library->Eof(); library->MoveNext()) {
        loads->Parameters("pLoadNum") = library->Fields("ld-number").Value();
        auto rows = loads->OpenRecordset();
        EXPECT_GE(rows->RecordCount(), 2) << library->Fields("ld-name").Value().toString().toStdString();
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
            const int width = rows->Fields("rld-width").Value().toInt();
            const int middle = rows->Fields("rld-middle").Value().toInt();
            EXPECT_GE(rows->Fields("rld-weight").Value().toInt(), 1);
            EXPECT_TRUE(middle >= 1 && middle <= width);
        }
    }
}

}  // namespace

namespace {

// The machine-wide settings file holds the database key: the tool writes it
// for its owner only, or for its owner and the group it is given.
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
        tool.start(SAMPLEDATA_TOOL, c.options + QStringList{"--create-password", "--set-netpath",
                                                            work_.filePath(QString::number(c.options.size()))});
        ASSERT_TRUE(tool.waitForFinished(kHangBoundMs));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QFileInfo file(settings::MachineSettingsFile());
        ASSERT_TRUE(file.exists());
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
    EXPECT_FALSE(QFileInfo::exists(work_.filePath("x")));
}

}  // namespace

namespace {

// tools/start.sh asks only where old settings are; a user asks anywhere,
// as the README says, and a folder with none is nothing to stop for.
TEST_F(ShellData, CheckOfOldSettingsWhereThereAreNoneSaysSo) {
    const QString fresh = work_.filePath(QStringLiteral("fresh"));
    ASSERT_TRUE(QDir().mkpath(fresh));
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
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(SAMPLEDATA_TOOL), {QStringLiteral("--check-old-settings"), c.folder});
        ASSERT_TRUE(tool.waitForFinished(kHangBoundMs));
        EXPECT_EQ(tool.exitCode(), c.code);
        EXPECT_EQ(QString::fromLocal8Bit(tool.readAll()).toStdString(), c.says.toStdString());
    }
}

mode_t modeOf(const QString& path) {
    struct stat s {};
    return ::stat(QFile::encodeName(path).constData(), &s) == 0 ? s.st_mode & 07777 : 0;
}

int runTool(const QStringList& arguments, QString* errors = nullptr) {
    QProcess tool;
    tool.start(QStringLiteral(SAMPLEDATA_TOOL), arguments);
    if (!tool.waitForFinished(kHangBoundMs) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    if (errors)
        *errors = QString::fromLocal8Bit(tool.readAllStandardError());
    return tool.exitCode();
}

void giveToNobody(const QString& path) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, static_cast<gid_t>(-1)), 0) << path.toStdString();
}

// --group opens the data folder to every member of the group, who all read
// the database password from the settings file: the tool refuses a settings
// file a member could replace and then changes nothing.
TEST_F(ShellData, GroupRefusesSettingsAMemberCouldReplace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "--group judges as each member, which needs root";
    const QString group = QString::fromLocal8Bit(::getgrgid(::getgid())->gr_name);
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);  // the members pass it
    const QString data = work_.filePath(QStringLiteral("data"));
    using Change = void (*)(const QString& settings, const QString& file, const QString& dataFolder);
    const struct {
        const char* name;
        QString settings;     // the folder XDG_CONFIG_DIRS names
        mode_t settingsMode;  // given to it before the tool runs, 0: made by the tool
        QString refusal;      // a part of the refusal, empty: accepted
        Change change = nullptr;  // after the set-up, before --group
        bool needsRoot = false;
        bool firstRun = false;    // refused by the first run already, which writes nothing
    } cases[] = {
        {"inside the data folder", data + QStringLiteral("/etc"), 0, "inside the data folder"},
        // The one judge of the move and of --group: any group but the owner's own.
        {"in a folder another group may write", work_.filePath(QStringLiteral("open")), 0775,
         "others may write the folder " + work_.filePath(QStringLiteral("open")) + " (mode 0775, group nogroup)",
         [](const QString& settings, const QString&, const QString&) {
             ASSERT_EQ(::chown(QFile::encodeName(settings).constData(), static_cast<uid_t>(-1), 65534), 0);
         },
         true, true},
        {"in a folder everyone may write", work_.filePath(QStringLiteral("open")), 0757, "may write the folder", nullptr,
         false, true},
        {"in a sticky folder everyone may write", work_.filePath(QStringLiteral("sticky")), 01777, {}},
        {"beside the data folder", data + QStringLiteral("-etc"), 0, {}},
        // Others' folders, files and links; root hands them to nobody.
        {"in a sticky folder of another user", work_.filePath(QStringLiteral("sticky-theirs")), 01777,
         "the folder " + work_.filePath(QStringLiteral("sticky-theirs")) + " belongs to the user nobody",
         [](const QString& settings, const QString&, const QString&) { giveToNobody(settings); }, true},
        {"below a folder of another user", work_.filePath(QStringLiteral("theirs/etc")), 0755,
         "the folder " + work_.filePath(QStringLiteral("theirs")) + " belongs to the user nobody",
         [](const QString& settings, const QString&, const QString&) { giveToNobody(settings + "/.."); }, true},
        {"a settings file of another user", work_.filePath(QStringLiteral("file-theirs")), 0755,
         "settings file " + work_.filePath(QStringLiteral("file-theirs")) + "/welka2000/machine.conf belongs to the user nobody",
         [](const QString&, const QString& file, const QString&) { giveToNobody(file); }, true},
        // Named with where it leads, and the step that removes it.
        {"a settings file that is a link", work_.filePath(QStringLiteral("file-link")), 0755,
         "/file-link/welka2000/machine.conf is a symbolic link to " +
             work_.filePath(QStringLiteral("file-link/welka2000/machine.conf.real")) + ", which is not followed "
             "there: keep the file itself there. Remove the link (as root), then put the installation's settings "
             "file in its place:\n  rm '" + work_.filePath(QStringLiteral("file-link/welka2000/machine.conf")) + "'\n",
         [](const QString&, const QString& file, const QString&) {
             ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".real")));
             ASSERT_TRUE(QFile::link(file + QStringLiteral(".real"), file));
         }},
        {"through a link of another user", work_.filePath(QStringLiteral("via")), 0755,
         "the link " + work_.filePath(QStringLiteral("via")) + " belongs to the user nobody",
         [](const QString& settings, const QString&, const QString&) {
             ASSERT_TRUE(QFile::rename(settings, settings + QStringLiteral("-real")));
             ASSERT_TRUE(QFile::link(settings + QStringLiteral("-real"), settings));
             giveToNobody(settings);
         },
         true},
        // A member's own data folder with her settings beside it is moved
        // to /srv, with root's copy of them: a layout of
        // SharedInstallation.EveryLayoutEndsInAShareOrAStepThatLeadsToOne.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::puts("skipped: handing a file to another user needs root");
            continue;
        }
        QDir(data).removeRecursively();
        QDir(c.settings).removeRecursively();
        if (c.settingsMode) {
            ASSERT_TRUE(QDir().mkpath(c.settings));
            ASSERT_EQ(::chmod(QFile::encodeName(c.settings).constData(), c.settingsMode), 0);
        }
        qputenv("XDG_CONFIG_DIRS", c.settings.toLocal8Bit());
        if (c.firstRun && c.change)
            c.change(c.settings, {}, data);
        // A data folder made for one user first, as tools/run.sh makes it.
        if (c.firstRun) {
            QString errors;
            EXPECT_EQ(runTool({"--create-password", "--set-netpath", data}, &errors), 2);
            EXPECT_TRUE(errors.contains(c.refusal)) << errors.toStdString();
            EXPECT_FALSE(QFileInfo::exists(c.settings + QStringLiteral("/welka2000")));
            EXPECT_FALSE(QFileInfo::exists(data));
            continue;
        }
        ASSERT_EQ(runTool({"--create-password", "--set-netpath", data}), 0);
        const QString file = settings::MachineSettingsFile();
        ASSERT_EQ(modeOf(file), 0600u);
        if (c.change)
            c.change(c.settings, file, data);
        const mode_t before = modeOf(data);
        QString errors;
        const int result = runTool({"--group", group, data}, &errors);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(result, 2);
            EXPECT_TRUE(errors.contains(file)) << errors.toStdString();
            EXPECT_TRUE(errors.contains(c.refusal)) << errors.toStdString();
            EXPECT_EQ(modeOf(data), before);
            EXPECT_EQ(modeOf(file), 0600u);
        } else {
            EXPECT_EQ(result, 0) << errors.toStdString();
            EXPECT_EQ(modeOf(data), 02770u);
            EXPECT_EQ(modeOf(file), 0640u);
        }
    }
}

bool writeFile(const QString& file, const QByteArray& content, mode_t mode = 0644) {
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush() &&
           ::chmod(QFile::encodeName(file).constData(), mode) == 0;
}

// Accounts made for one test with the system's own tools, removed again
// when it ends. Needs root.
class ThrowawayAccounts {
public:
    ThrowawayAccounts() = default;
    ThrowawayAccounts(const ThrowawayAccounts&) = delete;
    ThrowawayAccounts& operator=(const ThrowawayAccounts&) = delete;
    ~ThrowawayAccounts() {
        for (auto user = users_.rbegin(); user != users_.rend(); ++user)
            run(QStringLiteral("userdel"), {*user});
        for (auto group = groups_.rbegin(); group != groups_.rend(); ++group)
            run(QStringLiteral("groupdel"), {*group});
    }
    // A user with a group of the same name as his primary group.
    bool addUser(const QString& name) {
        if (!run(QStringLiteral("groupadd"), {name}))
            return false;
        groups_ << name;
        if (!run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), name,
                                             QStringLiteral("-d"), QStringLiteral("/"), QStringLiteral("-s"),
                                             QStringLiteral("/usr/sbin/nologin"), name}))
            return false;
        users_ << name;
        return true;
    }
    bool addGroup(const QString& name) {
        if (!run(QStringLiteral("groupadd"), {name}))
            return false;
        groups_ << name;
        return true;
    }
    // usermod with these options for `user`.
    static bool change(const QString& user, const QStringList& options) {
        return run(QStringLiteral("usermod"), options + QStringList{user});
    }
    static uid_t uid(const QString& user) {
        const struct passwd* entry = ::getpwnam(user.toLocal8Bit().constData());
        return entry ? entry->pw_uid : static_cast<uid_t>(-1);
    }
    static gid_t gid(const QString& group) {
        const struct group* entry = ::getgrnam(group.toLocal8Bit().constData());
        return entry ? entry->gr_gid : static_cast<gid_t>(-1);
    }

private:
    static bool run(const QString& tool, const QStringList& arguments) {
        QProcess process;
        process.start(tool, arguments);
        return process.waitForFinished(kHangBoundMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    QStringList users_, groups_;
};

// tools/start.sh, started on a stand-in of the program that prints the
// settings folders it is given, beside the built sample-data tool that
// judges the old settings. As root, the data folder belongs to a throwaway
// user whose own group a second throwaway user may be put in.
class StartScript : public ShellData {
protected:
    // Who else belongs to the data folder's group, which is named like its
    // owner.
    enum class Members { None, Listed, ByPrimaryGroup, Unnamed };

    void SetUp() override {
        ShellData::SetUp();
        ASSERT_TRUE(writeFile(build_ + QStringLiteral("/src/app/welka2000"),
                              "#!/bin/sh\necho \"settings:${XDG_CONFIG_DIRS:-none}\"\n", 0755));
        ASSERT_TRUE(QDir().mkpath(build_ + QStringLiteral("/tools/sampledata")));
        ASSERT_TRUE(QFile::link(QStringLiteral(SAMPLEDATA_TOOL), build_ + QStringLiteral("/tools/sampledata/welka_sampledata")));
        if (::geteuid() == 0) {
            const QString suffix = QString::number(::getpid());
            owner_ = QStringLiteral("wlkown") + suffix;
            other_ = QStringLiteral("wlkoth") + suffix;
            ASSERT_TRUE(accounts_.addUser(owner_) && accounts_.addUser(other_));
        }
    }

    // Gives the data folder to the throwaway owner, and his group the
    // members asked for.
    void setMembers(Members members) {
        ASSERT_TRUE(ThrowawayAccounts::change(other_, {QStringLiteral("-g"), other_, QStringLiteral("-G"), QString()}));
        if (members == Members::Listed) {
            ASSERT_TRUE(ThrowawayAccounts::change(other_, {QStringLiteral("-G"), owner_}));
        }
        if (members == Members::ByPrimaryGroup) {
            ASSERT_TRUE(ThrowawayAccounts::change(other_, {QStringLiteral("-g"), owner_}));
        }
        gid_t group = ThrowawayAccounts::gid(owner_);
        if (members == Members::Unnamed)
            for (group = 4242; ::getgrgid(group) != nullptr;)
                ++group;
        ASSERT_EQ(::chown(QFile::encodeName(data_).constData(), ThrowawayAccounts::uid(owner_), group), 0);
    }

    struct Started {
        int exitCode = -1;
        QString output, errors;
    };
    // `adjust` changes the script's environment last; `wrapper` runs it.
    Started start(const QString& dataNamed, const QString& xdg = {},
                  const std::function<void(QProcessEnvironment&)>& adjust = {}, const QStringList& wrapper = {}) {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
        if (!xdg.isEmpty())
            env.insert(QStringLiteral("XDG_CONFIG_DIRS"), xdg);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        env.insert(QStringLiteral("BUILD_DIR"), build_);
        env.insert(QStringLiteral("WELKA_DATA"), dataNamed);
        if (adjust)
            adjust(env);
        script.setProcessEnvironment(env);
        const QStringList command = wrapper + QStringList{QStringLiteral("bash"), script_};
        script.start(command.first(), command.mid(1));
        if (!script.waitForFinished(kHangBoundMs))
            return {};
        return {script.exitCode(), QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed(),
                QString::fromLocal8Bit(script.readAllStandardError())};
    }

    static QString conf(const QString& folder) { return folder + QStringLiteral("/welka2000/machine.conf"); }
    static bool put(const QString& file) { return writeFile(file, "[Software]\n"); }
    // Old settings others could have put there, or replace, are refused in
    // words: no command for them, which would act on whatever lies there
    // when it runs.
    static void expectRefusedInWords(const Started& started) {
        EXPECT_EQ(started.exitCode, 1);
        EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
        EXPECT_TRUE(started.errors.contains(QStringLiteral("no command is given for them")))
            << started.errors.toStdString();
        for (const QString& line : started.errors.split(QLatin1Char('\n')))
            EXPECT_FALSE(line.startsWith(QStringLiteral("  "))) << started.errors.toStdString();
    }

    // The start script and what it sources, copied into `checkout`/tools:
    // another account may not pass the folder of the real checkout (/root,
    // a home or mktemp -d folder closed to others).
    static bool copyScripts(const QString& checkout) {
        const QString tools = QFileInfo(QStringLiteral(WELKA_START_SCRIPT)).path();
        if (!QDir().mkpath(checkout + QStringLiteral("/tools")))
            return false;
        for (const char* name : {"start.sh", "settings-folder.sh"})
            if (!QFile::copy(tools + u'/' + QLatin1String(name), checkout + QStringLiteral("/tools/") + QLatin1String(name)))
                return false;
        return true;
    }

    const QString build_ = work_.filePath(QStringLiteral("build"));
    QString script_ = QStringLiteral(WELKA_START_SCRIPT);   // what start() runs
    ThrowawayAccounts accounts_;
    QString owner_, other_;
    const QString data_ = work_.filePath(QStringLiteral("data"));
    const QString beside_ = data_ + QStringLiteral("-etc");
    const QString inside_ = data_ + QStringLiteral("/etc");
};

// The sample installation's machine-wide settings are read from the folder
// beside the data folder. An earlier set-up kept them inside it; they are
// moved beside it, unless the data folder is open to a group, whose members
// could have put them there.
TEST_F(StartScript, ReadsTheSettingsBesideTheDataFolder) {
    const QString desktop = work_.filePath(QStringLiteral("desktop-xdg"));
    // A group shared with others, not the owner's own.
    constexpr gid_t kShared = 65534;
    const struct {
        const char* name;
        bool inside, beside;
        mode_t dataMode;
        gid_t group;       // 0: the owner's own
        int exitCode;
        QString settings;  // what the program is started with
        bool movedBeside;
        QString xdg;       // the session's XDG_CONFIG_DIRS
        const char* named = "";  // what follows the data folder's name in WELKA_DATA
    } cases[] = {
        {"a fresh set-up", false, true, 0755, 0, 0, beside_, false, {}},
        {"an earlier set-up", true, false, 0755, 0, 0, beside_, true, {}},
        {"an earlier set-up shared with a group", true, false, 02775, kShared, 1, QString(), false, {}},
        {"an earlier set-up, writable for the owner's own group", true, false, 0775, 0, 0, beside_, true, {}},
        {"both: the one beside counts", true, true, 02775, kShared, 0, beside_, false, {}},
        {"none: the system's", false, false, 0755, 0, 0, QStringLiteral("none"), false, {}},
        {"a desktop's folders without them: put first", false, true, 0755, 0, 0, beside_ + ":" + desktop, false,
         desktop},
        {"the data folder named with a dot", false, true, 0755, 0, 0, beside_, false, {}, "/."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner's own group is the throwaway owner's.
        if ((c.group != 0 || (c.dataMode & S_IWGRP)) && ::geteuid() != 0) {
            std::puts("skipped: giving the data folder another owner or group needs root");
            continue;
        }
        QDir(data_).removeRecursively();
        QDir(beside_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data_));
        if (c.inside) {
            ASSERT_TRUE(put(conf(inside_)));
        }
        if (c.beside) {
            ASSERT_TRUE(put(conf(beside_)));
        }
        if (c.group != 0) {
            ASSERT_EQ(::chown(QFile::encodeName(data_).constData(), static_cast<uid_t>(-1), c.group), 0);
        } else if (::geteuid() == 0) {
            setMembers(Members::None);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), c.dataMode), 0);

        const Started started = start(data_ + QString::fromLatin1(c.named), c.xdg);
        EXPECT_EQ(started.exitCode, c.exitCode) << started.errors.toStdString();
        if (c.exitCode == 0) {
            EXPECT_EQ(started.output, QStringLiteral("settings:") + c.settings);
        } else {
            expectRefusedInWords(started);
        }
        EXPECT_EQ(QFileInfo::exists(conf(inside_)), c.inside && !c.movedBeside);
        EXPECT_EQ(QFileInfo::exists(conf(beside_)), c.beside || c.movedBeside);
    }
}

// The settings an earlier set-up left inside the data folder move beside it
// only where no user but the data folder's owner or root could have put
// them there. The data folder itself may be reached through a link, whose
// name the settings are then put beside; nothing below it is followed.
TEST_F(StartScript, MovesTheOldSettingsOnlyWhereNoOtherUserCouldHavePutThem) {
    const QString link = work_.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(data_, link));
    const QString elsewhere = work_.filePath(QStringLiteral("elsewhere"));
    const auto chmodInside = [this](const char* entry, mode_t mode) {
        return [this, entry, mode] {
            ASSERT_EQ(::chmod(QFile::encodeName(inside_ + QString::fromLatin1(entry)).constData(), mode), 0);
        };
    };
    const struct {
        const char* name;
        QString named;  // WELKA_DATA
        mode_t dataMode;
        Members members;
        std::function<void()> change;  // of the old settings, before the start
        bool moved;
        bool needsRoot = false;
    } cases[] = {
        {"the data folder through a link", link, 0755, Members::None, {}, true},
        {"the data folder through a link named with a slash", link + "/", 0755, Members::None, {}, true},
        {"the owner's own group may write the data folder", data_, 0775, Members::None, {}, true, true},
        {"... but another user is listed in it", data_, 0775, Members::Listed, {}, false, true},
        {"... but it is another user's primary group", data_, 0775, Members::ByPrimaryGroup, {}, false, true},
        {"... but it has no name", data_, 0775, Members::Unnamed, {}, false, true},
        {"the owner's own group may write the settings", data_, 0755, Members::None,
         chmodInside("/welka2000/machine.conf", 0664), true, true},
        {"a group with another user in it may write a settings folder", data_, 0755, Members::Listed,
         [&] {
             chmodInside("/welka2000", 0775)();
             ASSERT_EQ(::chown(QFile::encodeName(inside_ + QStringLiteral("/welka2000")).constData(),
                               ThrowawayAccounts::uid(owner_), ThrowawayAccounts::gid(owner_)),
                       0);
         },
         false, true},
        {"everyone may write the settings file", data_, 0755, Members::None,
         chmodInside("/welka2000/machine.conf", 0646), false},
        {"the settings file is a link", data_, 0755, Members::None,
         [&] {
             ASSERT_TRUE(QFile::rename(conf(inside_), elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, conf(inside_)));
         },
         false},
        {"the settings folder is a link", data_, 0755, Members::None,
         [&] {
             ASSERT_TRUE(QFile::rename(inside_, elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, inside_));
         },
         false},
        {"a settings folder of another user", data_, 0755, Members::None,
         [&] { giveToNobody(inside_ + QStringLiteral("/welka2000")); }, false, true},
        {"the data folder and the settings of another user, started by root", data_, 0755, Members::None,
         [&] {
             for (const QString& path : {data_, inside_, inside_ + QStringLiteral("/welka2000"), conf(inside_)})
                 giveToNobody(path);
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::puts("skipped: handing a file to another user or making one needs root");
            continue;
        }
        const QString named = c.named.endsWith(QLatin1Char('/')) ? c.named.chopped(1) : c.named;
        const QString beside = named + QStringLiteral("-etc");
        // Without following a link a failed case left.
        for (const QString& left : {data_, elsewhere, beside})
            if (!QFile::remove(left))
                QDir(left).removeRecursively();
        ASSERT_TRUE(put(conf(inside_)));
        ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), c.dataMode), 0);
        if (::geteuid() == 0)
            setMembers(c.members);
        if (c.change)
            c.change();

        const Started started = start(c.named);
        if (c.moved) {
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + beside);
        } else {
            expectRefusedInWords(started);
        }
        EXPECT_EQ(QFileInfo::exists(conf(inside_)), !c.moved);
        EXPECT_EQ(QFileInfo::exists(conf(beside)), c.moved);
    }
}

// The settings wait for the tool that judges them, old ones too; where it
// is missing, the script says so and how to build it, not that someone
// planted them, and starts nothing.
TEST_F(StartScript, OldSettingsWithoutTheToolAreToldAsThat) {
    ASSERT_TRUE(QFile::remove(build_ + QStringLiteral("/tools/sampledata/welka_sampledata")));
    for (const bool old : {true, false}) {
        SCOPED_TRACE(old ? "old settings in the data folder" : "none yet");
        QDir(data_).removeRecursively();
        if (old) {
            ASSERT_TRUE(put(conf(inside_)));
        }
        const Started started = start(data_);
        EXPECT_EQ(started.exitCode, 1);
        EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
        EXPECT_TRUE(started.errors.contains(QStringLiteral("that tool (") + build_ +
                                            "/tools/sampledata/welka_sampledata) is not built"))
            << started.errors.toStdString();
        EXPECT_TRUE(started.errors.contains("\n  cmake --build '" + build_ + "' --target welka_sampledata_tool\n"))
            << started.errors.toStdString();
        EXPECT_FALSE(started.errors.contains(QStringLiteral("another user could"))) << started.errors.toStdString();
        EXPECT_EQ(QFileInfo::exists(conf(inside_)), old);
        EXPECT_FALSE(QFileInfo::exists(beside_));
    }
}

// The steps a message prints, each on a line of its own, run one line at a
// time with /bin/sh as printed; the first that fails ends them. -1 when there
// is none.
int runPrintedStep(const QString& message, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    int result = -1;
    for (const QString& line : message.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("  ")))
            continue;
        QProcess shell;
        shell.setProcessEnvironment(env);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line.trimmed()});
        result = shell.waitForFinished(kHangBoundMs) && shell.exitStatus() == QProcess::NormalExit ? shell.exitCode()
                                                                                                    : -1;
        if (result != 0)
            return result;
    }
    return result;
}

// A member may write the data folder, and so put an "etc" of hers there,
// before a start or after its message: no command of the script adopts it
// as the installation's settings, and where the settings are found
// elsewhere (beside the data folder, or the system's) it stops nobody.
TEST_F(StartScript, AMembersEtcInTheDataFolderIsNeitherAdoptedNorInTheWay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a member's folder needs root";
    const QString system = work_.filePath(QStringLiteral("system-xdg"));
    ASSERT_TRUE(put(conf(system)));
    // The system's settings, /etc/xdg, in a mount namespace of the start's own.
    const QStringList ownSystem{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"),
                                QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("mount --bind \"$WELKA_SYSTEM_XDG\" /etc/xdg && exec \"$@\""),
                                QStringLiteral("sh")};
    const auto withSystem = [&](QProcessEnvironment& env) { env.insert(QStringLiteral("WELKA_SYSTEM_XDG"), system); };
    const auto plant = [&] {
        ASSERT_TRUE(put(conf(inside_)));
        for (const QString& path : {inside_, inside_ + QStringLiteral("/welka2000"), conf(inside_)})
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), ThrowawayAccounts::uid(other_),
                               ThrowawayAccounts::gid(other_)),
                      0);
    };
    const struct {
        const char* name;
        bool beside, system;
        QString settings;  // what the program is started with; empty: refused
    } cases[] = {
        {"etc swapped for a member's after the message", false, false, {}},
        {"a member's etc, the settings beside the data folder", true, false, beside_},
        {"a member's etc, the system's settings", false, true, QStringLiteral("none")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(data_).removeRecursively();
        QDir(beside_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data_));
        setMembers(Members::Listed);
        ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 02775), 0);
        if (c.beside) {
            ASSERT_TRUE(put(conf(beside_)));
        }
        if (c.system) {
            plant();
            QProcess probe;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            withSystem(env);
            probe.setProcessEnvironment(env);
            probe.start(ownSystem.first(), ownSystem.mid(1) + QStringList{QStringLiteral("true")});
            if (!QFileInfo(QStringLiteral("/etc/xdg")).isDir() || !probe.waitForFinished(kHangBoundMs) ||
                probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
                std::puts("skipped: no mount namespace with /etc/xdg of its own here");
                continue;
            }
            const Started started = start(data_, {}, withSystem, ownSystem);
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + c.settings);
            EXPECT_TRUE(started.errors.contains(inside_ + ", where an earlier set-up kept the machine-wide settings, is "
                                                          "neither read nor moved"))
                << started.errors.toStdString();
        } else if (c.beside) {
            plant();
            const Started started = start(data_);
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + c.settings);
        } else {
            // The owner's old settings, refused while the group may write the folder.
            ASSERT_TRUE(put(conf(inside_)));
            for (const QString& path : {inside_, inside_ + QStringLiteral("/welka2000"), conf(inside_)})
                ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), ThrowawayAccounts::uid(owner_), -1), 0);
            Started started = start(data_);
            expectRefusedInWords(started);
            ASSERT_TRUE(QFile::rename(inside_, data_ + QStringLiteral("/etc.old")));
            plant();
            // What the message gave is run as printed, and the start tried again.
            runPrintedStep(started.errors);
            started = start(data_);
            expectRefusedInWords(started);
            EXPECT_FALSE(QFileInfo::exists(beside_)) << "the member's folder became the settings";
        }
        EXPECT_TRUE(QFileInfo::exists(conf(inside_)));
    }
}

// Under a folder whose name holds a blank and an apostrophe, each step the
// script prints runs as printed under /bin/sh, which knows no $'...'.
TEST_F(StartScript, ItsPrintedStepsRunUnderShAsPrinted) {
    const QString odd = work_.filePath(QStringLiteral("mv O'Hara"));
    const QString data = odd + QStringLiteral("/da ta");
    // A tab, which bash's printf %q would give as $'\t'.
    const QString build = odd + QStringLiteral("/bu'ild\t2");
    ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/src/app")));
    ASSERT_TRUE(QFile::copy(build_ + QStringLiteral("/src/app/welka2000"), build + QStringLiteral("/src/app/welka2000")));
    // Stands in for cmake: writes the words it is given, one a line.
    const QString bin = work_.filePath(QStringLiteral("bin"));
    const QString words = work_.filePath(QStringLiteral("words"));
    ASSERT_TRUE(writeFile(bin + QStringLiteral("/cmake"), "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$WORDS\"\n", 0755));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("WORDS"), words);

    // Old settings everyone may write, and no tool built to judge them.
    ASSERT_TRUE(put(conf(data + QStringLiteral("/etc"))));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0777), 0);
    for (const bool built : {false, true}) {
        SCOPED_TRACE(built ? "refused by the tool" : "no tool built");
        if (built) {
            ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/tools/sampledata")));
            ASSERT_TRUE(QFile::link(QStringLiteral(SAMPLEDATA_TOOL),
                                    build + QStringLiteral("/tools/sampledata/welka_sampledata")));
        }
        const Started started = start(data, {}, [&](QProcessEnvironment& e) {
            e.insert(QStringLiteral("BUILD_DIR"), build);
        });
        EXPECT_EQ(started.exitCode, 1) << started.errors.toStdString();
        EXPECT_FALSE(started.errors.contains(QStringLiteral("$'"))) << started.errors.toStdString();
        if (!built) {
            ASSERT_EQ(runPrintedStep(started.errors, env), 0) << started.errors.toStdString();
            QFile written(words);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromLocal8Bit(written.readAll()).toStdString(),
                      ("--build\n" + build + "\n--target\nwelka_sampledata_tool\n").toStdString());
        } else {
            // Others may write the data folder: said in words, nothing to run.
            expectRefusedInWords(started);
            EXPECT_EQ(runPrintedStep(started.errors, env), -1) << started.errors.toStdString();
            EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("-etc")));
            EXPECT_TRUE(QFileInfo::exists(conf(data + QStringLiteral("/etc"))));
        }
    }
}

// A settings file the user may not look up is told as that, with the folder
// that stops him; one he reaches through another user's folder is refused
// as the program refuses it; only one that is not there leaves the program
// to the system's settings.
TEST_F(StartScript, SettingsBehindAFolderTheUserMayNotPassAreToldApartFromNone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) is not installed";
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    // He runs copies in the work folder, which he may pass, and the stand-in
    // program of the fixture's build folder there, beside a copy of the
    // sample-data tool, which the script asks first.
    const QString checkout = work_.filePath(QStringLiteral("checkout"));
    ASSERT_TRUE(copyScripts(checkout));
    const QString tool = build_ + QStringLiteral("/tools/sampledata/welka_sampledata");
    ASSERT_TRUE(QFile::remove(tool) && QFile::copy(QStringLiteral(SAMPLEDATA_TOOL), tool));
    ASSERT_EQ(::chmod(QFile::encodeName(tool).constData(), 0755), 0);
    script_ = checkout + QStringLiteral("/tools/start.sh");
    const QStringList asOther{setpriv, QStringLiteral("--reuid=") + other_, QStringLiteral("--regid=") + other_,
                              QStringLiteral("--init-groups")};
    {
        QProcess probe;
        probe.start(asOther.first(), asOther.mid(1) + QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                                  QStringLiteral(": <\"$1\" && test -x \"$2\" && test -x \"$3\""),
                                                                  QStringLiteral("sh"), script_,
                                                                  build_ + QStringLiteral("/src/app/welka2000"), tool});
        ASSERT_TRUE(probe.waitForFinished(kHangBoundMs));
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "the user " << other_.toStdString() << " may not pass the test's work folder "
                         << work_.path().toStdString() << " (a folder above it is closed to others; TMPDIR?)";
    }
    const QString home = work_.filePath(QStringLiteral("O'Hara home"));
    const QString data = home + QStringLiteral("/wel ka");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), ThrowawayAccounts::uid(owner_), ThrowawayAccounts::gid(owner_)),
              0);
    const struct {
        const char* name;
        mode_t homeMode;
        bool settings;  // beside the data folder
        int exitCode;
        QString output, says;
    } cases[] = {
        {"behind a folder he may not pass", 0700, true, 1, {},
         "the user " + other_ + " may not pass the folder " + home + " (owner " + owner_ + ", group " + owner_ +
             ", mode 0700)"},
        {"not there: the system's", 0755, false, 0, QStringLiteral("settings:none"), {}},
        // As the program judges them: the way passes the data folder's owner's home.
        {"there, in another user's folder", 0755, true, 1, {},
         "are not taken: the way to them passes the folder " + home + " of the user " + owner_ + ". Nothing is started."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(data + QStringLiteral("-etc")).removeRecursively();
        if (c.settings) {
            ASSERT_TRUE(put(conf(data + QStringLiteral("-etc"))));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), c.homeMode), 0);
        const Started started = start(data, {}, {}, asOther);
        EXPECT_EQ(started.exitCode, c.exitCode) << started.errors.toStdString();
        EXPECT_EQ(started.output.toStdString(), c.output.toStdString());
        EXPECT_TRUE(started.errors.contains(c.says)) << started.errors.toStdString();
    }

    // Old settings root left in a data folder of his that nobody else may
    // write may move, but not by this user: the step is root's, and after it
    // he starts with them.
    const QString roots = work_.filePath(QStringLiteral("root data"));
    ASSERT_TRUE(put(conf(roots + QStringLiteral("/etc"))));
    ASSERT_EQ(::chmod(QFile::encodeName(roots).constData(), 0755), 0);
    Started started = start(roots, {}, {}, asOther);
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(started.errors.contains(QStringLiteral("Root moves them:\n  mv -T '") + roots + "/etc' '" + roots +
                                        "-etc'\n"))
        << started.errors.toStdString();
    EXPECT_EQ(runPrintedStep(started.errors), 0);
    started = start(roots, {}, {}, asOther);
    EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
    EXPECT_EQ(started.output, QStringLiteral("settings:") + roots + QStringLiteral("-etc"));
}

// A settings folder reached through another user's link, beside the data
// folder, above it or inside a link's text, is his to point elsewhere at any
// time: the script starts nothing and names the link and its owner, with the
// rm root runs, printed as one line /bin/sh takes as printed; a name that
// could not be pasted as one line is shown escaped, without a command.
// Root's links are followed.
TEST_F(StartScript, SettingsReachedThroughAnotherUsersLinkAreNotPutFirst) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root";
    constexpr uid_t kNobody = 65534;
    const auto link = [](const QString& target, const QString& at, uid_t owner) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(at).path()));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
    };
    // In the case's folder: the data folder's name, and the link refused.
    using Plant = std::function<void(const QString& in, const QString& real)>;
    const struct {
        const char* name;
        QString data;
        Plant plant;
        QString refused;  // empty: accepted
        bool step = true;
    } cases[] = {
        {"root's link beside the data folder", QStringLiteral("data"),
         [&](const QString& in, const QString& real) { link(real, in + QStringLiteral("/data-etc"), 0); }, {}},
        {"another user's link beside the data folder", QStringLiteral("O'Hara data"),
         [&](const QString& in, const QString& real) { link(real, in + QStringLiteral("/O'Hara data-etc"), kNobody); },
         QStringLiteral("O'Hara data-etc")},
        {"another user's link leading to no settings yet", QStringLiteral("data"),
         [&](const QString& in, const QString&) { link(in + QStringLiteral("/none"), in + QStringLiteral("/data-etc"), kNobody); },
         QStringLiteral("data-etc")},
        {"another user's link above the data folder", QStringLiteral("pub/data"),
         [&](const QString& in, const QString& real) {
             ASSERT_TRUE(QDir().mkpath(in + QStringLiteral("/srv/data")));
             ASSERT_TRUE(QFile::rename(real, in + QStringLiteral("/srv/data-etc")));
             link(in + QStringLiteral("/srv"), in + QStringLiteral("/pub"), kNobody);
         },
         QStringLiteral("pub")},
        {"another user's link inside root's", QStringLiteral("data"),
         [&](const QString& in, const QString& real) {
             link(real, in + QStringLiteral("/pub/m"), kNobody);
             link(QStringLiteral("pub/m"), in + QStringLiteral("/data-etc"), 0);
         },
         QStringLiteral("pub/m")},
        {"another user's link for welka2000", QStringLiteral("data"),
         [&](const QString& in, const QString& real) {
             ASSERT_TRUE(QDir().mkpath(in + QStringLiteral("/data-etc")));
             link(real + QStringLiteral("/welka2000"), in + QStringLiteral("/data-etc/welka2000"), kNobody);
         },
         QStringLiteral("data-etc/welka2000")},
        {"another user's link with a newline in its name", QStringLiteral("da\nta"),
         [&](const QString& in, const QString& real) { link(real, in + QStringLiteral("/da\nta-etc"), kNobody); },
         QStringLiteral("da\nta-etc"), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = work_.filePath(QStringLiteral("case%1").arg(++n));
        const QString real = in + QStringLiteral("/real-etc");
        ASSERT_TRUE(put(conf(real)));
        c.plant(in, real);
        const QString data = in + u'/' + c.data;
        ASSERT_TRUE(QDir().mkpath(data));

        Started started = start(data);
        if (c.refused.isEmpty()) {
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + data + QStringLiteral("-etc"));
            continue;
        }
        const QString refused = in + u'/' + c.refused;
        EXPECT_EQ(started.exitCode, 1);
        EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
        QString shown = refused;
        if (!c.step) {
            QProcess ls;
            ls.start(QStringLiteral("ls"), {QStringLiteral("-bd"), QStringLiteral("--"), refused});
            ASSERT_TRUE(ls.waitForFinished(kHangBoundMs));
            shown = QString::fromLocal8Bit(ls.readAllStandardOutput()).chopped(1);
            EXPECT_TRUE(shown.contains(QStringLiteral("da\\nta-etc"))) << shown.toStdString();
        }
        EXPECT_TRUE(started.errors.contains("through the link " + shown + " of the user nobody,"))
            << started.errors.toStdString();
        EXPECT_EQ(runPrintedStep(started.errors), c.step ? 0 : -1) << started.errors.toStdString();
        EXPECT_EQ(QFileInfo(refused).isSymLink(), !c.step);
        if (c.step) {
            EXPECT_TRUE(QFileInfo::exists(conf(QFileInfo(real).exists() ? real : in + QStringLiteral("/srv/data-etc"))))
                << "the settings behind it were removed";
            started = start(data);
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
        }
    }
}

// Without a display the program runs on a virtual one the server picks: lock
// files any account left in the system's temporary folder do not stop it,
// and a server that cannot start is told as that.
TEST_F(StartScript, WithoutADisplayStartsOnAVirtualOneOrSaysItCannot) {
    // Outside the temporary folder, which the second case replaces.
    QTemporaryDir scratch(QStringLiteral(WELKA_TEST_SCRATCH "/start-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    const QString build = scratch.filePath(QStringLiteral("build"));
    ASSERT_TRUE(writeFile(build + QStringLiteral("/src/app/welka2000"),
                          "#!/bin/sh\necho \"display:$DISPLAY\"\n"
                          "command -v xdpyinfo >/dev/null || exit 0\nxdpyinfo >/dev/null && echo reached\n",
                          0755));
    ASSERT_TRUE(QDir().mkpath(build + QStringLiteral("/tools/sampledata")));
    ASSERT_TRUE(QFile::link(QStringLiteral(SAMPLEDATA_TOOL), build + QStringLiteral("/tools/sampledata/welka_sampledata")));
    const auto noDisplay = [&](const QString& path) {
        return [&, path](QProcessEnvironment& env) {
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.insert(QStringLiteral("BUILD_DIR"), build);
            if (!path.isEmpty())
                env.insert(QStringLiteral("PATH"), path + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        };
    };
    const QString data = scratch.filePath(QStringLiteral("data"));

    // A server that ends at once.
    const QString bin = scratch.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(writeFile(bin + QStringLiteral("/Xvfb"),
                          "#!/bin/sh\necho '(EE) Cannot establish any listening sockets' >&2\nexit 1\n", 0755));
    Started started = start(data, {}, noDisplay(bin));
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
    EXPECT_EQ(started.errors, "No display found, and no virtual one could be started; Xvfb said:\n"
                              "  (EE) Cannot establish any listening sockets\n");

    // Lock folders of another account on the displays xvfb-run -a would try,
    // in a temporary folder of this test's own.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "a temporary folder of its own needs root, unshare and Xvfb";
    // The checkout, the scratch folder and TMPDIR may lie in the temporary
    // folder (a clone in /tmp): the old one stays reachable under the new
    // one's "old", and they are bound from there.
    const QStringList wrapper{
        QStringLiteral("unshare"), QStringLiteral("-mn"), QStringLiteral("--propagation"), QStringLiteral("private"),
        QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("d=$(mktemp -d /tmp/welka-ns.XXXXXX) && mount -t tmpfs tmpfs \"$d\" && mkdir \"$d/old\" && "
                       "mount --bind /tmp \"$d/old\" && mount --move \"$d\" /tmp && rmdir \"/tmp/old/${d#/tmp/}\" && "
                       "for n in $(seq 0 120); do mkdir /tmp/.X$n-lock && chown nobody /tmp/.X$n-lock; done && "
                       "for kept in \"$WELKA_KEEP_SOURCE\" \"$WELKA_KEEP_SCRATCH\" \"$WELKA_KEEP_TMPDIR\"; do "
                       "case $kept in /tmp/?*) mkdir -p \"$kept\" && mount --bind \"/tmp/old/${kept#/tmp/}\" \"$kept\" "
                       "|| exit 1;; esac; done && exec \"$@\""),
        QStringLiteral("sh")};
    const auto keep = [&](QProcessEnvironment& env) {
        noDisplay({})(env);
        const QFileInfo tools(QFileInfo(QStringLiteral(WELKA_START_SCRIPT)).canonicalPath());
        env.insert(QStringLiteral("WELKA_KEEP_SOURCE"), tools.path());
        env.insert(QStringLiteral("WELKA_KEEP_SCRATCH"), QFileInfo(scratch.path()).canonicalFilePath());
        if (env.contains(QStringLiteral("TMPDIR")))
            env.insert(QStringLiteral("WELKA_KEEP_TMPDIR"),
                       QFileInfo(env.value(QStringLiteral("TMPDIR"))).canonicalFilePath());
    };
    // A root entered with chroot, or a container, may let no namespace be
    // made, or no private /tmp in it: that is no fault of the script.
    QProcess probe;
    QProcessEnvironment probeEnv = QProcessEnvironment::systemEnvironment();
    keep(probeEnv);
    probe.setProcessEnvironment(probeEnv);
    probe.start(wrapper.first(), wrapper.mid(1) << QStringLiteral("true"));
    if (!probe.waitForFinished(kHangBoundMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "a mount namespace with a /tmp of its own cannot be made here: "
                     << QString::fromLocal8Bit(probe.readAllStandardError()).trimmed().toStdString();
    started = start(data, {}, keep, wrapper);
    EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
    EXPECT_TRUE(started.output.startsWith(QStringLiteral("display::"))) << started.output.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("xdpyinfo")).isEmpty()) {
        EXPECT_TRUE(started.output.endsWith(QStringLiteral("\nreached"))) << started.output.toStdString();
    }
    EXPECT_TRUE(started.errors.contains(QStringLiteral("No display found: the program runs on the virtual display ")))
        << started.errors.toStdString();
}

// A start that ends on a refusal ends the script with the program's
// status, on a display and on a virtual one; one the user ends (Ctrl+C, to
// which the program ends the orderly way) ends it with 0.
TEST_F(StartScript, EndsWithTheProgramsStatus) {
    const struct {
        const char* name;
        const char* program;
        bool display, interrupted;
        int exitCode;
    } cases[] = {
        {"a refusal on a display", "#!/bin/sh\necho started\nexit 3\n", true, false, 3},
        {"a refusal on a virtual display", "#!/bin/sh\necho started\nexit 3\n", false, false, 3},
        {"ended by the user on a virtual display",
         "#!/bin/sh\ntrap 'exit 0' TERM\necho started\nwhile :; do sleep 0.1; done\n", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.display && QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            std::puts("skipped: no Xvfb for a virtual display");
            continue;
        }
        ASSERT_TRUE(writeFile(build_ + QStringLiteral("/src/app/welka2000"), c.program, 0755));
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        else
            env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("BUILD_DIR"), build_);
        env.insert(QStringLiteral("WELKA_DATA"), data_);
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("bash"), {script_});
        if (c.interrupted) {
            ASSERT_TRUE(script.waitForReadyRead(kHangBoundMs));
            ::kill(static_cast<pid_t>(script.processId()), SIGINT);
        }
        ASSERT_TRUE(script.waitForFinished(kHangBoundMs));
        EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(script.exitCode(), c.exitCode) << script.readAllStandardError().toStdString();
    }
}

// Gives the user `user` all rights on `path` by an entry of its access
// control list, or of a folder's default list, as setfacl -m u:<user>:rwx
// (-d) would: the entries in the kernel's order, after the list's version.
int addAclEntry(const QString& path, const char* attribute, uid_t user) {
    return SetAclList(path, attribute, {{0x01, 7}, {0x02, 7, user}, {0x04, 5}, {0x10, 7}, {0x20, 5}});
}

// The same layouts of settings other users could have written, judged by
// both: the move of an earlier set-up's settings out of the data folder
// (tools/start.sh), and --group, which shares the settings beside it.
TEST_F(StartScript, SettingsOthersMayWriteByAnAclOrALinkAreNeitherMovedNorShared) {
    const QString probe = work_.filePath(QStringLiteral("probe"));
    ASSERT_TRUE(writeFile(probe, {}));
    if (const int error = addAclEntry(probe, "system.posix_acl_access", 4243); error != 0)
        GTEST_SKIP() << "no access control list can be set here: " << std::strerror(error);

    constexpr uid_t kOther = 4243;
    const QString access = QStringLiteral("system.posix_acl_access");
    const auto acl = [](const QString& path, const QString& attribute) {
        ASSERT_EQ(addAclEntry(path, attribute.toLatin1().constData(), kOther), 0) << path.toStdString();
    };
    using Plant = std::function<void(const QString& settings)>;  // the folder holding welka2000
    const QString byAcl = QStringLiteral("carries an access control list (ACL), which the check does not read");
    const struct {
        const char* name;
        Plant plant;
        QString moveRefusal, groupRefusal;  // a part of each, empty: accepted
        bool needsRoot = false;
    } layouts[] = {
        {"as the README sets it up", {}, {}, {}},
        {"an ACL on the settings file", [&](const QString& settings) { acl(conf(settings), access); }, byAcl,
         "/welka2000/machine.conf: user:"},
        {"a default ACL on the data folder",
         [&](const QString&) { acl(data_, QStringLiteral("system.posix_acl_default")); },
         "the data folder " + data_ + " " + byAcl, {}},   // --group removes it itself
        {"an ACL on the settings folder",
         [&](const QString& settings) { acl(settings + QStringLiteral("/welka2000"), access); },
         inside_ + "/welka2000 " + byAcl, "/welka2000: user:"},
        // Root's link etc -> pub/m, where pub is sticky and m a member's link
        // to root's settings: she may point it at hers later.
        {"a member's link inside root's link",
         [&](const QString& settings) {
             const QString pub = QFileInfo(settings).path() + QStringLiteral("/pub");
             ASSERT_TRUE(QFile::rename(settings, settings + QStringLiteral("-real")));
             ASSERT_TRUE(QDir().mkpath(pub));
             ASSERT_EQ(::chmod(QFile::encodeName(pub).constData(), 01777), 0);
             ASSERT_TRUE(QFile::link(settings + QStringLiteral("-real"), pub + QStringLiteral("/m")));
             giveToNobody(pub + QStringLiteral("/m"));
             ASSERT_EQ(::symlink("pub/m", QFile::encodeName(settings).constData()), 0);
         },
         inside_ + QStringLiteral(" is a link"), "the link " + work_.filePath(QStringLiteral("pub/m")) + " belongs to the user nobody",
         true},
    };
    const QString group = QString::fromLocal8Bit(::getgrgid(::getgid())->gr_name);
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);  // the members pass it
    const auto clean = [&] {
        for (const QString& left : {data_, beside_, beside_ + QStringLiteral("-real"), work_.filePath(QStringLiteral("pub"))})
            if (!QFile::remove(left))
                QDir(left).removeRecursively();
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        if (layout.needsRoot && ::geteuid() != 0) {
            std::puts("skipped: handing a link to another user needs root");
            continue;
        }
        // The move: settings an earlier set-up left inside the data folder.
        clean();
        ASSERT_TRUE(put(conf(inside_)));
        if (layout.plant)
            layout.plant(inside_);
        const Started started = start(data_);
        if (layout.moveRefusal.isEmpty()) {
            EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
            EXPECT_EQ(started.output, QStringLiteral("settings:") + beside_);
        } else {
            expectRefusedInWords(started);
            EXPECT_TRUE(started.errors.contains(layout.moveRefusal)) << started.errors.toStdString();
            EXPECT_TRUE(QFileInfo::exists(conf(inside_)));
        }

        // --group: a data folder made by tools/run.sh, its settings beside it.
        clean();
        qputenv("XDG_CONFIG_DIRS", beside_.toLocal8Bit());
        ASSERT_EQ(runTool({"--create-password", "--set-netpath", data_}), 0);
        const QString file = settings::MachineSettingsFile();
        if (layout.plant)
            layout.plant(beside_);
        const mode_t before = modeOf(file);
        QString errors;
        const int result = runTool({"--group", group, data_}, &errors);
        if (layout.groupRefusal.isEmpty()) {
            EXPECT_EQ(result, 0) << errors.toStdString();
            EXPECT_EQ(modeOf(data_), 02770u);
            EXPECT_EQ(modeOf(file), 0640u);
        } else {
            EXPECT_EQ(result, 2);
            EXPECT_TRUE(errors.contains(layout.groupRefusal)) << errors.toStdString();
            EXPECT_EQ(modeOf(data_), 0700u);
            EXPECT_EQ(modeOf(file), before);
        }
    }
}

// A settings file beside the data folder that others may write could hold
// any member's data folder and password: tools/start.sh starts nothing on
// it, and names the file, by its group (also one nobody is in yet), by
// everyone, or by an entry of its access control list.
TEST_F(StartScript, SettingsFileOthersMayWriteIsNotTaken) {
    const uid_t member = ::geteuid() == 0 ? ThrowawayAccounts::uid(other_) : 4243;
    const QString file = conf(beside_);
    const auto mode = [&file](mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), m), 0); };
    const auto group = [&file](gid_t g) {
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), static_cast<uid_t>(-1), g), 0);
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        bool needsRoot;
    } layouts[] = {
        {"0660, a group with a member",
         [&] {
             ASSERT_TRUE(ThrowawayAccounts::change(other_, {QStringLiteral("-G"), owner_}));
             group(ThrowawayAccounts::gid(owner_));
             mode(0660);
         },
         true},
        {"0660, a group nobody is in yet",
         [&] {
             const QString empty = QStringLiteral("wlkgrp") + QString::number(::getpid());
             ASSERT_TRUE(accounts_.addGroup(empty));
             group(ThrowawayAccounts::gid(empty));
             mode(0660);
         },
         true},
        {"0666", [&] { mode(0666); }, false},
        {"0600 and an entry of its access control list",
         [&] {
             mode(0600);
             const int error = SetAclList(file, "system.posix_acl_access",
                                          {{0x01, 6}, {0x02, 6, member}, {0x04, 0}, {0x10, 6}, {0x20, 0}});
             if (error != 0)
                 GTEST_SKIP() << "no access control list can be set here: " << std::strerror(error);
         },
         false},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        if (layout.needsRoot && ::geteuid() != 0) {
            std::puts("skipped: giving the settings file another group needs root");
            continue;
        }
        QDir(beside_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data_));
        ASSERT_TRUE(writeFile(file, "[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=/srv/ours\n",
                              0644));
        layout.plant();
        if (::testing::Test::IsSkipped())
            return;

        const Started started = start(data_);
        EXPECT_EQ(started.exitCode, 1) << started.errors.toStdString();
        EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
        EXPECT_TRUE(started.errors.contains(QStringLiteral("the file %1 of the user root may be written by others too")
                                                .arg(file)))
            << started.errors.toStdString();
        if (::geteuid() != 0)
            continue;
        // Root alone holds the test's folders: his step, run as printed,
        // leaves the file to its owner, and the start goes on.
        const QString quoted = QString::fromStdString(rt::ShellQuoted(file.toStdString()));
        EXPECT_TRUE(started.errors.contains(QStringLiteral("\n  chmod go-w %1\n").arg(quoted)))
            << started.errors.toStdString();
        EXPECT_EQ(runPrintedStep(started.errors), 0);
        const Started again = start(data_);
        EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
        EXPECT_EQ(again.output, QStringLiteral("settings:") + beside_);
    }
}

// A start refused for its settings says its own cause: no settings file
// anywhere looked (a relative entry of XDG_CONFIG_DIRS said to be passed
// over), a file that holds no settings, a loop of links in the settings
// folder beside the data folder (named by the tool before the program
// starts); a password missing beside a data folder is told as that.
TEST_F(StartScript, RefusedSettingsAreToldByTheirOwnCause) {
    ASSERT_TRUE(QFile::remove(build_ + QStringLiteral("/src/app/welka2000")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WELKA_SETTINGS_START), build_ + QStringLiteral("/src/app/welka2000")));
    const QString none = work_.filePath(QStringLiteral("none"));
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk.append(static_cast<char>((i * 7919 + 13) % 251));
    const struct {
        const char* name;
        std::function<void()> plant;
        QString xdg;
        QStringList told;
    } cases[] = {
        {"no settings file", [] {}, QStringLiteral("relative/etc:") + none,
         {QStringLiteral("Es gibt keine Einstellungsdatei dieser Installation"),
          QStringLiteral("Gesucht wurde in: '%1/welka2000/machine.conf'.").arg(none),
          QStringLiteral("Der Eintrag 'relative/etc' in XDG_CONFIG_DIRS ist kein vollständiger Pfad und wurde "
                         "übergangen.")}},
        {"random bytes", [&] { ASSERT_TRUE(writeFile(conf(beside_), junk)); }, {},
         {QStringLiteral("Die Einstellungsdatei '%1' enthält keine Einstellungen").arg(conf(beside_))}},
        {"an empty file", [&] { ASSERT_TRUE(writeFile(conf(beside_), {})); }, {},
         {QStringLiteral("Die Einstellungsdatei '%1' enthält keine Einstellungen").arg(conf(beside_))}},
        {"a data folder without a password",
         [&] {
             ASSERT_TRUE(writeFile(conf(beside_),
                                   "[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\NetPath=" +
                                       QFile::encodeName(data_) + "\n"));
         },
         {},
         {QStringLiteral("Das Datenbankkennwort dieser Installation fehlt oder hat nicht 8 Ziffern (Einstellung "
                         "DatabasePassword in %1). [3031]")
              .arg(conf(beside_))}},
        {"a loop of links in the settings folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(beside_));
             ASSERT_TRUE(QFile::link(beside_ + QStringLiteral("/loop"), beside_ + QStringLiteral("/welka2000")));
             ASSERT_TRUE(QFile::link(beside_ + QStringLiteral("/welka2000"), beside_ + QStringLiteral("/loop")));
         },
         {},
         {QStringLiteral("The machine-wide settings %1 (the data folder and the database password) are not taken: "
                         "the way to them leads through the link %2/welka2000, and the links from there go round in "
                         "a loop")
              .arg(conf(beside_), beside_)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(beside_).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data_));
        c.plant();

        const Started started = start(data_, c.xdg);
        EXPECT_EQ(started.exitCode, 1) << started.errors.toStdString();
        EXPECT_TRUE(started.output.isEmpty()) << started.output.toStdString();
        for (const QString& told : c.told)
            EXPECT_TRUE(started.errors.contains(told)) << started.errors.toStdString() << "\n" << told.toStdString();
    }
}

// --group as root on a member's data folder, as the README shares one: the
// folder it gives the group is the one its members can enter and nobody
// else can, judged by the rights the folder really has and the links its
// name really takes; where it refuses, the step it prints is run as printed
// and the members then work there. Throwaway accounts: the folder's owner,
// a member of the installation's group and an outsider.
// A test that makes throwaway accounts and acts as them with setpriv;
// skipped, saying why, where this run cannot.
class ActsAsOthers : public ShellData {
protected:
    void SetUp() override {
        ShellData::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "throwaway accounts and acting as them need root";
        setpriv_ = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv_.isEmpty())
            GTEST_SKIP() << "setpriv (util-linux) is not installed";
        // The other accounts run the programs from the test's own folder,
        // wherever the build lies; that folder must be theirs to pass.
        for (QString folder = QFileInfo(work_.path()).path();; folder = QFileInfo(folder).path()) {
            struct stat s {};
            if (::stat(QFile::encodeName(folder).constData(), &s) != 0 || !(s.st_mode & S_IXOTH))
                GTEST_SKIP() << "other accounts may not pass " << folder.toStdString()
                             << ", above the test's folder: set TMPDIR to a folder they may pass";
            if (folder == QStringLiteral("/"))
                break;
        }
        ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
        const QString bin = work_.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_EQ(::chmod(QFile::encodeName(bin).constData(), 0755), 0);
        tool_ = bin + QStringLiteral("/welka_sampledata");
        user_ = bin + QStringLiteral("/welka_shared_folder_user");
        ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLEDATA_TOOL), tool_));
        ASSERT_TRUE(QFile::copy(QStringLiteral(WELKA_SHARED_FOLDER_USER), user_));
        for (const QString& program : {tool_, user_})
            ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    }

    struct Ran {
        int code = -1;
        QString output;  // standard output and errors
    };
    // `command` as root, or as `user` with the groups he logs in with.
    Ran run(const QStringList& command, const QString& user = {}) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList line = command;
        if (!user.isEmpty())
            line = QStringList{setpriv_, "--reuid=" + user, "--regid=" + user, QStringLiteral("--init-groups")} + command;
        process.start(line.takeFirst(), line);
        if (!process.waitForFinished(kHangBoundMs) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
    }

    // `path` (a link itself, not what it leads to) given to `user`.
    void give(const QString& path, const QString& user, const QString& group = {}) const {
        const gid_t gid = group.isEmpty() ? static_cast<gid_t>(-1) : ThrowawayAccounts::gid(group);
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), ThrowawayAccounts::uid(user), gid), 0)
            << path.toStdString();
    }

    QString setpriv_;
    QString tool_, user_;   // the sample-data tool and a second user of a shared folder, as copied
};

class GroupTool : public ActsAsOthers {
protected:
    void SetUp() override {
        ActsAsOthers::SetUp();
        if (IsSkipped())
            return;
        const QString suffix = QString::number(::getpid());
        owner_ = QStringLiteral("wlkgo") + suffix;
        member_ = QStringLiteral("wlkgm") + suffix;
        outsider_ = QStringLiteral("wlkgx") + suffix;
        group_ = QStringLiteral("wlkgg") + suffix;
        ASSERT_TRUE(accounts_.addUser(owner_) && accounts_.addUser(member_) && accounts_.addUser(outsider_) &&
                    accounts_.addGroup(group_));
        ASSERT_TRUE(ThrowawayAccounts::change(member_, {QStringLiteral("-aG"), group_}));
        ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
        qputenv("XDG_CONFIG_DIRS", beside_.toLocal8Bit());
    }

    // The tool as root, or as `user`.
    Ran run(const QStringList& arguments, const QString& user = {}) const {
        return ActsAsOthers::run(QStringList{tool_} + arguments, user);
    }
    int runAs(const QString& user, const QStringList& command) const { return ActsAsOthers::run(command, user).code; }
    // A member works there as the program does (its settings, the
    // database, a drawing saved, a definition made); an outsider can open
    // neither the lock file nor the database, and so can lock nobody out.
    void expectShared() const {
        EXPECT_EQ(modeOf(data_), 02770u);
        EXPECT_EQ(runAs(member_, {user_, data_, QStringLiteral("--installed")}), 0);
        for (const QString& file : {DataFiles::DatabaseFile(data_), DataFiles::DatabaseFile(data_) + ".lock"}) {
            ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            EXPECT_NE(runAs(outsider_, {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral(": <\"$1\""),
                                        QStringLiteral("sh"), file}),
                      0)
                << file.toStdString();
        }
    }

    // Whether --group refused (2) in the words `says` holds; where it is
    // empty, the folder is shared instead.
    bool refusedAsSaid(const Ran& ran, const QString& says) const {
        if (says.isEmpty()) {
            EXPECT_EQ(ran.code, 0) << ran.output.toStdString();
            expectShared();
            return false;
        }
        EXPECT_EQ(ran.code, 2) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(says)) << ran.output.toStdString();
        return true;
    }

    QString owner_, member_, outsider_, group_;
    ThrowawayAccounts accounts_;
    const QString data_ = work_.filePath(QStringLiteral("data"));
    const QString beside_ = work_.filePath(QStringLiteral("settings"));
    const QString link_ = work_.filePath(QStringLiteral("link"));
};

// A step names only what root, the runner or the data folder's owner holds,
// reached through nobody else's link and no folder others may write, and
// no name with a control character; only a last name it removes may be
// another user's.
TEST_F(GroupTool, AStepNamesOnlyWhatTheToolVouchesFor) {
    using Use = InstallationWay::StepWriter::Use;
    const QString theirs = work_.filePath(QStringLiteral("theirs"));
    const QString sticky = work_.filePath(QStringLiteral("sticky"));
    const QString team = work_.filePath(QStringLiteral("team"));
    const QString mine = work_.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkpath(theirs + "/in") && QDir().mkpath(sticky) && QDir().mkpath(team) && QDir().mkpath(mine));
    give(theirs, outsider_);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    give(team, QStringLiteral("root"), group_);
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 02770), 0);
    ASSERT_TRUE(QDir().mkpath(sticky + "/his") && QFile::link(mine, sticky + "/his link") &&
                QFile::link(mine, work_.filePath(QStringLiteral("root's link"))) && writeFile(team + "/file", {}));
    give(sticky + "/his", outsider_);
    give(sticky + "/his link", outsider_);
    ASSERT_TRUE(QFile::link(mine, mine + "/their link") && writeFile(mine + "/their file", {}) &&
                writeFile(team + "/theirs", {}));
    give(mine + "/their link", outsider_);
    give(mine + "/their file", outsider_);
    give(team + "/theirs", outsider_);
    const struct {
        const char* name;
        QString path;
        Use use;
        bool vouched;
    } cases[] = {
        {"root's folder", mine, Use::Kept, true},
        {"through root's link", work_.filePath(QStringLiteral("root's link")), Use::Kept, true},
        {"another user's folder", theirs, Use::Kept, false},
        {"in another user's folder", theirs + "/in", Use::Kept, false},
        {"made in another user's folder", theirs + "/new", Use::Made, false},
        {"made in root's folder", mine + "/new", Use::Made, true},
        {"made where it exists", mine, Use::Made, false},
        {"another user's entry in a sticky folder, kept", sticky + "/his", Use::Kept, false},
        {"... removed", sticky + "/his", Use::Removed, true},
        {"through another user's link", sticky + "/his link/x", Use::Made, false},
        {"through another user's link in root's folder", mine + "/their link/x", Use::Made, false},
        {"another user's file in root's folder", mine + "/their file", Use::Kept, false},
        {"in a folder the group may write", team + "/file", Use::Kept, false},
        {"a name with a newline", mine + "/a\nb", Use::Made, false},
        {"a name with a tab", mine + "/a\tb", Use::Made, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationWay::StepWriter steps({{0}});
        steps.Line(QStringLiteral("true %1").arg(steps.Path(c.path, c.use)));
        EXPECT_EQ(steps.Steps().size(), c.vouched ? 1 : 0) << steps.Refuse(QStringLiteral("why:")).why.toStdString();
    }
    EXPECT_EQ(InstallationWay::Shown(QStringLiteral("a\nb\tc\\d\x01")), QStringLiteral("a\\nb\\tc\\\\d\\001"));
    // A step of more than one line is dropped, and the refusal says why.
    InstallationWay::StepWriter split({{0}});
    split.Line(QStringLiteral("true %1\nrm -rf /").arg(split.Path(mine)));
    EXPECT_TRUE(split.Steps().isEmpty());
    EXPECT_TRUE(split.Refuse(QStringLiteral("why:")).why.contains(QStringLiteral("would take more than one line")));
}

// The rights read back as a member reach every file, however many the
// folder holds: a file past the first few hundred is judged too.
TEST_F(GroupTool, TheReadBackJudgesEveryFileOfALargeFolder) {
    const QString drawings = DataFiles::DrawingsFolder(data_);
    const QString settingsFile = beside_ + QStringLiteral("/welka2000/machine.conf");
    ASSERT_TRUE(QDir().mkpath(drawings) && QDir().mkpath(QFileInfo(settingsFile).path()));
    ASSERT_TRUE(writeFile(settingsFile, {}));
    const gid_t group = ThrowawayAccounts::gid(group_);
    const auto give = [group](const QString& path, mode_t mode) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, group), 0) << path.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    };
    give(settingsFile, 0640);
    give(data_, 02770);
    give(drawings, 02770);
    QString last;
    for (int i = 0; i < 600; ++i) {
        last = drawings + QStringLiteral("/QD%1.QMV").arg(i, 6, 10, QLatin1Char('0'));
        ASSERT_TRUE(writeFile(last, {}));
        give(last, 0660);
    }
    const InstallationWay::Installation installation{data_, data_, settingsFile, group};
    const InstallationWay::JudgedFolder judged = judgedAt(data_);
    EXPECT_EQ(InstallationWay::WhatMembersCannotUse(installation, judged), QString());
    give(last, 0600);
    EXPECT_TRUE(InstallationWay::WhatMembersCannotUse(installation, judged).endsWith(QStringLiteral(" use ") + last + u'.'))
        << InstallationWay::WhatMembersCannotUse(installation, judged).toStdString();
}

// The read-back opens the database as each member's program would, with the
// password she reads from the settings: rights alone do not make a share.
TEST_F(GroupTool, TheReadBackOpensTheDatabaseAsEachMember) {
    const QString settingsFile = beside_ + QStringLiteral("/welka2000/machine.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).path()) && QDir().mkpath(data_));
    const gid_t group = ThrowawayAccounts::gid(group_);
    const auto give = [group](const QString& path, mode_t mode) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 0, group), 0) << path.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    };
    const QString database = DataFiles::DatabaseFile(data_);
    WelkaSchema::CreateDatabaseFile(database, QStringLiteral(";pwd=12345678"))->Close();
    give(data_, 02770);
    for (const QString& file : QDir(data_).entryList(QDir::Files))
        give(data_ + u'/' + file, 0660);
    const InstallationWay::Installation installation{data_, data_, settingsFile, group};
    for (const auto& [password, opens] : {std::pair{"12345678", true}, std::pair{"87654321", false}}) {
        SCOPED_TRACE(password);
        ASSERT_TRUE(writeFile(settingsFile,
                              QByteArray("[Software]\nHarbelund%20BV\\Welka%202000\\User%20Settings\\DatabasePassword=") +
                                  password + '\n'));
        give(settingsFile, 0640);
        const QString why = InstallationWay::WhatMembersCannotUse(installation, judgedAt(data_));
        if (opens)
            EXPECT_EQ(why, QString());
        else
            EXPECT_TRUE(why.contains(QStringLiteral("cannot open the database ") + database)) << why.toStdString();
    }
}

// A member who names another user's folder is told that he may not use it
// before the tool writes anything, his own settings included.
TEST_F(GroupTool, AFolderTheUserMayNotUseIsToldBeforeAnythingIsWritten) {
    const QString own = work_.filePath(QStringLiteral("member's etc"));
    ASSERT_TRUE(QDir().mkpath(own));
    give(own, member_, member_);
    qputenv("XDG_CONFIG_DIRS", own.toLocal8Bit());
    const QString empty = work_.filePath(QStringLiteral("O'Hara empty"));
    const struct {
        const char* name;
        QString folder;
        mode_t mode;
        bool filled;  // by tools/run.sh as its owner
        QString says;
    } cases[] = {
        {"his folder, closed as the tool closes it", data_, 0700, true,
         "The user " + member_ + " may not enter the folder " + data_ + " (owner " + owner_ + ", group " + owner_ +
             ", mode 0700), so the tool cannot see whether it holds a database"},
        {"his empty folder open to read", empty, 0755, false,
         "The user " + member_ + " may not write in the folder " + empty + " (owner " + owner_ + ", group " + owner_ +
             ", mode 0755), so the tool cannot make the database there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(c.folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(c.folder));
        if (c.filled) {
            qputenv("XDG_CONFIG_DIRS", beside_.toLocal8Bit());
            ASSERT_EQ(run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), c.folder}).code, 0);
            qputenv("XDG_CONFIG_DIRS", own.toLocal8Bit());
        }
        give(c.folder, owner_, owner_);
        ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), c.mode), 0);
        const QStringList before = QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const Ran ran = run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), c.folder}, member_);
        EXPECT_EQ(ran.code, 2) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(c.says)) << ran.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(own + QStringLiteral("/welka2000"))) << "his settings were written";
        EXPECT_EQ(QDir(c.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(modeOf(c.folder), c.mode);
    }
}

// The first run fills, and names in NetPath, only a folder whose way
// nobody but root and the runner can change; it writes settings only where
// nobody else can change their way, the data folder's owner included. A
// refusal is in words and changes nothing. A single user sets up her own
// installation in her home (umask 002, a group of her own), which root
// may neither fill nor name nor write the settings of.
TEST_F(GroupTool, TheFirstRunTakesOnlyAWayInTheHandsOfRootAndTheRunner) {
    const QString team = work_.filePath(QStringLiteral("team"));
    const QString sticky = work_.filePath(QStringLiteral("sticky"));
    const QString home = work_.filePath(QStringLiteral("home of a member"));
    const QString herSettings = home + QStringLiteral("/welka-etc");
    ASSERT_TRUE(QDir().mkpath(team) && QDir().mkpath(sticky + "/his") && QDir().mkpath(sticky + "/root's") &&
                QDir().mkpath(home));
    give(team, QStringLiteral("root"), group_);
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    give(sticky + "/his", outsider_);
    give(home, member_, member_);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0775), 0);
    const QString refusedBy = QStringLiteral("The tool fills a data folder only where nobody but root and the user "
                                             "running it can change the way to it, and on the way to ");
    const QString herFile = herSettings + QStringLiteral("/welka2000/machine.conf");
    const struct {
        const char* name;
        QString user;   // empty: root
        QString settings, folder;
        QStringList options;
        QString says;   // empty: done
    } runs[] = {
        {"a team folder the group may write", {}, beside_, team + "/welka", {"--create-password", "--set-netpath"},
         refusedBy + team + "/welka the group " + group_ + " may write the folder " + team},
        {"another user's folder in a sticky one", {}, beside_, sticky + "/his/welka",
         {"--create-password", "--set-netpath"}, refusedBy + sticky + "/his/welka everyone may write the folder " + sticky},
        {"root's folder in a sticky one", {}, beside_, sticky + "/root's/welka", {"--create-password", "--set-netpath"}, {}},
        {"made in a sticky folder", {}, beside_, sticky + "/welka", {"--create-password", "--set-netpath"}, {}},
        {"a single user's own, by her", member_, herSettings, home + "/welka", {"--create-password", "--set-netpath"}, {}},
        {"... filled by root", {}, beside_, home + "/welka 2", {"--create-password", "--set-netpath"},
         refusedBy + home + "/welka 2 the folder " + home + " belongs to the user " + member_},
        {"... named by root", {}, beside_, home + "/welka", {"--set-netpath"},
         "names a data folder in NetPath only where nobody but root and the user running it can change the way to it, "
         "and on the way to " + home + "/welka the folder " + home + " belongs to the user " + member_},
        {"... her settings written by root", {}, herSettings, team + "/x", {"--set-netpath"},
         "The tool writes the machine-wide settings file " + herFile +
             " only where nobody but root and the user running it can change it or the way to it, and writes nothing now."},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        qputenv("XDG_CONFIG_DIRS", r.settings.toLocal8Bit());
        const QString file = r.settings + QStringLiteral("/welka2000/machine.conf");
        QFile settings(file);
        const QByteArray before = settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
        settings.close();
        const QStringList arguments = r.options + QStringList{r.folder};
        const Ran ran = r.user.isEmpty()
                            ? run(arguments)
                            : ActsAsOthers::run(QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                            QStringLiteral("umask 002; exec \"$0\" \"$@\""), tool_} +
                                                    arguments,
                                                r.user);
        if (r.says.isEmpty()) {
            EXPECT_EQ(ran.code, 0) << ran.output.toStdString();
            EXPECT_TRUE(QFileInfo::exists(DataFiles::DatabaseFile(r.folder)));
            EXPECT_EQ(modeOf(r.folder), 0700u);
            EXPECT_EQ(machine(mdMain::kNetPath), r.folder);
            continue;
        }
        EXPECT_EQ(ran.code, 2) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(r.says)) << ran.output.toStdString();
        EXPECT_FALSE(ran.output.contains(QStringLiteral("\n  "))) << "a command was shown: " << ran.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(r.folder) && r.folder != home + "/welka") << r.folder.toStdString();
        settings.open(QIODevice::ReadOnly);
        EXPECT_EQ(settings.readAll(), before) << "the settings were written";
    }
}

// A member running the tool is told which steps are root's: another
// user's link on her settings' way is root's to remove, a folder of her
// own hers to make.
TEST_F(GroupTool, StepsShownToAMemberSayWhoseTheyAre) {
    const QString sticky = work_.filePath(QStringLiteral("sticky"));
    const QString his = work_.filePath(QStringLiteral("his etc"));
    const QString hers = work_.filePath(QStringLiteral("hers"));
    ASSERT_TRUE(QDir().mkpath(sticky) && QDir().mkpath(his + "/welka2000") && QDir().mkpath(hers) &&
                QDir().mkpath(data_));
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(his, sticky + "/welka-etc"));
    give(his, outsider_);
    give(sticky + "/welka-etc", outsider_);
    give(hers, member_);
    give(data_, owner_, owner_);
    ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 0777), 0);
    const QString forRoot = QStringLiteral("These steps are for root");
    const struct {
        const char* name;
        QString settings, folder, step;
        bool root;
    } cases[] = {
        {"another user's settings link", sticky + "/welka-etc", hers + "/welka", "rm '" + sticky + "/welka-etc'", true},
        {"another user's empty folder", beside_, data_, "mkdir -m 700 '" + data_ + "-" + member_ + "'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("XDG_CONFIG_DIRS", c.settings.toLocal8Bit());
        const Ran ran = run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), c.folder}, member_);
        EXPECT_EQ(ran.code, 2) << ran.output.toStdString();
        EXPECT_TRUE(ran.output.contains(QStringLiteral("\n  ") + c.step + u'\n')) << ran.output.toStdString();
        EXPECT_EQ(ran.output.contains(forRoot), c.root) << ran.output.toStdString();
    }
}

// --group shares a database only where the settings' password opens it:
// a wrong one, well-formed, and a journal left beside the database are
// each refused in words before any change, and the look makes no lock file
// and leaves the journal where it lies.
TEST_F(GroupTool, ADatabaseTheSettingsPasswordDoesNotOpenIsNotShared) {
    const QString database = DataFiles::DatabaseFile(data_);
    const QString lock = database + QStringLiteral(".lock");
    const QString journal = database + QStringLiteral("-journal");
    const struct {
        const char* name;
        QString password;   // put in the settings after the first run; empty: kept
        bool journal;
        QString says;
    } cases[] = {
        {"a wrong password", QStringLiteral("12345678"), false,
         "The database password in the settings file " + beside_ + "/welka2000/machine.conf does not open the "
             "database " + database + ": no member could start with these settings."},
        {"a journal left beside the database", {}, true, "The journal " + journal + " lies beside the database " + database},
        {"the right password", {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& left : {data_, beside_})
            QDir(left).removeRecursively();
        ASSERT_EQ(run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), data_}).code, 0);
        if (!c.password.isEmpty())
            setMachine(mdMain::kDatabasePassword, c.password);
        ASSERT_TRUE(QFile::remove(lock));
        if (c.journal) {
            ASSERT_TRUE(writeFile(journal, QByteArray(4096, 'j'), 0600));
        }
        const QStringList before = QDir(data_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const mode_t mode = modeOf(data_);

        const Ran ran = run({QStringLiteral("--group"), group_, data_});
        if (!refusedAsSaid(ran, c.says))
            continue;
        EXPECT_FALSE(ran.output.contains(QStringLiteral("Shared data folder"))) << ran.output.toStdString();
        EXPECT_EQ(QDir(data_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
            << "a lock file was made, or the journal rolled back";
        EXPECT_EQ(modeOf(data_), mode);
        if (c.journal) {
            QFile left(journal);
            ASSERT_TRUE(left.open(QIODevice::ReadOnly));
            EXPECT_EQ(left.readAll(), QByteArray(4096, 'j'));
        }
    }
}

// An access control list on the settings file or a folder on its way is
// refused with its entries and what they let whom do; the setfacl it
// prints, run as printed, lets --group share the folder.
TEST_F(GroupTool, AnAclOnTheWayToTheSettingsIsNamedWithTheStepThatRemovesIt) {
    const QString setfacl = QStandardPaths::findExecutable(QStringLiteral("setfacl"));
    if (setfacl.isEmpty())
        GTEST_SKIP() << "setfacl (acl) is not installed";
    const QString settings = work_.filePath(QStringLiteral("O'Hara set tings"));
    const QString folder = settings + QStringLiteral("/welka2000");
    const QString file = folder + QStringLiteral("/machine.conf");
    qputenv("XDG_CONFIG_DIRS", settings.toLocal8Bit());
    const struct {
        const char* name;
        QStringList options;  // of setfacl
        QString on;
        QString says;
    } cases[] = {
        {"a user who may read the file", {"-m", "u:" + outsider_ + ":r"}, file,
         file + ": user:" + outsider_ + ":r-- (the user " + outsider_ + " may read the database password)"},
        {"a group that may write its folder", {"-m", "g:" + outsider_ + ":rwx"}, folder,
         folder + ": group:" + outsider_ + ":rwx (the group " + outsider_ +
             " may put a file of its own in place of what the folder holds)"},
        {"a default list above it", {"-d", "-m", "u:" + outsider_ + ":r"}, settings,
         settings + ": default:user:" + outsider_ + ":r-- (the user " + outsider_ +
             ", in the settings made below it later, may read the database password)"},
        // Letting the members pass risks nothing: shared as it stands.
        {"an entry that only lets the group pass", {"-m", "g:" + group_ + ":x"}, settings, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& left : {data_, settings})
            QDir(left).removeRecursively();
        ASSERT_EQ(run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), data_}).code, 0);
        QProcess list;
        list.start(setfacl, c.options + QStringList{c.on});
        ASSERT_TRUE(list.waitForFinished(kHangBoundMs));
        ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
        const mode_t before = modeOf(file);  // the list's mask shows as the group's bits

        const Ran ran = run({QStringLiteral("--group"), group_, data_});
        if (!refusedAsSaid(ran, c.says))
            continue;
        EXPECT_EQ(modeOf(data_), 0700u);
        EXPECT_EQ(modeOf(file), before);
        ASSERT_EQ(runPrintedStep(ran.output), 0) << ran.output.toStdString();
        const Ran again = run({QStringLiteral("--group"), group_, data_});
        EXPECT_EQ(again.code, 0) << again.output.toStdString();
        expectShared();
    }
}

TEST_F(GroupTool, SharesOnlyAFolderItsMembersCanEnterAndNobodyElse) {
    const QString probe = work_.filePath(QStringLiteral("probe"));
    ASSERT_TRUE(writeFile(probe, {}));
    const bool acls = addAclEntry(probe, "system.posix_acl_access", 4243) == 0;
    const bool setfacl = !QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty();
    const QString database = DataFiles::DatabaseFile(data_);
    const QString gone = work_.filePath(QStringLiteral("gone"));
    const auto acl = [this](const QString& path, const char* attribute) {
        return [=, this] {
            ASSERT_EQ(addAclEntry(path, attribute, ThrowawayAccounts::uid(outsider_)), 0) << path.toStdString();
        };
    };
    const auto linkOf = [this](const QString& target, const QString& owner) {
        return [=, this] {
            ASSERT_TRUE(QFile::link(target, link_));
            give(link_, owner);
        };
    };
    const auto openSettings = [this](const QString& group) {
        return [=, this] {
            give(beside_, QStringLiteral("root"), group);
            ASSERT_EQ(::chmod(QFile::encodeName(beside_).constData(), 0775), 0);
        };
    };
    // Removed by the tool itself, through the descriptor it judged.
    const QString aclRemoved = QStringLiteral("Removed the access control list of ");
    const QString settingsOpen = QStringLiteral("others may write the folder ") + beside_ + " (mode 0775, group ";
    enum class Then { Nothing, Advice, Group };
    const struct {
        const char* name;
        std::function<void()> plant;  // on the owner's data folder, its settings beside it
        QString named;                // given to the tool
        int code;
        QStringList says;
        Then then;                    // the user's next step, after which --group shares it
        QString runner = {};          // root when empty
        bool group = true;            // --group, or a sample folder made
        bool needsAcls = false;
    } cases[] = {
        {"an ACL on the data folder", acl(data_, "system.posix_acl_access"), data_, 0, {aclRemoved + data_ + ": "},
         Then::Nothing, {}, true, true},
        {"an ACL on the database", acl(database, "system.posix_acl_access"), data_, 0, {aclRemoved + database + ": "},
         Then::Nothing, {}, true, true},
        {"a default ACL on the data folder", acl(data_, "system.posix_acl_default"), data_, 0,
         {aclRemoved + data_ + ": "}, Then::Nothing, {}, true, true},
        {"root's link", linkOf(data_, QStringLiteral("root")), link_ + "/", 0,
         {link_ + " leads to " + data_ + ".", "Shared data folder: " + data_}, Then::Nothing},
        {"the owner's link", linkOf(data_, owner_), link_, 0,
         {link_ + " leads to " + data_ + ".", "Shared data folder: " + data_}, Then::Nothing},
        // Followed, to a folder a member may not give away.
        {"the runner's link",
         [&] {
             linkOf(data_, member_)();
             ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 0755), 0);
         },
         link_, 2, {"--group judges the way of every member", "which needs root: run it as root."}, Then::Nothing,
         member_},
        // What another user's link leads to is his choice: named, not taken.
        {"another user's link", linkOf(data_, outsider_), link_, 2,
         {link_ + " is a link of the user " + outsider_ + ", which leads to " + data_ + ".",
          "name the folder meant yourself."},
         Then::Nothing},
        {"a link that leads nowhere", linkOf(gone, QStringLiteral("root")), link_, 2,
         {link_ + " is a link that leads to " + gone + ", which does not exist."}, Then::Nothing},
        {"... for a sample folder", linkOf(gone, QStringLiteral("root")), link_, 2,
         {link_ + " is a link that leads to " + gone + ", which does not exist."}, Then::Nothing, {}, false},
        {"a folder above it the members may not pass",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0700), 0); }, data_, 2,
         {"cannot pass the folder " + work_.path() + " (mode 0700", "chmod o+x '" + work_.path() + "'"}, Then::Advice},
        {"settings a member's own group may write", openSettings(member_), data_, 2,
         {settingsOpen + member_ + ")", "chmod go-w '" + beside_ + "'"}, Then::Advice},
        {"settings a group of the outsider may write", openSettings(outsider_), data_, 2,
         {settingsOpen + outsider_ + ")", "chmod go-w '" + beside_ + "'"}, Then::Advice},
        {"a settings file a member's own group may write",
         [&] {
             const QString file = settings::MachineSettingsFile();
             give(file, QStringLiteral("root"), member_);
             ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
         },
         data_, 2,
         {"(mode 0660, group " + member_ + ") may be written by the group " + member_,
          "chmod go-w '" + beside_ + "/welka2000/machine.conf'"},
         Then::Advice},
        {"an empty folder made before the first run",
         [&] {
             ASSERT_TRUE(QDir(data_).removeRecursively());
             ASSERT_TRUE(QDir().mkdir(data_));
             ASSERT_EQ(::chmod(QFile::encodeName(data_).constData(), 0755), 0);
         },
         data_, 0,
         {"The folder " + data_ + " was empty: it is now closed to other users (mode 0700)"}, Then::Group, {}, false},
        // What it leads to is the group's already; only root's link is
        // followed for every member.
        {"a member's link for Drawings",
         [&] {
             const QString drawings = DataFiles::DrawingsFolder(data_);
             ASSERT_TRUE(QDir().rename(drawings, link_));
             ASSERT_TRUE(QFile::link(link_, drawings));
             give(drawings, member_);
             for (QDirIterator entry(link_, QDir::Files | QDir::Hidden); entry.hasNext();) {
                 const QString file = entry.next();
                 give(file, owner_, group_);
                 ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
             }
             give(link_, owner_, group_);
             ASSERT_EQ(::chmod(QFile::encodeName(link_).constData(), 02770), 0);
         },
         data_, 0,
         {"Removed " + DataFiles::DrawingsFolder(data_) + ": it was a link of the user " + member_ + " to " + link_ + "."},
         Then::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsAcls && !acls) {
            std::puts("skipped: no access control list can be set here");
            continue;
        }
        ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
        for (const QString& left : {data_, beside_, link_})
            if (!QFile::remove(left))
                QDir(left).removeRecursively();
        // The owner's data folder, made with tools/run.sh, shared by root.
        ASSERT_EQ(run({QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), data_}).code, 0);
        for (QDirIterator entry(data_, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
             entry.hasNext();)
            give(entry.next(), owner_, owner_);
        give(data_, owner_, owner_);
        c.plant();
        const mode_t before = modeOf(data_);

        const QStringList arguments =
            c.group ? QStringList{QStringLiteral("--group"), group_, c.named} : QStringList{c.named};
        const Ran ran = run(arguments, c.runner);
        EXPECT_EQ(ran.code, c.code) << ran.output.toStdString();
        for (const QString& part : c.says)
            EXPECT_TRUE(ran.output.contains(part)) << part.toStdString() << "\nin: " << ran.output.toStdString();
        if (c.code == 0 && c.group) {
            expectShared();
            continue;
        }
        if (c.then == Then::Nothing) {
            EXPECT_EQ(modeOf(data_), c.code == 0 ? 0700u : before);
            continue;
        }
        if (c.then == Then::Advice) {
            if (!setfacl && ran.output.contains(QStringLiteral("setfacl"))) {
                std::puts("skipped: setfacl (acl) is not installed");
                continue;
            }
            EXPECT_EQ(modeOf(data_), before);
            ASSERT_EQ(runPrintedStep(ran.output), 0);
        }
        if (c.then == Then::Group) {
            EXPECT_EQ(modeOf(data_), 0700u);
            EXPECT_NE(runAs(outsider_, {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral(": <\"$1\""),
                                        QStringLiteral("sh"), database}),
                      0);
        }
        const Ran again = run({QStringLiteral("--group"), group_, data_});
        EXPECT_EQ(again.code, 0) << again.output.toStdString();
        expectShared();
    }
}

}  // namespace

namespace {

// Sharing trusts no mode it set: an access control list that came after
// the check keeps the group's own entry as it was while chmod opens only
// the list's mask, and is told with the step that removes it.
TEST_F(ShellData, SharingReadsTheRightsBackAfterItsChanges) {
    const QString data = work_.filePath(QStringLiteral("data"));
    SampleData::CreateDataFolder(data, kConnect);
    const QString database = DataFiles::DatabaseFile(data);
    if (const int error = addAclEntry(database, "system.posix_acl_access", 4243); error != 0)
        GTEST_SKIP() << "no access control list can be set here: " << std::strerror(error);
    const auto share = [&]() -> std::string {
        try {
            InstallationWay::ShareDataFolder(judgedAt(data), ::getgid());
        } catch (const rt::Error& error) {
            return error.description();
        }
        return "shared";
    };
    const std::string refusal = share();
    EXPECT_EQ(refusal, "Cannot give " + database.toStdString() +
                           " to the group: it carries an access control list (ACL), so its mode 0775 does not say who "
                           "may use it. Remove the list and run --group again:\n  setfacl -b '" +
                           database.toStdString() + "'");
    if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty())
        GTEST_SKIP() << "setfacl (acl) is not installed";
    ASSERT_NE(refusal.find("setfacl -b"), std::string::npos);
    ASSERT_EQ(std::system(refusal.substr(refusal.find("setfacl -b")).c_str()), 0);
    EXPECT_EQ(share(), "shared");
    EXPECT_EQ(modeOf(database), 0775u);  // the list's own entries, as setfacl left them
}

}  // namespace

namespace {

// The layouts an installation's administrator meets, each tried with two
// members of its group and an outsider, throwaway accounts named for this
// run, in folders whose names hold a blank and an apostrophe. Either the
// tool refuses, changes nothing and prints steps that, run one line at a
// time with /bin/sh as printed (as often as it refuses again), lead to a
// share; or it refuses in words alone where no sound step exists; or it
// shares. Then each member opens the database the settings name, as the
// program does, and saves a change, and every try of the outsider fails.
// What the layout made beside the installation is unchanged throughout.
class SharedInstallation : public ActsAsOthers {
protected:
    void SetUp() override {
        ActsAsOthers::SetUp();
        if (IsSkipped())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty())
            GTEST_SKIP() << "setfacl (acl) is not installed";
        const QString suffix = QString::number(::getpid());
        first_ = QStringLiteral("wlksa") + suffix;
        second_ = QStringLiteral("wlksb") + suffix;
        outsider_ = QStringLiteral("wlksx") + suffix;
        admin_ = QStringLiteral("wlksr") + suffix;
        primary_ = QStringLiteral("wlksq") + suffix;
        group_ = QStringLiteral("wlksg") + suffix;
        team_ = QStringLiteral("wlkst") + suffix;
        passing_ = QStringLiteral("wlksp") + suffix;
        empty_ = QStringLiteral("wlkse") + suffix;
        ASSERT_TRUE(accounts_.addUser(first_) && accounts_.addUser(second_) && accounts_.addUser(outsider_) &&
                    accounts_.addUser(admin_) && accounts_.addUser(primary_) && accounts_.addGroup(group_) &&
                    accounts_.addGroup(team_) && accounts_.addGroup(passing_) && accounts_.addGroup(empty_));
        for (const QString& member : {first_, second_})
            ASSERT_TRUE(ThrowawayAccounts::change(member, {QStringLiteral("-aG"), group_ + "," + team_ + "," + passing_}));
        ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    }

    Ran tool(const QString& settings, const QStringList& arguments, const QString& user = {}) const {
        return run(QStringList{QStringLiteral("/usr/bin/env"), "XDG_CONFIG_DIRS=" + settings, tool_} + arguments, user);
    }
    Ran shell(const QString& script, const QString& user = {}, const QStringList& arguments = {}) const {
        return run(QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments,
                   user);
    }
    // Every mode, owner and group below `folder`, links not followed.
    static QStringList state(const QString& folder) {
        QStringList entries;
        for (QDirIterator entry(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
             entry.hasNext();) {
            const QString path = entry.next();
            struct stat s {};
            ::lstat(QFile::encodeName(path).constData(), &s);
            entries << QStringLiteral("%1 %2 %3 %4").arg(path).arg(s.st_mode, 0, 8).arg(s.st_uid).arg(s.st_gid);
        }
        entries.sort();
        return entries;
    }
    // Owner, group, mode, access control lists and content of each path
    // itself (a folder's entries by name), no link followed.
    static QStringList fingerprint(const QStringList& paths) {
        QStringList prints;
        for (const QString& path : paths) {
            const QByteArray name = QFile::encodeName(path);
            struct stat s {};
            if (::lstat(name.constData(), &s) != 0) {
                prints << path + QStringLiteral(" missing");
                continue;
            }
            QString print = QStringLiteral("%1 %2 %3 %4").arg(path).arg(s.st_mode, 0, 8).arg(s.st_uid).arg(s.st_gid);
            for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"}) {
                char buffer[1024];
                const ssize_t size = ::lgetxattr(name.constData(), list, buffer, sizeof buffer);
                print += QStringLiteral(" ") + QString::fromLatin1(QByteArray(buffer, size > 0 ? int(size) : 0).toHex());
            }
            QFile file(path);
            if (S_ISREG(s.st_mode) && file.open(QIODevice::ReadOnly))
                print += QStringLiteral(" ") + QString::fromLatin1(file.readAll().toHex());
            if (S_ISDIR(s.st_mode))
                print += QStringLiteral(" ") + QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                    QDir::NoDotAndDotDot)
                                                    .join(u'|');
            prints << print;
        }
        return prints;
    }
    // The members work where the settings send them; the outsider reaches nothing.
    void expectShared(const QString& settings, const QString& data, const QStringList& members) const {
        for (const QString& member : members) {
            const Ran works = run(QStringList{QStringLiteral("/usr/bin/env"), "XDG_CONFIG_DIRS=" + settings, user_,
                                              QStringLiteral("-"), QStringLiteral("--installed")},
                                  member);
            EXPECT_EQ(works.code, 0) << member.toStdString() << ": " << works.output.toStdString();
        }
        const QString database = DataFiles::DatabaseFile(data);
        const struct {
            const char* what;
            QString script;
        } tries[] = {
            {"read", QStringLiteral(": <\"$1/Welka2000.MDB\"")},
            {"list", QStringLiteral("ls \"$1\" >/dev/null")},
            {"lock", QStringLiteral("flock -s \"$1/Welka2000.MDB.lock\" true")},
            {"rename", QStringLiteral("mv \"$1/Welka2000.MDB\" \"$1/moved\"")},
            {"plant", QStringLiteral(": >\"$1/planted\"")},
            {"read the settings", QStringLiteral(": <\"$2/welka2000/machine.conf\"")},
        };
        for (const auto& attempt : tries)
            EXPECT_NE(shell(attempt.script, outsider_, {data, settings}).code, 0) << attempt.what;
        EXPECT_TRUE(QFileInfo::exists(database));
    }
    // The folders on the way to each path a step for root names (its
    // single-quoted words) that are not root's: root trusts nobody else
    // with a command's way, the data folder's owner included.
    static QStringList foldersNotRoots(const QString& step) {
        QStringList words;
        QString word;
        bool quoted = false, inWord = false;
        for (int at = 0; at < step.size(); ++at) {
            const QChar c = step[at];
            if (quoted) {
                if (c == u'\'')
                    quoted = false;
                else
                    word += c;
            } else if (c == u'\'') {
                quoted = inWord = true;
            } else if (c == u'\\' && at + 1 < step.size() && step[at + 1] == u'\'') {
                word += u'\'';
                ++at;
            } else {
                if (inWord)
                    words << word;
                word.clear();
                inWord = false;
            }
        }
        if (inWord)
            words << word;
        QStringList foreign;
        for (const QString& path : words) {
            if (!path.startsWith(u'/'))
                continue;
            for (QString folder = QFileInfo(path).path();; folder = QFileInfo(folder).path()) {
                struct stat s {};
                if (::lstat(QFile::encodeName(folder).constData(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid != 0)
                    foreign << folder;
                if (folder == QStringLiteral("/"))
                    break;
            }
        }
        return foreign;
    }
    QString first_, second_, outsider_, admin_, primary_, group_, team_, passing_, empty_;
    ThrowawayAccounts accounts_;
};

TEST_F(SharedInstallation, EveryLayoutEndsInAShareOrAStepThatLeadsToOne) {
    const QString base = work_.filePath(QStringLiteral("o'hara share"));
    const QString data = base + QStringLiteral("/welka data");
    const QString etc = data + QStringLiteral("-etc");
    const QString home = base + QStringLiteral("/home of a member");
    const QString adminHome = base + QStringLiteral("/root's home");
    const QString sticky = base + QStringLiteral("/sticky tmp");
    const QString pub = base + QStringLiteral("/shared pub");
    const QString team = base + QStringLiteral("/team folder");
    const QString copy = base + QStringLiteral("/welka copy");
    const QString elsewhere = base + QStringLiteral("/kept elsewhere");
    const QString secret = base + QStringLiteral("/root secret");
    const QString own = base + QStringLiteral("/first's own");
    const QString above = base + QStringLiteral("/above");
    // Run as a line of its own, its second line would make this file.
    const QString injected = QDir::current().filePath(QStringLiteral("welka-injected"));
    const QString newline = data + QStringLiteral("/x\n  touch welka-injected #");
    const QStringList create{QStringLiteral("--create-password"), QStringLiteral("--set-netpath")};
    const auto group = [](const QString& name, const QString& folder) {
        return QStringList{QStringLiteral("--group"), name, folder};
    };
    const QStringList readme = create + group(QStringLiteral("G"), data);   // the README's set-up, as root
    // A layout's own shell step, with the base folder as $1 and the data
    // folder as $2; @G, @P and @X name this run's group, the group both
    // members pass by, and the outsider.
    const auto expand = [this](QString text) {
        return text.replace(QStringLiteral("@G"), group_).replace(QStringLiteral("@P"), passing_)
            .replace(QStringLiteral("@X"), outsider_).replace(QStringLiteral("@F"), first_);
    };
    const auto sh = [&, this](const QString& script, const QString& user = {}) {
        return [=, this] {
            const Ran ran = shell(expand(script), user, {base, data});
            ASSERT_EQ(ran.code, 0) << script.toStdString() << "\n" << ran.output.toStdString();
        };
    };
    const auto inHome = [&, this](const QString& user, const QString& folder, mode_t mode) {
        return [=, this] {
            ASSERT_TRUE(QDir().mkpath(folder));
            give(folder, user);
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
            ASSERT_TRUE(ThrowawayAccounts::change(user, {QStringLiteral("-d"), folder}));
        };
    };
    const auto both = [](std::function<void()> a, std::function<void()> b) {
        return [=] {
            a();
            b();
        };
    };
    // A command of the tool (root's when `user` is empty), or an action
    // of the layout's own between them.
    struct Command {
        QString settings;
        QStringList arguments;
        QString user = {};
        bool refused = false;                // the one that refuses first
        std::function<void()> action = {};
    };
    struct Layout {
        const char* name;
        std::function<void()> make;
        std::vector<Command> commands;
        QString refusal;                     // a part of the first refusal; empty: none
        std::optional<Command> retry;        // after each round of steps; the refused command itself when none
        QString settings, data;              // where the members then work; empty: refused in words alone
        QStringList kept = {};               // made by the layout, named by no step: unchanged
        QString team = {};                   // the group, when not the installation's
        bool ownSrv = false;                 // /srv of its own
        bool needsChattr = false;
        QString endsInWords = {};            // after its steps, a refusal in words alone that says this
    };
    const Command secretMade{{}, {}, {}, false, sh("mkdir -m 700 \"$1/root secret\" && echo geheim >\"$1/root secret/secret.txt\" && "
                                                   "chmod 600 \"$1/root secret/secret.txt\"")};
    const QStringList secretKept{secret, secret + QStringLiteral("/secret.txt")};
    // Root keeps Drawings elsewhere, root's group's, behind root's link in
    // its place; `meanwhile` runs before the link is made.
    const auto drawingsElsewhere = [&](const QString& meanwhile) {
        return sh(QStringLiteral("mkdir -m 755 \"$1/kept elsewhere\" && mv \"$2/Drawings\" \"$1/kept elsewhere/\" && "
                                 "chgrp -R root \"$1/kept elsewhere/Drawings\" && chmod 755 \"$1/kept elsewhere/Drawings\" "
                                 "&& ") +
                  meanwhile + QStringLiteral("ln -s \"$1/kept elsewhere/Drawings\" \"$2/Drawings\""));
    };
    // Said where a command would pass a folder root alone does not hold.
    const QString unvouched = QStringLiteral("The tool prints no command for this where it cannot vouch for what the "
                                             "command would reach");
    const std::vector<Layout> layouts = {
        {"the README's set-up", {}, {{etc, readme}}, {}, {}, etc, data},
        // A member's links, in a data folder she may write: never given to root, never followed.
        {"a member's links to root's file and folder",
         {},
         {secretMade, {etc, readme},
          {{}, {}, {}, false,
           sh("ln -s \"$1/root secret/secret.txt\" \"$2/Notes.txt\" && ln -s \"$1/root secret\" \"$2/Ordner\" && "
              "ln -s \"$1/root secret/secret.txt\" \"$2/Drawings/QD000099.QMV\"",
              first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Removed " + data + "/Notes.txt: it was a link of the user " + first_ + " to " + secret + "/secret.txt.", {},
         etc, data, secretKept},
        {"Drawings replaced by a member's link to a root folder",
         {},
         {secretMade, {etc, readme},
          {{}, {}, {}, false, sh("mv \"$2/Drawings\" \"$2/Drawings.alt\" && ln -s \"$1/root secret\" \"$2/Drawings\"", first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Removed " + data + "/Drawings: it was a link of the user " + first_ + " to " + secret + ".", {}, etc, data,
         secretKept},
        {"a member's link whose name holds a newline",
         {},
         {secretMade, {etc, readme},
          {{}, {}, {}, false,
           [&] {
               ASSERT_TRUE(QFile::link(secret + QStringLiteral("/secret.txt"), newline));
               give(newline, first_);
           }},
          {etc, group(QStringLiteral("G"), data)}},
         "Removed " + data + "/x\\n  touch welka-injected #: it was a link of the user " + first_, {}, etc, data,
         secretKept + QStringList{injected}},
        // Another user's home on the way: said in words, his home untouched.
        {"root's data folder in a member's open home", inHome(first_, home, 0755),
         {{etc, readme.mid(0, 4) + QStringList{home + "/welka"}, {}, true}},
         "On the way to " + home + "/welka the folder " + home + " belongs to the user " + first_, {}, {}, {}, {home}},
        {"root's data folder in a member's closed home", inHome(first_, home, 0700),
         {{etc, readme.mid(0, 4) + QStringList{home + "/welka"}, {}, true}},
         "the folder " + home + " belongs to the user " + first_, {}, {}, {}, {home}},
        // Her own folder in her closed home moves out, to a name that is free,
        // by the tool itself in the same run.
        {"a member's own data folder in her closed home, with /srv/welka and /srv/welka-etc taken",
         both(inHome(first_, home, 0700),
              sh("mkdir -m 755 /srv/welka /srv/welka-etc && echo other >/srv/welka/other && mkdir /srv/welka-etc/welka2000 && "
                 "echo '[x]' >/srv/welka-etc/welka2000/machine.conf && chmod 600 /srv/welka-etc/welka2000/machine.conf")),
         {{home + "/welka-etc", create + QStringList{home + "/welka"}, QStringLiteral("F")},
          {home + "/welka-etc", group(QStringLiteral("G"), home + "/welka")}},
         "Copied " + home + "/welka to /srv/welka-2, on another file system, and compared the copy: The member ", {},
         QStringLiteral("/srv/welka-2-etc"), QStringLiteral("/srv/welka-2"),
         {QStringLiteral("/srv/welka"), QStringLiteral("/srv/welka/other"), QStringLiteral("/srv/welka-etc"),
          QStringLiteral("/srv/welka-etc/welka2000/machine.conf"), home + "/welka-etc/welka2000/machine.conf"},
         {}, true},
        // Onto another file system a pipe has no copy: refused before any change.
        {"a member's own data folder in her closed home, holding her pipe",
         inHome(first_, home, 0700),
         {{home + "/welka-etc", create + QStringList{home + "/welka"}, QStringLiteral("F")},
          {{}, {}, {}, false, sh("mkfifo \"$1/home of a member/welka/pipe\"", first_)},
          {home + "/welka-etc", group(QStringLiteral("G"), home + "/welka"), {}, true}},
         "/srv lies on another file system, where the tool copies it, and " + home +
             "/welka/pipe is neither a file, a folder nor a link (a device, a pipe or a socket), which has no copy. "
             "Nothing was changed.",
         {}, {}, {}, {home + "/welka", home + "/welka/pipe"}, {}, true},
        // The README's link example: her settings lie in her closed home,
        // her folder outside it. The tool puts root's copy of them beside the
        // folder itself, names the folder in NetPath, and shares it in one run.
        {"a member's link in her closed home to a folder an administrator made for her",
         both(inHome(first_, home, 0700),
              sh("mkdir -m 700 \"$2\" && chown @F \"$2\" && ln -s \"$2\" \"$1/home of a member/welka\" && "
                 "chown -h @F \"$1/home of a member/welka\"")),
         {{home + "/welka-etc", create + QStringList{home + "/welka"}, QStringLiteral("F")},
          {home + "/welka-etc", group(QStringLiteral("G"), home + "/welka")}},
         "Copied the settings " + home + "/welka-etc/welka2000/machine.conf to " + etc +
             "/welka2000/machine.conf, root's, beside the data folder: The member ",
         {}, etc, data, {home + "/welka-etc/welka2000/machine.conf"}},
        // Another user's home, an administrator's too: root's link there is his to replace.
        {"root's link in an administrator's closed home",
         both(inHome(admin_, adminHome, 0700), sh("mkdir -m 700 \"$2\" && ln -s \"$2\" \"$1/root's home/welka\"")),
         {{adminHome + "/welka-etc", create + group(QStringLiteral("G"), adminHome + "/welka"), {}, true}},
         "the folder " + adminHome + " belongs to the user " + admin_ + ", who could replace what it holds", {}, {}, {},
         {adminHome, adminHome + "/welka"}},
        {"a folder above that only a group both members are in may pass", sh("mkdir -m 750 \"$1/above\" && chgrp @P \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d")}}, {}, {}, above + "/welka-etc",
         above + "/d"},
        // Judged as the kernel judges each: one who is a member by her
        // primary group alone may not pass it, nor may a group without members yet.
        {"... with a member by her primary group alone", sh("mkdir -m 750 \"$1/above\" && chgrp @P \"$1/above\""),
         {{{}, {}, {}, false, [&] { ASSERT_TRUE(ThrowawayAccounts::change(primary_, {QStringLiteral("-g"), group_})); }},
          {above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d"), {}, true}},
         "The member " + primary_ + " cannot pass the folder " + above, {}, above + "/welka-etc", above + "/d"},
        {"... for a group without members yet", sh("mkdir -m 750 \"$1/above\" && chgrp @P \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("E"), above + "/d"), {}, true}},
         "The member (a member of the group " + empty_ + ") cannot pass the folder " + above, {}, above + "/welka-etc",
         above + "/d", {}, QStringLiteral("E")},
        {"a folder above that an ACL entry lets the group pass", sh("mkdir -m 750 \"$1/above\" && setfacl -m g:@G:x \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d")}}, {}, {}, above + "/welka-etc",
         above + "/d"},
        {"a folder above whose ACL shuts the group out", sh("mkdir -m 755 \"$1/above\" && setfacl -m g:@G:--- \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d"), {}, true}},
         "cannot pass the folder " + above, {}, above + "/welka-etc", above + "/d"},
        {"root's link in a folder the group may write",
         sh("mkdir -m 700 \"$2\" && mkdir -m 2775 \"$1/shared pub\" && chgrp @G \"$1/shared pub\" && "
            "ln -s \"$2\" \"$1/shared pub/welka\""),
         {{etc, create + QStringList{data}}, {etc, group(QStringLiteral("G"), pub + "/welka"), {}, true}},
         "others may write the folder " + pub, Command{etc, group(QStringLiteral("G"), data)}, etc, data},
        {"a parent everyone may write", sh("mkdir -m 777 \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d"), {}, true}},
         "others may write the folder " + above, {}, above + "/welka-etc", above + "/d"},
        {"a parent whose ACL lets the outsider write", sh("mkdir -m 755 \"$1/above\" && setfacl -m u:@X:rwx \"$1/above\""),
         {{above + "/welka-etc", create + group(QStringLiteral("G"), above + "/d"), {}, true}},
         above + ": user:" + outsider_ + ":rwx (the user " + outsider_ + " may put a file of its own in place of what the folder holds)",
         {}, above + "/welka-etc", above + "/d"},
        {"a parent with a default ACL, which a data folder made there would take",
         sh("mkdir -m 755 \"$1/above\" && setfacl -d -m u:@X:rwx \"$1/above\""),
         {{etc, create + group(QStringLiteral("G"), above + "/d")}}, {}, {}, etc, above + "/d"},
        {"settings the outsider made in a sticky folder before the first run",
         both(sh("mkdir -m 1777 \"$1/sticky tmp\""),
              sh("mkdir -p \"$1/sticky tmp/welka-etc/welka2000\" && echo '[General]' >\"$1/sticky tmp/welka-etc/welka2000/machine.conf\"",
                 outsider_)),
         {{sticky + "/welka-etc", readme, {}, true}}, "belongs to the user " + outsider_, {}, sticky + "/welka-etc", data},
        {"... met by the first run, as tools/run.sh makes it",
         both(sh("mkdir -m 1777 \"$1/sticky tmp\""),
              sh("mkdir -p \"$1/sticky tmp/welka-etc/welka2000\" && echo '[General]' >\"$1/sticky tmp/welka-etc/welka2000/machine.conf\"",
                 outsider_)),
         {{sticky + "/welka-etc", create + QStringList{data}, {}, true},
          {sticky + "/welka-etc", group(QStringLiteral("G"), data)}},
         "belongs to the user " + outsider_, {}, sticky + "/welka-etc", data},
        // A link to settings another user chose is removed, never followed or named.
        {"a settings link the outsider planted in a sticky folder before the first run",
         both(sh("mkdir -m 1777 \"$1/shared pub\" && mkdir -m 755 \"$1/his etc\" && chown @X \"$1/his etc\""),
              sh("mkdir \"$1/his etc/welka2000\" && echo '[x]' >\"$1/his etc/welka2000/machine.conf\" && "
                 "ln -s \"$1/his etc\" \"$1/shared pub/welka-etc\"",
                 outsider_)),
         {{pub + "/welka-etc", create + QStringList{pub + "/welka"}, {}, true},
          {pub + "/welka-etc", group(QStringLiteral("G"), pub + "/welka")}},
         "the link " + pub + "/welka-etc belongs to the user " + outsider_, {}, pub + "/welka-etc", pub + "/welka",
         {base + "/his etc", base + "/his etc/welka2000", base + "/his etc/welka2000/machine.conf"}},
        {"a settings link a member planted in a team folder",
         sh("mkdir -m 3775 \"$1/team folder\" && chgrp @G \"$1/team folder\""),
         {{{}, {}, {}, false,
           sh("mkdir \"$1/team folder/her etc\" && ln -s \"$1/team folder/her etc\" \"$1/team folder/welka-etc\"", first_)},
          {team + "/welka-etc", create + QStringList{team + "/welka"}, {}, true},
          {team + "/welka-etc", group(QStringLiteral("G"), team + "/welka")}},
         "the link " + team + "/welka-etc belongs to the user " + first_, {}, team + "/welka-etc", team + "/welka",
         {team + "/her etc"}},
        // Her link is hers to follow, not the other members' programs; the
        // command that would remove it passes her folder, so it is said in words.
        {"the data folder owner's link for her settings",
         sh("mkdir -m 755 \"$1/first's own\" && chown @F \"$1/first's own\""),
         {{{}, {}, {}, false, sh("mkdir \"$1/first's own/real-etc\" && ln -s real-etc \"$1/first's own/welka-etc\"", first_)},
          {own + "/welka-etc", create + QStringList{own + "/welka"}, QStringLiteral("F")},
          {own + "/welka-etc", group(QStringLiteral("G"), own + "/welka"), {}, true}},
         "the link " + own + "/welka-etc belongs to the user " + first_,
         Command{own + "/real-etc", group(QStringLiteral("G"), own + "/welka")}, own + "/real-etc", own + "/welka",
         {own + "/real-etc"}, {}, false, false, unvouched},
        {"NetPath set to the data folder owner's link, which the other members' programs do not follow",
         sh("mkdir -m 755 \"$1/first's own\" && chown @F \"$1/first's own\""),
         {{{}, {}, {}, false, sh("ln -s welka \"$1/first's own/link\"", first_)},
          {own + "/welka-etc", create + QStringList{own + "/welka"}, QStringLiteral("F")},
          {own + "/welka-etc", QStringList{QStringLiteral("--set-netpath")} + group(QStringLiteral("G"), own + "/link"),
           {}, true}},
         "NetPath names " + own + "/link, which passes the link " + own + "/link of the user " + first_,
         Command{own + "/welka-etc", group(QStringLiteral("G"), own + "/welka")}, own + "/welka-etc", own + "/welka",
         {}, {}, false, false,
         // Root writes no settings in a member's folder: no --set-netpath is shown for them.
         "root's run of the tool would write the settings file " + own + "/welka-etc/welka2000/machine.conf, and the "
         "folder " + own + " belongs to the user " + first_},
        {"an empty folder the outsider made in a sticky folder",
         both(sh("mkdir -m 1777 \"$1/sticky tmp\""), sh("mkdir -m 777 \"$1/sticky tmp/welka data\"", outsider_)),
         {{etc, create + group(QStringLiteral("G"), sticky + "/welka data"), {}, true}}, "fills no folder of another user",
         Command{etc, create + group(QStringLiteral("G"), sticky + "/welka data-root")}, etc, sticky + "/welka data-root",
         {sticky + "/welka data"}},
        // No folder of its own proposed inside another user's.
        {"an empty folder in the outsider's home", both(inHome(outsider_, home, 0755), sh("mkdir -m 777 \"$1/home of a member/evil\"", outsider_)),
         {{etc, create + group(QStringLiteral("G"), home + "/evil"), {}, true}},
         "fills no folder of another user, who could take it back. Make one of your own. The tool prints no command "
         "for this where it cannot vouch for what the command would reach: the folder " + home + " belongs to the user " +
             outsider_,
         {}, {}, {}, {home, home + "/evil"}},
        // Settings no member could start with.
        {"settings without NetPath", {},
         {{etc, readme}, {{}, {}, {}, false, sh("sed -i '/NetPath/d' \"$2-etc/welka2000/machine.conf\"")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "names no data folder (NetPath)", {}, etc, data},
        {"settings without the database password", {},
         {{etc, readme}, {{}, {}, {}, false, sh("sed -i '/DatabasePassword/d' \"$2-etc/welka2000/machine.conf\"")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "holds no valid database password (DatabasePassword, 8 digits), but " + data + " holds a database", {}, {}, {}},
        {"a settings folder named with a typo", {},
         {{etc, readme}, {data + "-ect", group(QStringLiteral("G"), data), {}, true}},
         "There is no settings file " + data + "-ect/welka2000/machine.conf", {}, {}, {}, {data + "-ect"}},
        // The list goes as setfacl -b takes it: the group keeps its own
        // entry's bits, not the mask's, and --group adds what it needs.
        {"an ACL on a drawing whose mask is wider than the group's own entry",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           sh("chmod 600 \"$2/Drawings/QD000001.QMV\" && setfacl -m u:@X:rwx,g::---,m::rwx \"$2/Drawings/QD000001.QMV\"")},
          {etc, group(QStringLiteral("G"), data)},
          {{}, {}, {}, false,
           [&] {
               const QByteArray file = QFile::encodeName(data + QStringLiteral("/Drawings/QD000001.QMV"));
               EXPECT_EQ(modeOf(QFile::decodeName(file)), 0660u);
               EXPECT_LT(::lgetxattr(file.constData(), "system.posix_acl_access", nullptr, 0), 0);
           }}},
         "Removed the access control list of " + data + "/Drawings/QD000001.QMV: it gave rights its mode does not show",
         {}, etc, data},
        // Lifted by the tool, every other flag kept; the members then save over it.
        {"an immutable drawing and an append-only data folder",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("chattr +i \"$2/Drawings/QD000001.QMV\" && chattr +a \"$2\"")},
          {etc, group(QStringLiteral("G"), data)}},
         "Lifted chattr +i and +a on " + data + "/Drawings/QD000001.QMV: the file system kept it from being changed",
         {}, etc, data, {}, {}, false, true},
        {"a copy made with cp -al for a second team",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           [&, this] {
               ASSERT_EQ(shell("cp -al \"$1\" \"$2\" && cp -a \"$3\" \"$2-etc\" && XDG_CONFIG_DIRS=\"$2-etc\" \"$4\" "
                               "--set-netpath \"$2\"",
                               {}, {data, copy, etc, tool_})
                             .code,
                         0);
           }},
          {copy + "-etc", group(QStringLiteral("T"), copy)}},
         "Gave " + copy + "/Welka2000.MDB a file of its own (a copy, owner, group and mode kept): it had 2 names", {},
         copy + "-etc", copy, {}, QStringLiteral("T")},
        // A member's own drawing hard-linked into his home: the copy keeps his
        // file his, and the share follows in the same run.
        {"a member's drawing hard-linked into his home",
         inHome(first_, home, 0755),
         {{etc, readme},
          {{}, {}, {}, false,
           sh("cp \"$2/Drawings/QD000001.QMV\" \"$2/Drawings/QD000100.QMV\" && "
              "ln \"$2/Drawings/QD000100.QMV\" \"$1/home of a member/QD000100.QMV\"",
              first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Gave " + data + "/Drawings/QD000100.QMV a file of its own (a copy, owner, group and mode kept): it had 2 "
         "names", {}, etc, data, {home + "/QD000100.QMV"}},
        // ... under a name with a newline, which no command line carries.
        {"a member's drawing hard-linked into his home under a name with a newline",
         inHome(first_, home, 0755),
         {{etc, readme},
          {{}, {}, {}, false,
           sh("cp \"$2/Drawings/QD000001.QMV\" \"$2/Drawings/QD000100\n.QMV\" && "
              "ln \"$2/Drawings/QD000100\n.QMV\" \"$1/home of a member/QD000100.QMV\"",
              first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Gave " + data + "/Drawings/QD000100\\n.QMV a file of its own", {}, etc, data, {home + "/QD000100.QMV"}},
        // A device named like a drawing: never given to the group.
        {"a device named like a drawing",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("mknod -m 600 \"$2/Drawings/QD000050.QMV\" c 1 3")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "The data folder holds " + data + "/Drawings/QD000050.QMV, a device", {}, {}, {},
         {data + "/Drawings/QD000050.QMV"}},
        // A member's own Drawings in root's share: his to take back, so
        // refused in words, and the share goes on as it was.
        {"Drawings a member remade as his own",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("mv \"$2/Drawings\" \"$2/Drawings.old\" && mkdir -m 2770 \"$2/Drawings\"", second_)},
          {etc, group(QStringLiteral("G"), data), {}, true},
          {{}, {}, {}, false, [&] { expectShared(etc, data, {first_, second_}); }}},
         data + "/Drawings belongs to the user " + second_ + ", not to root or the data folder's owner", {}, {}, {}},
        // The database's second name with a link planted where its copy goes.
        {"the database's second name and a member's link in place of its copy",
         {},
         {secretMade, {etc, readme},
          {{}, {}, {}, false,
           sh("ln \"$2/Welka2000.MDB\" \"$2/mine.MDB\" && ln -s \"$1/root secret/secret.txt\" "
              "\"$2/Welka2000.MDB.neu\"",
              first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Removed " + data + "/Welka2000.MDB.neu: it was a link of the user " + first_, {}, etc, data, secretKept},
        // Root's own file where a printed copy went: the tool's own copy takes a free name.
        {"the database's second name and a file of root's in place of its copy",
         {},
         {{etc, readme},
          {{}, {}, {}, false, sh("echo kept >\"$2/Welka2000.MDB.neu\"")},
          {{}, {}, {}, false, sh("ln \"$2/Welka2000.MDB\" \"$2/mine.MDB\"", first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Gave " + data + "/Welka2000.MDB a file of its own", {}, etc, data},
        // A member's folder in someone else's closed home is not the home
        // owner's own: nothing there is moved out, in words alone.
        {"a member's data folder in another user's closed home",
         both(inHome(admin_, adminHome, 0700), sh("chown root \"$1/root's home\"")),
         {{etc, create + QStringList{adminHome + "/welka"}},
          {{}, {}, {}, false, sh("chown -R @F \"$1/root's home/welka\"")},
          {etc, group(QStringLiteral("G"), adminHome + "/welka"), {}, true}},
         "moves a data folder out of a home only where it is the home owner's own folder inside it", {}, {}, {},
         {adminHome, adminHome + "/welka"}},
        // A home filled as a data folder: never shared, whoever may pass it.
        {"a member's home filled with the sample data",
         both(inHome(first_, home, 0755),
              sh("mkdir -m 755 \"$1/first's own\" && chown @F \"$1/first's own\" && echo set >\"$1/home of a "
                 "member/.profile\" && chown @F \"$1/home of a member/.profile\"")),
         {{own + "/welka-etc", create + QStringList{home}, QStringLiteral("F")},
          {own + "/welka-etc", group(QStringLiteral("G"), home), {}, true}},
         "The data folder " + home + " is a home folder or holds one", {}, {}, {},
         {home, home + "/.profile"}},
        {"an administrator's link for Drawings",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           drawingsElsewhere({})},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "is root's link to " + elsewhere + "/Drawings", {}, etc, data},
        // What it leads to holds a member's file: not opened to the group on a guess.
        {"an administrator's link for Drawings to a folder that holds a member's file",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           drawingsElsewhere(QStringLiteral("chown @F \"$1/kept elsewhere/Drawings/QD000001.QMV\" && "))},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "holds nothing but root's drawings; here it does not, so it prints no command", {}, {}, {},
         {elsewhere + "/Drawings", elsewhere + "/Drawings/QD000001.QMV"}},
        // Nor where others may write it: its entries may change before the command runs.
        {"an administrator's link for Drawings to a folder everyone may write",
         {},
         {{etc, readme},
          {{}, {}, {}, false, drawingsElsewhere(QStringLiteral("chmod 777 \"$1/kept elsewhere/Drawings\" && "))},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "nobody else may write it, and it holds nothing but root's drawings; here it does not, so it prints no "
         "command", {}, {}, {}, {elsewhere + "/Drawings"}},
        // Nor where it holds a file of root's the program never made there.
        {"an administrator's link for Drawings to a folder that holds root's notes",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           drawingsElsewhere(QStringLiteral("echo geheim >\"$1/kept elsewhere/Drawings/notes.txt\" && "
                                             "chmod 600 \"$1/kept elsewhere/Drawings/notes.txt\" && "))},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "holds nothing but root's drawings; here it does not, so it prints no command", {}, {}, {},
         {elsewhere + "/Drawings", elsewhere + "/Drawings/notes.txt"}},
        // An earlier set-up's settings inside the data folder, which the
        // group may write once shared: nobody's to take for the installation's.
        {"a member's etc planted in the shared data folder",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           sh("mkdir -p \"$2/etc/welka2000\" && echo '[x]' >\"$2/etc/welka2000/machine.conf\"", first_)},
          {etc, group(QStringLiteral("G"), data)}},
         "Set " + data + "/etc aside, as welka data-old-etc beside the data folder: an earlier set-up kept the "
         "machine-wide settings there", {}, etc, data},
        // Her own folder with her own settings beside it moves to /srv with
        // root's copy of them; the earlier set-up's etc is set aside first.
        {"an earlier set-up's etc in a member's own data folder",
         sh("mkdir -m 755 \"$1/first's own\" && chown @F \"$1/first's own\""),
         {{own + "/welka-etc", create + QStringList{own + "/welka"}, QStringLiteral("F")},
          {{}, {}, {}, false,
           sh("mkdir -p \"$1/first's own/welka/etc/welka2000\" && echo '[x]' >\"$1/first's own/welka/etc/welka2000/machine.conf\"",
              first_)},
          {own + "/welka-etc", group(QStringLiteral("G"), own + "/welka")}},
         "Copied " + own + "/welka to /srv/welka, on another file system, and compared the copy: its settings " + own +
             "/welka-etc/welka2000/machine.conf are the user " + first_ + "'s own",
         {}, QStringLiteral("/srv/welka-etc"), QStringLiteral("/srv/welka"),
         {own + "/welka-etc/welka2000/machine.conf"}, {}, true},
        {"an administrator's link for the database",
         {},
         {{etc, readme},
          {{}, {}, {}, false,
           sh("mkdir -m 755 \"$1/kept elsewhere\" && mv \"$2/Welka2000.MDB\" \"$1/kept elsewhere/\" && "
              "chgrp root \"$1/kept elsewhere/Welka2000.MDB\" && rm \"$2/Welka2000.MDB.lock\" && "
              "ln -s \"$1/kept elsewhere/Welka2000.MDB\" \"$2/Welka2000.MDB\"")},
          {etc, group(QStringLiteral("G"), data), {}, true}},
         "is root's link to " + elsewhere + "/Welka2000.MDB", {}, etc, data},
    };
    // Names stand for this run's accounts: G, T and E the groups.
    const auto names = [&](QStringList arguments) {
        for (QString& argument : arguments) {
            if (argument == QStringLiteral("G"))
                argument = group_;
            if (argument == QStringLiteral("T"))
                argument = team_;
            if (argument == QStringLiteral("E"))
                argument = empty_;
        }
        return arguments;
    };
    const auto runCommand = [&](const Command& command) {
        return tool(command.settings, names(command.arguments), command.user == QStringLiteral("F") ? first_ : command.user);
    };
    const auto everything = [&](const Layout& layout) {
        QStringList seen = state(base);
        if (layout.ownSrv)
            seen += state(QStringLiteral("/srv"));
        return seen;
    };
    // One layout; a failed assertion ends only that one.
    const auto tryLayout = [&](const Layout& layout) {
        ASSERT_TRUE(QDir().mkpath(base));
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
        if (layout.make)
            layout.make();
        // What stands when the tool first refuses, and the refusal names not.
        QStringList kept;
        Ran last;
        bool inWords = false, keptTaken = false, refusedOnce = false;
        const Command* lastTool = nullptr;
        for (const Command& command : layout.commands)
            if (!command.action)
                lastTool = &command;
        for (const Command& command : layout.commands) {
            if (command.action) {
                command.action();
                if (::testing::Test::HasFatalFailure())
                    return;
                continue;
            }
            QStringList before = everything(layout);
            const bool lastCommand = &command == lastTool;
            if (command.refused || (!keptTaken && lastCommand)) {
                kept = fingerprint(layout.kept);
                keptTaken = true;
            }
            last = runCommand(command);
            if (!command.refused) {
                ASSERT_EQ(last.code, 0) << last.output.toStdString();
                // Where nothing refuses, the tool says what it changed itself.
                if (lastCommand && !refusedOnce) {
                    EXPECT_TRUE(last.output.contains(layout.refusal)) << layout.refusal.toStdString() << "\nin: "
                                                                       << last.output.toStdString();
                }
                continue;
            }
            refusedOnce = true;
            EXPECT_EQ(last.code, 2) << last.output.toStdString();
            EXPECT_TRUE(last.output.contains(layout.refusal)) << layout.refusal.toStdString() << "\nin: "
                                                               << last.output.toStdString();
            // Each refusal changes nothing; its steps, one line at a time, lead on.
            for (int round = 0; round < 4 && last.code == 2; ++round) {
                EXPECT_EQ(everything(layout), before) << last.output.toStdString();
                QStringList steps;
                for (const QString& line : last.output.split(QLatin1Char('\n')))
                    if (line.startsWith(QStringLiteral("  ")))
                        steps << line.trimmed();
                if (layout.data.isEmpty()) {
                    EXPECT_TRUE(steps.isEmpty()) << last.output.toStdString();
                    break;
                }
                if (steps.isEmpty() && !layout.endsInWords.isEmpty()) {
                    EXPECT_TRUE(last.output.contains(layout.endsInWords)) << last.output.toStdString();
                    inWords = true;
                    break;
                }
                ASSERT_FALSE(steps.isEmpty()) << last.output.toStdString();
                for (const QString& step : steps)
                    EXPECT_EQ(foldersNotRoots(step), QStringList{}) << step.toStdString();
                for (const QString& step : steps) {
                    const Ran ran = shell(step);
                    ASSERT_EQ(ran.code, 0) << step.toStdString() << "\n" << ran.output.toStdString();
                }
                before = everything(layout);
                last = runCommand(layout.retry.value_or(command));
            }
            if (!layout.data.isEmpty() && !inWords) {
                ASSERT_EQ(last.code, 0) << last.output.toStdString();
            }
        }
        EXPECT_EQ(layout.endsInWords.isEmpty(), !inWords) << layout.endsInWords.toStdString();
        EXPECT_EQ(fingerprint(layout.kept).join(u'\n').toStdString(), kept.join(u'\n').toStdString());
        if (layout.data.isEmpty() || inWords)
            return;
        expectShared(layout.settings, layout.data,
                     layout.team == QStringLiteral("E") ? QStringList{} : QStringList{first_, second_});
        if (layout.team == QStringLiteral("T"))   // the first team works on in the original
            expectShared(etc, data, {first_, second_});
    };
    bool ownSrv = false;
    QStringList skipped;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        if (layout.ownSrv && !ownSrv) {
            if (const QString why = privateSrv(); !why.isEmpty()) {
                skipped << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(layout.name), why);
                continue;
            }
            ownSrv = true;
        }
        if (layout.needsChattr) {
            const QString probe = work_.filePath(QStringLiteral("probe"));
            ASSERT_TRUE(writeFile(probe, {}));
            const bool can = shell(QStringLiteral("chattr +i \"$1\" && chattr -i \"$1\""), {}, {probe}).code == 0;
            QFile::remove(probe);
            if (!can) {
                skipped << QStringLiteral("%1 (the file system here takes no chattr +i)")
                               .arg(QString::fromLatin1(layout.name));
                continue;
            }
        }
        tryLayout(layout);
        // What one layout moved or made moves back.
        shell(QStringLiteral("chattr -R -i -a \"$1\" 2>/dev/null; rm -rf \"$1\""), {}, {base});
        if (ownSrv)   // the namespace's own /srv, never the machine's
            shell(QStringLiteral("rm -rf /srv/welka*"));
        ASSERT_FALSE(QFileInfo::exists(base));
        for (const QString& user : {first_, admin_, outsider_})
            ASSERT_TRUE(ThrowawayAccounts::change(user, {QStringLiteral("-d"), QStringLiteral("/")}));
        ASSERT_TRUE(ThrowawayAccounts::change(primary_, {QStringLiteral("-g"), primary_}));
    }
    // The others ran; these could not, and must not count as passed.
    if (!skipped.isEmpty() && !HasFailure())
        GTEST_SKIP() << "layouts this machine cannot give: " << skipped.join(QStringLiteral("; ")).toStdString();
}

// --copy-settings copies the file it is given only where it is a regular
// file of the owner named with one name. What the owner put in its place
// (a link to another team's settings, a second name, a pipe, another user's
// file) is refused, and nothing is left; a link is named with its target.
TEST_F(SharedInstallation, TheSettingsCopyTakesTheJudgedFileOrNothing) {
    const QString base = work_.filePath(QStringLiteral("o'hara copy"));
    const QString data = base + QStringLiteral("/welka data");
    const QString home = base + QStringLiteral("/home of a member");
    const QString link = home + QStringLiteral("/welka");
    const QString file = home + QStringLiteral("/welka-etc/welka2000/machine.conf");
    const QString beside = data + QStringLiteral("-etc");
    const QString other = base + QStringLiteral("/other team/machine.conf");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
    give(home, first_);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    ASSERT_TRUE(ThrowawayAccounts::change(first_, {QStringLiteral("-d"), home}));
    ASSERT_TRUE(writeFile(other, "[Harbelund%20BV]\nNetPath=/other\n", 0600));
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0700), 0);
    give(data, first_);
    ASSERT_TRUE(QFile::link(data, link));
    give(link, first_);
    ASSERT_EQ(tool(home + QStringLiteral("/welka-etc"),
                   {QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), link}, first_)
                  .code,
              0);
    const QString copyCommand =
        QStringLiteral("XDG_CONFIG_DIRS=\"$3\" \"$4\" --copy-settings \"$1\" --settings-owner \"$5\"");
    QFile judged(file);
    ASSERT_TRUE(judged.open(QIODevice::ReadOnly));
    const QByteArray content = judged.readAll();
    judged.close();

    const QStringList untouched = fingerprint({other, QFileInfo(other).path()});
    const struct {
        const char* name;
        QString swap, undo;   // as the owner, and as root afterwards; $1 the file
        QString says;         // empty: copied
        bool byRoot = false;  // the swap made by root, not by the owner
    } cases[] = {
        {"the file judged", {}, {}, {}},
        {"a link to another team's settings", QStringLiteral("mv \"$1\" \"$1.alt\" && ln -s \"$2\" \"$1\""),
         QStringLiteral("rm -f \"$1\" && mv \"$1.alt\" \"$1\""),
         "The settings file " + file + " is a symbolic link of the user " + first_ + " to " + other},
        {"a second name", QStringLiteral("ln \"$1\" \"$1.second\""), QStringLiteral("rm \"$1.second\""),
         "The settings file " + file + " has 2 names"},
        {"a pipe", QStringLiteral("mv \"$1\" \"$1.alt\" && mkfifo \"$1\""), QStringLiteral("rm -f \"$1\" && mv \"$1.alt\" \"$1\""),
         file + " is no regular file."},
        // Her folder holds another user's regular file by now (moved there by
        // root here; by anyone who may write the folder in life).
        {"another user's regular file moved into place",
         QStringLiteral("mv \"$1\" \"$1.alt\" && cp \"$1.alt\" \"$1\" && chown \"$3\" \"$1\""),
         QStringLiteral("rm -f \"$1\" && mv \"$1.alt\" \"$1\""),
         "The settings file " + file + " belongs to the user " + second_ + ", not to " + first_, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.swap.isEmpty()) {
            const Ran swapped = shell(c.swap, c.byRoot ? QString() : first_, {file, other, second_});
            ASSERT_EQ(swapped.code, 0) << swapped.output.toStdString();
        }
        const Ran ran = shell(copyCommand, {}, {file, {}, beside, tool_, first_});
        if (c.says.isEmpty()) {
            EXPECT_EQ(ran.code, 0) << ran.output.toStdString();
            const QString copy = beside + QStringLiteral("/welka2000/machine.conf");
            struct stat s {};
            ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &s), 0);
            EXPECT_TRUE(S_ISREG(s.st_mode));
            EXPECT_EQ(s.st_uid, 0u);
            EXPECT_EQ(s.st_nlink, 1u);
            EXPECT_EQ(s.st_mode & 07777, 0600u);
            QFile copied(copy);
            ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
            // The copy holds the owner's password; NetPath is then set to the folder itself.
            const qsizetype at = content.indexOf("DatabasePassword=");
            ASSERT_GE(at, 0) << content.toStdString();
            EXPECT_TRUE(copied.readAll().contains(content.mid(at, content.indexOf('\n', at) - at)));
        } else {
            EXPECT_NE(ran.code, 0);
            EXPECT_TRUE(ran.output.contains(c.says)) << ran.output.toStdString();
            struct stat s {};
            EXPECT_NE(::lstat(QFile::encodeName(beside).constData(), &s), 0) << "the step left " << beside.toStdString();
            EXPECT_EQ(fingerprint({other, QFileInfo(other).path()}), untouched);
        }
        if (c.says.contains(QStringLiteral("symbolic link"))) {
            // The link lies in her home, which root does not hold: no command removes it.
            EXPECT_FALSE(ran.output.contains(QStringLiteral("\n  rm "))) << ran.output.toStdString();
            EXPECT_TRUE(QFileInfo::exists(other));
        }
        shell(QStringLiteral("rm -rf \"$2\"; ") + c.undo, {}, {file, beside});
    }
}

}  // namespace

namespace {

// The settings copy raced: another process swaps the file's name with a
// link, over and over. What the copy meets in its one look is what it
// says: a copy of the file, or the link with where it leads, never a
// cause it did not meet (a loop of links, a link that leads nowhere).
TEST_F(ShellData, ARacedSettingsCopyNamesWhatItsOneLookMet) {
    const QString folder = work_.filePath(QStringLiteral("racer"));
    const QString file = folder + QStringLiteral("/machine.conf");
    const QString target = work_.filePath(QStringLiteral("other team/machine.conf"));
    const QString to = work_.filePath(QStringLiteral("copy-etc/welka2000/machine.conf"));
    ASSERT_TRUE(writeFile(file, "[Harbelund%20BV]\nDatabasePassword=12345678\n", 0600));
    ASSERT_TRUE(writeFile(target, "[Harbelund%20BV]\nNetPath=/other\n", 0600));
    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/link")));
    const QByteArray a = QFile::encodeName(file), b = QFile::encodeName(folder + QStringLiteral("/link"));
    const pid_t racer = ::fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        for (;;)
            if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) != 0)
                ::_exit(1);
    }
    int copied = 0, links = 0;
    QStringList unsound;
    for (int round = 0; round < 400; ++round) {
        const InstallationWay::Refusal refused = SettingsMove::CopySettings(file, ::getuid(), to);
        if (!refused.Refused()) {
            QFile copy(to);
            if (!copy.open(QIODevice::ReadOnly) || !copy.readAll().contains("DatabasePassword=12345678"))
                unsound << QStringLiteral("a copy of something else");
            ++copied;
            QDir(work_.filePath(QStringLiteral("copy-etc"))).removeRecursively();
        } else if (refused.why.contains(QStringLiteral("is a symbolic link of the user ")) &&
                   refused.why.contains(QStringLiteral(" to ") + target + QStringLiteral(", not the file judged"))) {
            ++links;
        } else if (!refused.why.contains(QStringLiteral("changed while it was looked at"))) {
            unsound << refused.why;
        }
        EXPECT_FALSE(QFileInfo::exists(work_.filePath(QStringLiteral("copy-etc"))) && refused.Refused());
    }
    ::kill(racer, SIGKILL);
    int status = 0;
    ::waitpid(racer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the racer could not swap the names";
    unsound.removeDuplicates();
    EXPECT_EQ(unsound, QStringList{});
    EXPECT_GT(copied + links, 0);
    std::printf("%d copied, %d links met\n", copied, links);
}

// A data folder that is its owner's own folder in her closed home moves
// out in the same --group run, by the tool itself: to /srv/welka with root's
// copy of her settings beside it, NetPath naming it, and both members start
// and save there. On the file system of /srv it is one rename; onto another
// it is copied, compared, and only then are the originals removed.
TEST_F(SharedInstallation, TheMoveOutOfAHomeEndsInAShareBothMembersStartAndSaveIn) {
    if (const QString why = privateSrv(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The tool run from a checkout's build, which the members may read, or
    // one in a folder closed to them (as root's home).
    const auto checkout = [this](const QString& folder, mode_t mode) {
        const QString tool = folder + QStringLiteral("/checkout/build/tools/sampledata/welka_sampledata");
        EXPECT_TRUE(QDir().mkpath(QFileInfo(tool).path()) && QFile::copy(tool_, tool) &&
                    writeFile(folder + QStringLiteral("/checkout/tools/start.sh"), "exit 1\n"));
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        for (QString up = QFileInfo(tool).path(); up != folder; up = QFileInfo(up).path())
            EXPECT_EQ(::chmod(QFile::encodeName(up).constData(), 0755), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(tool).constData(), 0755), 0);
        return tool;
    };
    const QString open = checkout(work_.filePath(QStringLiteral("open")), 0755);
    const QString closed = checkout(work_.filePath(QStringLiteral("root's home")), 0700);
    const struct {
        const char* name;
        QString base;   // the home's folder
        QString told;
        QString tool, start;
    } cases[] = {
        {"on the file system of /srv", QStringLiteral("/srv/homes"), QStringLiteral("Moved %1 to /srv/welka: "), open,
         "Every member starts the program with: WELKA_DATA=/srv/welka bash " + work_.filePath(QStringLiteral("open")) +
             "/checkout/tools/start.sh\n"},
        {"onto another file system", work_.filePath(QStringLiteral("o'hara move")),
         QStringLiteral("Copied %1 to /srv/welka, on another file system, and compared the copy"), closed,
         "cannot reach " + work_.filePath(QStringLiteral("root's home")) + ", so no member can start the program with " +
             work_.filePath(QStringLiteral("root's home")) + "/checkout/tools/start.sh and the build it names. The "
             "checkout and its build must lie where the members may read them"},
    };
    const QString copied = tool_;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tool_ = copied;
        const QString home = c.base + QStringLiteral("/home of a member");
        const QString data = home + QStringLiteral("/welka");
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chmod(QFile::encodeName(c.base).constData(), 0755), 0);
        give(home, first_);
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        ASSERT_TRUE(ThrowawayAccounts::change(first_, {QStringLiteral("-d"), home}));
        ASSERT_EQ(tool(home + QStringLiteral("/welka-etc"),
                       {QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), data}, first_)
                      .code,
                  0);
        const QStringList hers = fingerprint({home + QStringLiteral("/welka-etc/welka2000/machine.conf")});
        const QString drawing = DataFiles::DrawingsFolder(data) + QStringLiteral("/QD000001.QMV");
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(drawing).constData(), &before), 0);
        tool_ = c.tool;
        const Ran shared = tool(home + QStringLiteral("/welka-etc"), {QStringLiteral("--group"), group_, data});
        tool_ = copied;
        ASSERT_EQ(shared.code, 0) << shared.output.toStdString();
        EXPECT_TRUE(shared.output.contains(c.told.arg(data))) << shared.output.toStdString();
        EXPECT_TRUE(shared.output.contains(c.start)) << shared.output.toStdString();
        EXPECT_FALSE(shared.output.contains(QStringLiteral("\n  "))) << shared.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(data));
        // Her own settings stay hers, as they were; root's copy names the new place.
        EXPECT_EQ(fingerprint({home + QStringLiteral("/welka-etc/welka2000/machine.conf")}), hers);
        const QString settings = QStringLiteral("/srv/welka-etc/welka2000/machine.conf");
        struct stat s {};
        ASSERT_EQ(::lstat(QFile::encodeName(settings).constData(), &s), 0);
        EXPECT_EQ(s.st_uid, 0u);
        EXPECT_EQ(s.st_gid, ThrowawayAccounts::gid(group_));
        EXPECT_EQ(s.st_mode & 07777, 0640u);
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("NetPath=/srv/welka\n"));
        // The drawing kept its owner; where it was renamed, it is the same file.
        struct stat after {};
        ASSERT_EQ(::lstat("/srv/welka/Drawings/QD000001.QMV", &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_dev == before.st_dev, c.base.startsWith(QStringLiteral("/srv/")));
        expectShared(QStringLiteral("/srv/welka-etc"), QStringLiteral("/srv/welka"), {first_, second_});
        shell(QStringLiteral("rm -rf /srv/welka /srv/welka-etc \"$1\""), {}, {c.base});
        ASSERT_TRUE(ThrowawayAccounts::change(first_, {QStringLiteral("-d"), QStringLiteral("/")}));
    }
}

// A copy onto a file system with too little room stops part-way: what it
// made in /srv goes again, through the folders it holds, the originals stay
// as they were, and the run ends in words.
TEST_F(SharedInstallation, AMoveOutThatRunsOutOfRoomRemovesWhatItMade) {
    if (const QString why = privateSrv("mode=0755,size=64k"); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString base = work_.filePath(QStringLiteral("o'hara full"));
    const QString home = base + QStringLiteral("/home of a member");
    const QString data = home + QStringLiteral("/welka");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
    give(home, first_);
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    ASSERT_TRUE(ThrowawayAccounts::change(first_, {QStringLiteral("-d"), home}));
    ASSERT_EQ(tool(home + QStringLiteral("/welka-etc"),
                   {QStringLiteral("--create-password"), QStringLiteral("--set-netpath"), data, QStringLiteral("--vehicles"),
                    QStringLiteral("200")},
                   first_)
                  .code,
              0);
    ASSERT_GT(QFileInfo(DataFiles::DatabaseFile(data)).size(), 64 * 1024) << "the database fits the tiny /srv";
    QStringList paths{home};
    for (QDirIterator entry(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
         entry.hasNext();)
        paths << entry.next();
    const QStringList before = fingerprint(paths);
    const Ran full = tool(home + QStringLiteral("/welka-etc"), {QStringLiteral("--group"), group_, data});
    EXPECT_EQ(full.code, 1) << full.output.toStdString();
    EXPECT_TRUE(full.output.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << full.output.toStdString();
    EXPECT_TRUE(full.output.contains(QStringLiteral("The folder is where it was, and nothing the tool made for it is left.")))
        << full.output.toStdString();
    EXPECT_EQ(QDir(QStringLiteral("/srv")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_EQ(fingerprint(paths).join(u'\n').toStdString(), before.join(u'\n').toStdString());
    ASSERT_TRUE(ThrowawayAccounts::change(first_, {QStringLiteral("-d"), QStringLiteral("/")}));
}

}  // namespace
