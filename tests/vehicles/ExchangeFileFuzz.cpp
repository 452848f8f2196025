/*
 * Passes each fuzzer input, without copying it, to the exchange file invariant check and aborts
 * with the broken rule on stderr, which the fuzzer records as a crash.
 */
#include "ExchangeFileInvariants.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::string broken = test::ExchangeFileInvariantBroken(bytes);
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
