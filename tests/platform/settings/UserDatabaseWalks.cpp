// Counts the walks of the user database (setpwent, interposed) that the
// judges of a start make in one fresh process, and prints the count.
// Usage: welka_user_database_walks <step>...  where a step is
//   writers <folder>  who else may write the folder (steps::WritersOf)
//   refusal           the program's judge (settings::MachineSettingsRefusal)
//   judge <path>      the tool's judge of a path for root (steps::Judge)
#include "platform/settings/Settings.h"
#include "platform/steps/StepWriter.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {
int walks = 0;
}  // namespace

extern "C" void setpwent() {
    ++walks;
    static const auto real = reinterpret_cast<void (*)()>(::dlsym(RTLD_NEXT, "setpwent"));
    real();
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const bool named = i + 1 < argc;
        if (std::strcmp(argv[i], "writers") == 0 && named) {
            struct stat s {};
            if (::stat(argv[++i], &s) != 0)
                return 2;
            (void)steps::WritersOf(QFile::decodeName(argv[i]), s);
        } else if (std::strcmp(argv[i], "refusal") == 0) {
            (void)settings::MachineSettingsRefusal();
        } else if (std::strcmp(argv[i], "judge") == 0 && named) {
            (void)steps::Judge(QFile::decodeName(argv[++i]), steps::Use::Kept, steps::Trusted{{0}});
        } else {
            return 2;
        }
    }
    std::printf("%d\n", walks);
    return 0;
}
