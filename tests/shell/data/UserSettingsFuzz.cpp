/*
 * Hands the fuzzer's bytes to CheckUserSettingsBytes with one temporary folder as home for all
 * runs, and aborts on a broken rule so that libFuzzer reports the input.
 */
#include "UserSettingsCheck.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir home;
    const QString broken = CheckUserSettingsBytes(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), home.path());
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
