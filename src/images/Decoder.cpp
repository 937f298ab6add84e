#include "images/Decoder.h"

#include "images/ImageCodec.h"

namespace vt {

void DecodeFirmwareImage(Context& c) {
    SharedState& s = c.state;
    s.OperationResult = -1;
    const auto stored = c.resources.FindImage(s.FirmwareImageId);
    if (!stored || s.ImageWordCount < 0) return;  // the buffer keeps what it held

    const auto size = static_cast<std::size_t>(s.ImageWordCount) * 2;
    s.ImageBuffer.assign(size, 0);
    // A short image decodes up to its last whole group; the rest stays zero.
    if (DecodeStoredImage(*stored, s.ImageBuffer) == size) s.OperationResult = 0;
}

}  // namespace vt
