#pragma once

#include "PrintedSteps.h"
#include "runtime/AdministratorsLinks.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace RootHands {
class Hands;
}

// The one place that judges the way an installation's members take to its
// settings and data, and gives a data folder to their group.
namespace InstallationWay {

// Writes the step that names `folder` in NetPath, with the settings file
// the tool judged (its folder in XDG_CONFIG_DIRS).
void SetNetPathStep(StepWriter& steps, const QString& settingsFile, const QString& folder);

// The folder a data folder's name (absolute) leads to: its links followed
// where they are root's, the running user's or the folder's owner's, so
// that no other user can put a folder of his behind it; `note` says where a
// link led. What is missing there is left for the tool to make. `refusal`
// says why the name is not followed: another user's link, a link that
// leads nowhere, or what stopped the look-up.
// Where the folder exists, `opened` is the folder the walk reached, so
// that what follows acts on it and not on whatever the name leads to later.
// Where it is missing, `parent` is the last folder the walk reached and
// `missing` the names still to be made in it, one below the other.
struct DataFolderName {
    QString path, note, refusal;
    rt::OpenFolder opened = {};
    rt::OpenFolder parent = {};
    std::vector<std::string> missing = {};
    // Where the folder exists: the folder the walk found it in.
    rt::OpenFolder above = {};
    // The folder made took access control lists from a default list above
    // it, which the tool removed from it before anything was made there.
    bool listsDropped = false;
};
DataFolderName ResolveDataFolder(const QString& named);

// Gives what `fd` holds (opened with O_PATH, no link followed) the group
// `group` (none where -1) and the mode `mode`, through the descriptor,
// whatever its name leads to meanwhile: 0, or the errno.
int ChangeHeld(int fd, gid_t group, mode_t mode);

// The data folder as --group judges it, held open from the walk that
// reached it, with every entry of it and of Drawings (where that is a folder
// of its own) as the judge saw them. What --group changes is reached from
// here, never by a name looked up again, and changed only where it is still
// the entry judged: a member may swap a name in a folder he writes at any
// time.
struct JudgedEntry {
    std::string name;
    struct stat s;
    bool inDrawings;
};
struct JudgedFolder {
    QString path;
    rt::OpenFolder folder;   // opened without following a link, O_PATH
    struct stat folderStat {};
    rt::OpenFolder drawings;   // not open where Drawings is no folder of its own
    struct stat drawingsStat {};
    std::vector<JudgedEntry> entries;
    QString PathOf(const JudgedEntry& entry) const;
};
// Lists the folder `opened` (as ResolveDataFolder leaves it, kept open by
// the caller, which may judge it again after the tool filled it) named
// `path`. Throws rt::Error 75 where it cannot be read.
JudgedFolder JudgeDataFolder(const QString& path, const rt::OpenFolder& opened);

// What --group changes itself inside what it shares, judged with
// everything else before the first change: each entry as the judge saw it.
// An empty name is the data folder itself (or, in Drawings, Drawings).
struct Change {
    enum class Kind { AccessLists, Remove, Copy } kind;
    bool inDrawings;
    std::string name;
    struct stat s;
    QString path, why;
};
struct Plan {
    std::vector<Change> changes;
    // What the tool leaves as it is and names (an old settings folder).
    QStringList notes;
    bool Empty() const { return changes.empty(); }
};

// Makes the changes `plan` holds, through the folders `judged` holds: each
// told by `hands`, which can put them back. Throws rt::Error 75 with the
// words of the first that failed. `placed` gets each copy as put in place.
void ActInside(const JudgedFolder& judged, const Plan& plan, RootHands::Hands& hands,
               std::vector<JudgedEntry>& placed);

// Why the data folder listed again after the tool's own changes (`after`)
// holds what was never judged: an entry that is neither the one `before`
// held under its name nor the copy the tool put there (`placed`), told as
// changed; empty where nothing else came in.
Refusal WhyChangedSince(const JudgedFolder& before, const JudgedFolder& after,
                        const std::vector<JudgedEntry>& placed);

// An access control list on the data folder, Drawings or an entry of
// either, which leaves the mode bits no longer saying who may enter, goes in
// `plan` to be removed; one below (in a folder of its own there, or on what
// is neither a regular file nor a folder) is refused in words.
Refusal WhyNotShareable(const JudgedFolder& judged, Plan& plan);

// Gives an existing data folder to the group `group` for several users, as
//   chgrp -R <group> <folder>
//   chmod g+rwxs,o-rwx <folder>
//   chmod g+rwxs <folder>/Drawings
//   chmod g+rw <every file in the folder and in Drawings>
// would: the database, its lock file, the cab picture and every drawing.
// Nothing is made, moved or deleted. Each entry is changed through the
// descriptor it was opened by, without following a link or blocking on a
// pipe, and only where it is still the file or folder judged with one name.
// Throws rt::Error 75 naming the first path it could not change, with the
// system's cause, or one no longer the entry judged, or whose rights, read
// back, still let a member out or anyone else in.
// Each change goes through `hands`, which can put it back.
void ShareDataFolder(const JudgedFolder& judged, unsigned int group, RootHands::Hands& hands);
// The same, everything it changed put back where it throws.
void ShareDataFolder(const JudgedFolder& judged, unsigned int group);

// The installation as --group meets it.
struct Installation {
    QString named;          // the data folder as the members name it (NetPath)
    QString folder;         // the folder behind that name
    QString settingsFile;   // the machine-wide settings file
    unsigned int group = 0;
};

// Why someone but the trusted could replace a piece of the way to the
// settings file or to the data folder: a folder on it another user or a
// group may write (by mode or ACL) without the sticky bit, a sticky folder
// or an entry in one of another user, another user's link, a settings file
// others may write or read beside the mode, or one inside the data folder.
Refusal WhyWayReplaceable(const Installation& installation, const Trusted& trusted);

// The same for the way to the settings file alone, as the first run judges
// it before it writes anything there.
Refusal WhySettingsWayReplaceable(const QString& file, const Trusted& trusted);

// Why the members' programs would refuse the settings --group leaves: each
// reads machine-wide settings only from a file of root's, through folders
// of root's nobody else may write (the data folder owner's count no more
// than any other member's there). Said in words: no step can put another
// user's folder in root's hands.
Refusal WhySettingsNotRoots(const QString& file);

// Every access control list --group would meet, in one refusal: on the
// settings file or a folder on its way (those that let someone read the
// password or replace what a folder holds), below what it shares in the
// data folder, and a default list above a data folder still to be made,
// which it would take. A list on the data folder, Drawings or an entry of
// either goes in `plan`, to be removed.
// `judged` is null where the data folder is still to be made.
Refusal WhyAccessLists(const Installation& installation, const JudgedFolder* judged, Plan& plan);

// Why the settings file, where it exists, or its folder could be replaced
// by someone but the trusted: another user's, a link, or one others may
// write (or, for the file, read beside the mode through an ACL).
Refusal WhySettingsForeign(const QString& file, const Trusted& trusted);

// Why a member of the group could not reach the settings file's folder,
// the name in NetPath or the folder behind it, as the kernel judges each
// member (the group's listed members and those whose primary group it is;
// a stand-in with the group alone where it has none). Needs root, which
// --group asks for first; without it no member can be judged, a refusal.
// Where the way passes a home and the data folder exists, no refusal:
// `out` then says why the tool moves the folder out (the home owner's own
// folder in that home), or copies the settings beside it (a folder outside
// the home).
struct OutOfTheWay {
    QString why;               // empty: nothing to put right
    bool folderStays = false;  // only the settings go beside the data folder
};
Refusal WhyMembersCannotReach(const Installation& installation, OutOfTheWay& out);

// Why --group would share what it should not, all in one refusal: root's
// link for Drawings or the database whose target the group may not use, a
// device, a Drawings a member remade as his own, or a file with more than
// one name that is no regular file. What the tool puts right itself goes in
// `plan`: a link there or in Drawings that is not root's (anyone's link may
// lead to whatever root may reach) is removed, a regular file with more
// than one name (the copy of a `cp -al` is no copy) gets a file of its own,
// and chattr +i or +a on what it changes, the settings file included, is
// lifted.
Refusal WhyFilesRefused(const Installation& installation, const JudgedFolder& judged, Plan& plan);

// Why the members of `group` could not start the program with the start
// script `script` and the build's program `program` (a checkout under root's
// home, say), as the kernel judges each member, on the data folder
// `folder`; empty where they can.
QString WhyMembersCannotStart(unsigned int group, const QString& script, const QString& program,
                              const QString& folder);

// Why the name the members' program takes to the data folder (NetPath,
// `installation.named`) would fail them: a link on it that is not root's,
// which their program does not follow. Where a member must pass a home,
// WhyMembersCannotReach, asked first, has its own step.
Refusal WhyNetPathRefused(const Installation& installation);

// Why the data folder may not be given to a group at all: it is a user's
// home or holds one, whose files --group would give to the group. Said in
// words alone, whoever may pass it.
Refusal WhyHomeShared(const QString& folder);

// After the change, as every member: the data folder, its files and
// Drawings usable, the settings file readable, the data folder reached by
// its name. The entries are those `judged` holds now. Empty when they all are.
QString WhatMembersCannotUse(const Installation& installation, const JudgedFolder& judged);

}  // namespace InstallationWay
