#pragma once

// What the pieces of InstallationWay share among themselves: the words for
// owners and modes, the listing of a held folder, and the kernel's judgement
// as each member of the group. Not part of the namespace's interface.

#include "InstallationWay.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace InstallationWay::detail {

using Use = StepWriter::Use;

QString modeText(const struct stat& s);
QString userOf(uid_t user);
QString groupOf(gid_t group);

// What the group needs on a shared folder (make files there, which get its
// group) and on a shared file.
constexpr mode_t kGroupFolder = S_IRWXG | S_ISGID;
constexpr mode_t kGroupFile = S_IRGRP | S_IWGRP;

QString linkText(const QString& path);
// The text of the link `name` in the held folder `folder`.
QString linkTextAt(int folder, const std::string& name);

QString systemCause(int error);

// The names in the open folder `folder`, "." and ".." left out; the errno
// that stopped the listing, or 0.
int namesIn(int folder, std::vector<std::string>& names);

bool sameEntry(const struct stat& a, const struct stat& b);

// Up to five of `paths`, shown, and how many more there are.
QString someOf(const QStringList& paths);

// A member as the kernel sees her: her user, her primary group and every
// group she logs in with.
struct Member {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

struct Piece {
    QString path;
    int access = X_OK;
};

// The members of `group`; where it has none, a stand-in that owns none of
// the `pieces` nor a folder above them.
std::vector<Member> membersOf(gid_t group, const std::vector<Piece>& pieces);

constexpr int kJudgeFailed = -2;
// The member's own program could not open the database.
constexpr int kDatabaseUnopened = -3;

// The first piece the member may not use as `access` says, as the kernel
// judges it with her user and groups: -1 when she may use them all. The
// child only takes her identity and asks; nothing is opened, so a pipe
// planted on the way cannot hang it, and the wait for it is bounded.
// `database`, where given, is then opened as the member's program opens it,
// with the password the member reads from the settings, but read-only: no
// lock file is made and nothing is rolled back.
int firstRefused(const Member& member, const std::vector<Piece>& pieces, const QString* database = nullptr);

// "/", then every folder down to `path` itself.
void addFolders(std::vector<Piece>& pieces, const QString& path);

}  // namespace InstallationWay::detail
