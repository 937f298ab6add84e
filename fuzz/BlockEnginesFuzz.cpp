// The four block engines on replies read from the fuzz input. Input:
//   byte 0   engine (bits 0-1: WriteWordBlocks, VerifyWordBlocks, WriteByteBlocks,
//            VerifyByteBlocks), bit 2 the serial link (requests echoed), bit 3 a
//            device of 8192 words instead of 4096
//   2 bytes  first address (little-endian, taken modulo the memory size)
//   byte     blocks in the range (1 + value % 64)
//   byte     slack added to the range's last address (less than one block)
//   byte     byte engines: block size (1 to 255; 0 means 64)
//   byte     a stop asked for at that event pump (0: never)
//   then, for every read the link makes, a header byte and the bytes it returns:
//            bits 0-5 the count (63: as many as asked for; never more), bits 6-7 the
//            status (0 and 1 FT_OK, 2 FT_IO_ERROR, 3 FT_OTHER_ERROR). Once the input
//            ends every read returns nothing.
//
// Checked: the engine ends within a bounded number of driver calls and of requests
// (the range plus the retry budget); every request is a well-formed frame for a block
// of the range, a write carrying the image's bytes for its address; the result is one
// the engine may set, -1 after a stop; the progress never passes the range; a write
// engine that succeeded has put the whole range into the device, and a verify engine
// that succeeded has read every block.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "flash/BlockEngines.h"
#include "images/BuiltInResources.h"
#include "link/VDPModule.h"
#include "protocol/Frames.h"
#include "support/CallBudget.h"
#include "support/Check.h"
#include "support/FuzzInput.h"
#include "support/RecordingScreen.h"

using namespace vt;
using namespace vt::fuzz;

namespace {

constexpr const char* kTarget = "block_engines";

enum Engine { kWriteWords, kVerifyWords, kWriteBytes, kVerifyBytes };

// What the engine is asked to do, and what a correct run of it sends.
struct Job {
    Engine engine;
    bool serial;  // the serial link echoes each request before the reply
    bool byteAddressed;
    std::int32_t words;
    std::int32_t start;
    std::int32_t end;
    std::int32_t step;       // address step between blocks
    std::int32_t blockBytes; // image bytes per block
    std::int32_t blocks;
    std::int32_t imageOffset;  // word engines: image byte of the first block

    // Image index of the block at `address`.
    std::int64_t ImageIndexOf(std::int64_t address) const {
        return byteAddressed ? address : imageOffset + (address - start) / step * blockBytes;
    }
    // Device memory index of `address`.
    std::int64_t MemoryIndexOf(std::int64_t address) const { return byteAddressed ? address : 2 * address; }
};

std::vector<std::uint8_t> MakeImage(std::size_t size) {
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8) * 7 + 0x5A);
    return image;
}

// The link's far side: reads are answered from the input; requests are checked and
// the writes among them kept in a memory like the device's.
class ScriptedDriver final : public AdapterDriver {
public:
    ScriptedDriver(FuzzInput& in, const Job& job, const std::vector<std::uint8_t>& image, CallBudget& budget)
        : in_(in), job_(job), image_(image), budget_(budget), memory_(image.size(), 0) {}

    const std::vector<std::uint8_t>& Memory() const { return memory_; }
    const std::vector<std::int64_t>& ReadAddresses() const { return readAddresses_; }
    std::size_t Requests() const { return requests_; }

    DriverCapabilities Capabilities() const override { return {.name = "scripted"}; }
    std::vector<AdapterListing> ListAdapters() override { return {}; }
    FtStatus FT_OpenEx(const char*, std::uint32_t, FtHandle*) noexcept override { return Other(); }
    FtStatus FT_SetBitMode(FtHandle, std::uint8_t, std::uint8_t) noexcept override { return Other(); }
    FtStatus FT_SetBaudRate(FtHandle, std::uint32_t) noexcept override { return Other(); }
    FtStatus FT_SetFlowControl(FtHandle, std::uint16_t, std::uint8_t, std::uint8_t) noexcept override {
        return Other();
    }
    FtStatus FT_SetLatencyTimer(FtHandle, std::uint8_t) noexcept override { return Other(); }
    FtStatus FT_SetUSBParameters(FtHandle, std::uint32_t, std::uint32_t) noexcept override { return Other(); }
    FtStatus FT_SetDataCharacteristics(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t) noexcept override {
        return Other();
    }
    FtStatus FT_SetChars(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) noexcept override {
        return Other();
    }
    FtStatus FT_SetTimeouts(FtHandle, std::uint32_t, std::uint32_t) noexcept override { return Other(); }
    FtStatus FT_Purge(FtHandle, std::uint32_t) noexcept override { return Other(); }
    FtStatus FT_Close(FtHandle) noexcept override { return Other(); }

    FtStatus FT_Write(FtHandle, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t* written) noexcept override {
        budget_.Spend();
        ++requests_;
        Check(std::vector<std::uint8_t>(buffer, buffer + count));
        *written = count;
        return FT_OK;
    }

    FtStatus FT_Read(FtHandle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* returned) noexcept override {
        budget_.Spend();
        *returned = 0;
        if (in_.Empty()) return FT_OK;
        const std::uint8_t header = in_.Byte();
        const std::uint32_t asked = header & 0x3F;
        const auto bytes = in_.Bytes(std::min(asked == 0x3F ? count : asked, count));
        std::copy(bytes.begin(), bytes.end(), buffer);
        *returned = static_cast<std::uint32_t>(bytes.size());
        constexpr std::array<FtStatus, 4> kStatuses{FT_OK, FT_OK, FT_IO_ERROR, FT_OTHER_ERROR};
        return kStatuses[header >> 6];
    }

private:
    // The engines make no other call.
    FtStatus Other() {
        Fail(kTarget, "a block engine made a driver call other than FT_Write and FT_Read");
    }

    void Check(const std::vector<std::uint8_t>& request) {
        Require(request.size() >= 4 && request.size() <= kFrameBufferSize, kTarget, "a request of impossible length");
        const std::int64_t address = request[2] | (request[3] << 8);
        Require(address >= job_.start && address <= job_.end && (address - job_.start) % job_.step == 0, kTarget,
                "a request for an address that is not a block of the range");
        const bool write = job_.engine == kWriteWords || job_.engine == kWriteBytes;
        if (!write) {
            Require(request.size() == protocol::kReadRequestLength && request[0] == 'R' && request[1] == 'M', kTarget,
                    "a verify engine sent something else than a read request");
            if (readAddresses_.empty() || readAddresses_.back() != address) readAddresses_.push_back(address);
            return;
        }
        Require(request.size() == protocol::WriteRequestLength(static_cast<std::uint32_t>(job_.blockBytes)) &&
                    request[0] == 'W' && request[1] == 'M',
                kTarget, "a write engine sent something else than a write request of one block");
        const std::span<const std::uint8_t> data(request.data() + 4, static_cast<std::size_t>(job_.blockBytes));
        Require(request.back() == protocol::FrameChecksumOf(static_cast<std::uint32_t>(address), data), kTarget,
                "a write request with a wrong checksum");
        const std::int64_t from = job_.ImageIndexOf(address);
        Require(from >= 0 && from + job_.blockBytes <= static_cast<std::int64_t>(image_.size()), kTarget,
                "a write request for a block outside the image");
        Require(std::equal(data.begin(), data.end(), image_.begin() + from), kTarget,
                "a write request that does not carry the image's bytes for its address");
        const std::int64_t to = job_.MemoryIndexOf(address);
        Require(to + job_.blockBytes <= static_cast<std::int64_t>(memory_.size()), kTarget,
                "a write request for an address past the device memory");
        std::copy(data.begin(), data.end(), memory_.begin() + to);
    }

    FuzzInput& in_;
    const Job& job_;
    const std::vector<std::uint8_t>& image_;
    CallBudget& budget_;
    std::vector<std::uint8_t> memory_;
    std::vector<std::int64_t> readAddresses_;
    std::size_t requests_ = 0;
};

Job ReadJob(FuzzInput& in) {
    const std::uint8_t mode = in.Byte();
    Job job{};
    job.engine = static_cast<Engine>(mode & 3);
    job.serial = (mode & 4) != 0;
    job.byteAddressed = job.engine == kWriteBytes || job.engine == kVerifyBytes;
    job.words = (mode & 8) != 0 ? 8192 : 4096;
    const std::uint16_t first = in.Word();
    job.blocks = 1 + in.Byte() % 64;
    const std::uint8_t slack = in.Byte();
    const std::uint8_t size = in.Byte();
    if (job.byteAddressed) {
        job.step = job.blockBytes = size == 0 ? 64 : size;
        job.start = first % (2 * job.words);
    } else {
        job.step = 4;
        job.blockBytes = 8;
        job.start = first % job.words;
        job.imageOffset = 2 * job.start;
    }
    job.end = job.start + job.step * (job.blocks - 1) + slack % job.step;
    return job;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const Job job = ReadJob(in);
    const std::uint8_t stopAt = in.Byte();

    const std::vector<std::uint8_t> image = MakeImage(2 * static_cast<std::size_t>(job.words));
    // Each exchange: one write, then reads of at least one byte each for the echo and the reply.
    CallBudget budget(kTarget, static_cast<std::uint64_t>(job.blocks + kRetryBudget + 1) * 520);
    ScriptedDriver driver(in, job, image, budget);
    test::RecordingScreen screen;
    screen.onPump = [&] { screen.stopRequested = stopAt != 0 && screen.pumps >= stopAt; };
    Context c(driver, screen, BuiltInResources());
    SharedState& s = c.state;
    static int handle = 0;
    s.AdapterHandle = &handle;
    s.AdapterKind = job.serial ? kSerialLink : kDeviceProgrammer;
    s.ImageBuffer = image;
    s.ImageWordCount = job.words;
    s.RangeStart = static_cast<std::int16_t>(job.start);
    s.RangeEnd = static_cast<std::int16_t>(job.end);
    s.ImageOffset = static_cast<std::int16_t>(job.imageOffset);
    s.WriteBlockSize = job.blockBytes;
    s.VerifyBlockSize = job.blockBytes;
    s.OperationResult = 0;
    s.ProgressCount = 0;

    switch (job.engine) {
        case kWriteWords: WriteWordBlocks(c); break;
        case kVerifyWords: VerifyWordBlocks(c); break;
        case kWriteBytes: WriteByteBlocks(c); break;
        case kVerifyBytes: VerifyByteBlocks(c); break;
    }

    Trace("%s: engine %d range %d-%d step %d, result %d after %zu requests, progress %d%s\n", kTarget, job.engine,
          job.start, job.end, job.step, s.OperationResult, driver.Requests(), s.ProgressCount,
          s.FlashInterrupted ? ", stopped" : "");
    Require(driver.Requests() <= static_cast<std::size_t>(job.blocks + kRetryBudget), kTarget,
            "more requests than the range and the retry budget allow");
    Require(s.RetryBudget >= 0 && s.RetryBudget <= kRetryBudget, kTarget, "the retry budget went out of bounds");
    const bool wordEngine = !job.byteAddressed;
    Require(s.OperationResult == 0 || s.OperationResult == -1 || (!wordEngine && s.OperationResult == -2), kTarget,
            "the engine set a result it may not set");
    Require(s.FlashInterrupted == (stopAt != 0 && screen.pumps >= stopAt), kTarget,
            "a stop was missed, or reported without being asked for");
    if (s.FlashInterrupted) Require(s.OperationResult == -1, kTarget, "a stopped engine did not fail");

    for (const double value : screen.progressValues) {
        bool inRange = true;
        if (wordEngine) inRange = value >= 1 && value <= job.blocks;
        else if (job.engine == kWriteBytes) inRange = value >= 0 && value <= job.end - job.start;
        else inRange = value >= 2 * job.words - job.start && value <= 2 * job.words - 2 * job.start + job.end;
        Require(inRange, kTarget, "the progress went past the range");
    }
    if (wordEngine) Require(s.ProgressCount >= 0 && s.ProgressCount <= job.blocks, kTarget, "more blocks counted than the range holds");

    if (s.OperationResult != 0) return 0;
    const std::int64_t lastByte = job.ImageIndexOf(job.start + job.step * (job.blocks - 1)) + job.blockBytes;
    Require(lastByte <= static_cast<std::int64_t>(image.size()), kTarget, "a range that leaves the image succeeded");
    if (wordEngine) Require(s.ProgressCount == job.blocks, kTarget, "a successful run did not count every block");
    if (job.engine == kWriteWords || job.engine == kWriteBytes) {
        for (std::int32_t k = 0; k < job.blocks; ++k) {
            const std::int64_t address = job.start + static_cast<std::int64_t>(k) * job.step;
            const auto to = job.MemoryIndexOf(address);
            const auto from = job.ImageIndexOf(address);
            Require(std::equal(image.begin() + from, image.begin() + from + job.blockBytes, driver.Memory().begin() + to),
                    kTarget, "a successful write left a block of the range unwritten");
        }
    } else {
        Require(driver.ReadAddresses().size() == static_cast<std::size_t>(job.blocks), kTarget,
                "a successful verify skipped a block");
    }
    return 0;
}
