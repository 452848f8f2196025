/*
 * Feeds each fuzzer input to ReadPicture and, when it is accepted, passes the result on to
 * WritePicture. An rt::Error from either call counts as a refusal; other exceptions and crashes
 * end the run.
 */
#include "platform/mdraw/PictureFile.h"
#include "runtime/Error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        mdraw::PictureContent content = mdraw::ReadPicture(bytes);
        // What was read must write back without trouble.
        std::vector<const mdraw::DrawObject*> objects;
        for (const auto& o : content.objects)
            objects.push_back(o.get());
        (void)mdraw::WritePicture(content, objects);
    } catch (const rt::Error&) {
    }
    return 0;
}
