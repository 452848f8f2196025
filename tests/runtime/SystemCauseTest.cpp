#include "runtime/GroupName.h"
#include "runtime/SystemCause.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <grp.h>

// The causes a file message meets most are German on every machine, whether
// or not the C library's German messages are installed.
TEST(SystemCause, CommonCausesAreGerman) {
    const struct {
        int errnum;
        const char* german;
    } cases[] = {
        {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
        {EACCES, "Zugriff verweigert"},
        {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
        {EFBIG, "Die Datei ist zu groß"},
        {EROFS, "Das Dateisystem ist nur lesbar eingehängt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::SystemCause(c.errnum), c.german) << c.errnum;
}

TEST(SystemCause, AnyOtherCauseIsNeverEmpty) {
    EXPECT_FALSE(rt::SystemCause(EHOSTUNREACH).empty());
    EXPECT_FALSE(rt::SystemCause(987654).empty());
}

// A group the system has no name for is given by its number, which chgrp
// takes as well.
TEST(GroupName, NamedGroupsByNameOthersByNumber) {
    EXPECT_EQ(rt::GroupName(0), "root");
    gid_t unnamed = 4242;
    while (::getgrgid(unnamed) != nullptr)
        ++unnamed;
    EXPECT_EQ(rt::GroupName(unnamed), std::to_string(unnamed));
}
