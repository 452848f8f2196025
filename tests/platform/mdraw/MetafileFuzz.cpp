/*
 * Hands each fuzzer input to ReadMetafile; an rt::Error counts as a proper refusal, while other
 * exceptions or crashes end the run.
 */
#include "platform/mdraw/Metafile.h"
#include "runtime/Error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        (void)mdraw::ReadMetafile(bytes);
    } catch (const rt::Error&) {
    }
    return 0;
}
