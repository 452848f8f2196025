#include "runtime/GroupName.h"
#include "runtime/SystemCause.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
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

// A cause outside the fixed texts comes from the C library's German
// messages; they keep their umlauts whatever the session's locale.
TEST(SystemCause, OtherCausesKeepTheirUmlautsUnderEveryLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    int tried = 0;
    for (const char* session : {"C", "C.UTF-8", "en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"}) {
        if (!std::setlocale(LC_ALL, session))
            continue;
        ++tried;
        EXPECT_EQ(rt::SystemCause(ENOLCK), "Keine Sperren verfügbar") << session;
        EXPECT_EQ(rt::SystemCause(EOPNOTSUPP), "Die Operation wird nicht unterstützt") << session;
    }
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_GE(tried, 4);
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
