// DecodeFirmwareImage on arbitrary stored images. Input:
//   byte 0    bit 0: the word count follows from the image's size (its size / 8, less
//             bytes 1-2 modulo 4), otherwise bytes 1-2 are the word count as a signed
//             16-bit number; bit 1: the store holds no image under the id asked for
//   bytes 1-2 little-endian
//   the rest  the stored image
//
// Checked: a missing image or a negative word count fails and leaves the buffer as it
// was; otherwise the buffer has the size asked for (2 bytes a word), and the decoder
// succeeds exactly when the image holds four stored bytes per decoded byte; a short
// image leaves zeros after its last whole group; asking for fewer words decodes the
// same bytes as far as they go; and the asset tool's encoder turns the decoded bytes
// into a stored form that decodes to them again.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "emulator/EmulatorDriver.h"
#include "images/Decoder.h"
#include "images/ImageCodec.h"
#include "images/MemoryResourceStore.h"
#include "support/Check.h"
#include "support/FuzzInput.h"
#include "support/RecordingScreen.h"

using namespace vt;
using namespace vt::fuzz;

namespace {

constexpr const char* kTarget = "image_decode";
constexpr int kImageId = 100;
const std::vector<std::uint8_t> kLeftOver{0xDE, 0xAD};

emu::EmulatorSetup NoAdapter() {
    emu::EmulatorSetup setup;
    setup.adapters.clear();
    return setup;
}

// Runs the decoder on `stored` for `words` words and returns the context's state.
SharedState Decode(const std::vector<std::uint8_t>& stored, bool present, std::int32_t words) {
    static emu::EmulatorDriver driver(NoAdapter());
    test::RecordingScreen screen;
    MemoryResourceStore store;
    store.SetImage(present ? kImageId : kImageId + 1, stored);
    Context c(driver, screen, store);
    c.state.FirmwareImageId = kImageId;
    c.state.ImageWordCount = words;
    c.state.ImageBuffer = kLeftOver;
    DecodeFirmwareImage(c);
    Require(screen.messages.empty(), kTarget, "the decoder showed a message");
    return c.state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t flags = in.Byte();
    const std::uint16_t value = in.Word();
    const std::vector<std::uint8_t> stored = in.Rest();
    const bool present = (flags & 2) == 0;
    const std::int32_t words = (flags & 1) != 0 ? static_cast<std::int32_t>(stored.size() / 8) - value % 4
                                                : static_cast<std::int16_t>(value);

    const SharedState s = Decode(stored, present, words);
    Trace("%s: %zu stored bytes, %d words%s: result %d\n", kTarget, stored.size(), words, present ? "" : ", missing",
          s.OperationResult);
    Require(s.OperationResult == 0 || s.OperationResult == -1, kTarget, "an unknown result");
    if (!present || words < 0) {
        Require(s.OperationResult == -1, kTarget, "a missing image or a negative size decoded");
        Require(s.ImageBuffer == kLeftOver, kTarget, "a failed lookup changed the buffer");
        return 0;
    }

    const std::size_t wanted = 2 * static_cast<std::size_t>(words);
    Require(s.ImageBuffer.size() == wanted, kTarget, "the buffer is not the size asked for");
    const bool whole = stored.size() / kStoredGroupSize >= wanted;
    Require((s.OperationResult == 0) == whole, kTarget, "success does not match a whole image");
    const std::size_t decoded = std::min(wanted, stored.size() / kStoredGroupSize);
    Require(std::all_of(s.ImageBuffer.begin() + static_cast<std::ptrdiff_t>(decoded), s.ImageBuffer.end(),
                        [](std::uint8_t b) { return b == 0; }),
            kTarget, "a short image left bytes other than zeros after its end");

    if (words > 0) {
        const SharedState half = Decode(stored, true, words / 2);
        Require(std::equal(half.ImageBuffer.begin(), half.ImageBuffer.end(), s.ImageBuffer.begin()), kTarget,
                "fewer words decode to other bytes");
    }

    const std::vector<std::uint8_t> part(s.ImageBuffer.begin(), s.ImageBuffer.begin() + static_cast<std::ptrdiff_t>(decoded));
    const auto again = EncodeStoredImage(part, value);
    Require(again.size() == part.size() * kStoredGroupSize, kTarget, "the encoder's output has the wrong size");
    std::vector<std::uint8_t> back(part.size());
    Require(DecodeStoredImage(again, back) == part.size() && back == part, kTarget,
            "an encoded image does not decode to its bytes");
    return 0;
}
