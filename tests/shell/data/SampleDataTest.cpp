#include "ShellDataFixture.h"

#include "HangBound.h"
#include "SampleData.h"
#include "shell/data/DataFiles.h"
#include "shell/data/Schema.h"

#include "platform/dao/Dao.h"
#include "platform/dao/DaoErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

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
    const QString group = QString::fromLocal8Bit(::getgrgid(::getgid())->gr_name);
    const QString data = work_.filePath(QStringLiteral("data"));
    using Change = void (*)(const QString& settings, const QString& file, const QString& dataFolder);
    const struct {
        const char* name;
        QString settings;     // the folder XDG_CONFIG_DIRS names
        mode_t settingsMode;  // given to it before the tool runs, 0: made by the tool
        QString refusal;      // a part of the refusal, empty: accepted
        Change change = nullptr;  // after the set-up, before --group
        bool needsRoot = false;
    } cases[] = {
        {"inside the data folder", data + QStringLiteral("/etc"), 0, "inside the data folder"},
        {"in a folder the group may write", work_.filePath(QStringLiteral("open")), 0775, "may write the folder"},
        {"in a folder everyone may write", work_.filePath(QStringLiteral("open")), 0757, "may write the folder"},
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
         "it belongs to the user nobody",
         [](const QString&, const QString& file, const QString&) { giveToNobody(file); }, true},
        {"a settings file that is a link", work_.filePath(QStringLiteral("file-link")), 0755, "it is a symbolic link",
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
        // The README's way: a member sets the folder up, root shares it.
        {"a member's data folder and settings beside it", data + QStringLiteral("-etc"), 0, {},
         [](const QString& settings, const QString& file, const QString& folder) {
             for (const QString& path : {folder, settings, QFileInfo(file).path(), file})
                 giveToNobody(path);
         },
         true},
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
        // A data folder made for one user first, as tools/run.sh makes it.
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
    Started start(const QString& dataNamed, const QString& xdg = {}) {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
        if (!xdg.isEmpty())
            env.insert(QStringLiteral("XDG_CONFIG_DIRS"), xdg);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        env.insert(QStringLiteral("BUILD_DIR"), build_);
        env.insert(QStringLiteral("WELKA_DATA"), dataNamed);
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("bash"), {QStringLiteral(WELKA_START_SCRIPT)});
        if (!script.waitForFinished(kHangBoundMs))
            return {};
        return {script.exitCode(), QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed(),
                QString::fromLocal8Bit(script.readAllStandardError())};
    }

    static QString conf(const QString& folder) { return folder + QStringLiteral("/welka2000/machine.conf"); }
    static bool put(const QString& file) { return writeFile(file, "[Software]\n"); }

    const QString build_ = work_.filePath(QStringLiteral("build"));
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
            EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
            EXPECT_TRUE(started.errors.contains(QStringLiteral("mv '") + inside_ + QStringLiteral("' '") + beside_ + "'"))
                << started.errors.toStdString();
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
            EXPECT_EQ(started.exitCode, 1);
            EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
            EXPECT_TRUE(started.errors.contains(QStringLiteral("mv '") + named + QStringLiteral("/etc' '") + beside + "'"))
                << started.errors.toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(conf(inside_)), !c.moved);
        EXPECT_EQ(QFileInfo::exists(conf(beside)), c.moved);
    }
}

// Gives the user `user` all rights on `path` by an entry of its access
// control list, or of a folder's default list, as setfacl -m u:<user>:rwx
// (-d) would: the entries in the kernel's order, after the list's version.
int addAclEntry(const QString& path, const char* attribute, uid_t user) {
    constexpr quint32 kNoId = 0xffffffffu;
    const struct {
        quint16 tag, permissions;
        quint32 id;
    } entries[] = {{0x01, 7, kNoId}, {0x02, 7, user}, {0x04, 5, kNoId}, {0x10, 7, kNoId}, {0x20, 5, kNoId}};
    QByteArray list;
    const auto add = [&list](auto value) {
        char bytes[sizeof value];
        qToLittleEndian(value, bytes);
        list.append(bytes, sizeof bytes);
    };
    add(quint32{2});
    for (const auto& entry : entries) {
        add(entry.tag);
        add(entry.permissions);
        add(entry.id);
    }
    return ::setxattr(QFile::encodeName(path).constData(), attribute, list.constData(),
                      static_cast<size_t>(list.size()), 0) == 0
               ? 0
               : errno;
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
    const QString byAcl = QStringLiteral("carries an access control list (ACL)");
    const struct {
        const char* name;
        Plant plant;
        QString moveRefusal, groupRefusal;  // a part of each, empty: accepted
        bool needsRoot = false;
    } layouts[] = {
        {"as the README sets it up", {}, {}, {}},
        {"an ACL on the settings file", [&](const QString& settings) { acl(conf(settings), access); }, byAcl, byAcl},
        {"a default ACL on the data folder",
         [&](const QString&) { acl(data_, QStringLiteral("system.posix_acl_default")); },
         "the data folder " + data_ + " " + byAcl, {}},
        {"an ACL on the settings folder",
         [&](const QString& settings) { acl(settings + QStringLiteral("/welka2000"), access); },
         inside_ + "/welka2000 " + byAcl, "welka2000 " + byAcl},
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
            EXPECT_EQ(started.exitCode, 1);
            EXPECT_TRUE(started.output.isEmpty()) << "the program was started";
            EXPECT_TRUE(started.errors.contains(layout.moveRefusal)) << started.errors.toStdString();
            EXPECT_TRUE(started.errors.contains("mv '" + inside_ + "' '" + beside_ + "'")) << started.errors.toStdString();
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

}  // namespace
