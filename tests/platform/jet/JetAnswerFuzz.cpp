/*
 * Feeds arbitrary bytes to jet::ParseAnswer and traps when an accepted answer has uneven rows or
 * more than the 100 allowed; a thrown rt::Error is a proper refusal.
 */
#include "platform/jet/JetAnswer.h"
#include "runtime/Error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // fromRawData copies nothing, so the bytes are valid only during this call.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const jet::Answer answer = jet::ParseAnswer(bytes, 100);
        // Whatever is taken has a value per column in every row.
        for (const auto& row : answer.contents.rows) {
            if (row.size() != static_cast<std::size_t>(answer.contents.columns.size()))
                __builtin_trap();
        }
        if (answer.contents.rows.size() > 100)
            __builtin_trap();
    } catch (const rt::Error&) {
    }
    return 0;
}
