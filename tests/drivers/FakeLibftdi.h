#pragma once
// A double of the libftdi seam: a bus of bridges that behave as libftdi 1.5 reports
// them, on a clock that only moves when a transfer waits.

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drivers/LibftdiApi.h"

namespace vt::test {

// What one ftdi_read_data call brings.
struct ReadStep {
    enum Kind { Data, StatusOnly, Error } kind = Data;
    std::vector<std::uint8_t> bytes;  // Data: bytes that arrived (more than asked stay queued)
    int error = 0;                    // Error: the code returned
};

inline ReadStep Arrive(std::vector<std::uint8_t> b) { return {ReadStep::Data, std::move(b), 0}; }
inline ReadStep StatusOnly() { return {ReadStep::StatusOnly, {}, 0}; }
inline ReadStep Failure(int code) { return {ReadStep::Error, {}, code}; }

struct ReadCall {
    int asked;
    int usbTimeoutMs;
    int atMs;  // fake clock when the read started
};

// One bridge on the bus, and what it has been told.
struct FakeChip {
    std::string product;
    std::string serial;
    int productId = 0x6001;
    int stringsResult = 0;          // -4: libusb cannot open it
    bool productFromSystem = false;  // with -4: the system still reports its strings
    bool permissionDenied = false;
    bool claimed = false;  // another program holds one of its interfaces
    int openResult = 0;
    // libftdi result codes to return instead of 0, by call name ("SetBaudrate", ...).
    std::map<std::string, int> fail;
    std::deque<ReadStep> reads;  // when empty, a read waits out its USB time-out

    // State of the chip as the driver left it.
    int baud = 0;  // the rate the chip's divisor was computed for
    bool bitbang = false;
    std::vector<int> bitMasks;  // every pin step, in order
    int bitMode = -1;
    int flow = -1;
    int latency = -1;
    int readChunk = 4096;
    int writeChunk = 4096;
    int bits = -1, stopBits = -1, parity = -1;
    std::vector<std::string> flushes;
    std::vector<ReadCall> readCalls;
    std::vector<int> writeTimeouts;  // usb write time-out in force at each write
    std::vector<std::uint8_t> written;
    std::vector<std::uint8_t> queued;  // bytes delivered beyond what a read asked for
    int openedByContext = -1;
    std::vector<int> stringsReadByContext;
    int opens = 0;
    bool open = false;
};

class FakeBus {
public:
    std::deque<FakeChip> chips;  // a deque: the driver holds pointers to them
    int nowMs = 0;
    int contextsCreated = 0;

    FakeChip& Add(std::string product, int productId = 0x6001) {
        chips.push_back({});
        chips.back().product = std::move(product);
        chips.back().productId = productId;
        return chips.back();
    }
};

class FakeContext final : public FtdiContext {
public:
    FakeContext(FakeBus& bus, int id) : bus_(bus), id_(id) {}
    ~FakeContext() override { Close(); }

    int FindAll(int vendor, int product, std::vector<UsbDeviceToken>& found) override {
        if (vendor != 0x0403) return 0;
        int count = 0;
        for (auto& chip : bus_.chips) {
            if (chip.productId != product) continue;
            found.push_back(&chip);
            ++count;
        }
        return count;
    }
    int GetStrings(UsbDeviceToken device, UsbDeviceStrings& out) override {
        FakeChip& chip = Chip(device);
        chip.stringsReadByContext.push_back(id_);
        if (chip.stringsResult == 0 || chip.productFromSystem) {
            out.product = chip.product;
            out.serial = chip.serial;
            out.permissionDenied = chip.permissionDenied;
        }
        out.claimed = chip.claimed;
        return chip.stringsResult;
    }
    int OpenDevice(UsbDeviceToken device) override {
        FakeChip& chip = Chip(device);
        ++chip.opens;
        if (chip.openResult != 0) return chip.openResult;
        chip.open = true;
        chip.openedByContext = id_;
        chip_ = &chip;
        return 0;
    }
    int Close() override {
        if (chip_ != nullptr) chip_->open = false;
        chip_ = nullptr;
        return 0;
    }
    int SetBitmode(std::uint8_t mask, std::uint8_t mode) override {
        if (int r = Fails("SetBitmode")) return r;
        chip_->bitMasks.push_back(mask);
        chip_->bitMode = mode;
        bitbangEnabled_ = mode != 0;
        return 0;
    }
    bool BitbangEnabled() const override { return bitbangEnabled_; }
    void SetBitbangEnabled(bool enabled) override { bitbangEnabled_ = enabled; }
    int SetBaudrate(int baud) override {
        if (int r = Fails("SetBaudrate")) return r;
        chip_->baud = bitbangEnabled_ ? baud * 4 : baud;  // as libftdi 1.5 does
        return 0;
    }
    int SetFlowControl(int flow) override { return Set("SetFlowControl", chip_->flow, flow); }
    int SetFlowControlXonXoff(std::uint8_t, std::uint8_t) override {
        return Set("SetFlowControl", chip_->flow, 0x0400);
    }
    int SetLatencyTimer(std::uint8_t ms) override {
        if (ms < 1) return -1;
        return Set("SetLatencyTimer", chip_->latency, ms);
    }
    int SetReadChunkSize(unsigned size) override { return Set("SetReadChunkSize", chip_->readChunk, size); }
    int SetWriteChunkSize(unsigned size) override { return Set("SetWriteChunkSize", chip_->writeChunk, size); }
    int SetLineProperty(int bits, int stopBits, int parity) override {
        if (int r = Fails("SetLineProperty")) return r;
        chip_->bits = bits;
        chip_->stopBits = stopBits;
        chip_->parity = parity;
        return 0;
    }
    int SetEventChar(std::uint8_t, bool) override { return Fails("SetEventChar"); }
    int SetErrorChar(std::uint8_t, bool) override { return Fails("SetErrorChar"); }
    void SetUsbReadTimeout(int ms) override { usbReadTimeout_ = ms; }
    void SetUsbWriteTimeout(int ms) override { usbWriteTimeout_ = ms; }

    // As libftdi 1.5 reads: served from its buffer when that holds enough; otherwise
    // the buffered bytes are copied and bulk transfers follow until the request is
    // met. A transfer that fails returns its error, and the bytes already copied are
    // lost with it; a transfer with only the status bytes ends the call.
    int ReadData(std::uint8_t* buffer, int size) override {
        chip_->readCalls.push_back({size, usbReadTimeout_, bus_.nowMs});
        auto& q = chip_->queued;
        if (size <= static_cast<int>(q.size())) return Deliver(buffer, size);
        int offset = Deliver(buffer, size);
        while (offset < size) {
            if (chip_->reads.empty()) {
                bus_.nowMs += usbReadTimeout_;
                return kUsbErrorTimeout;
            }
            ReadStep step = std::move(chip_->reads.front());
            chip_->reads.pop_front();
            switch (step.kind) {
                case ReadStep::Data:
                    bus_.nowMs += 1;
                    q = std::move(step.bytes);
                    offset += Deliver(buffer + offset, size - offset);
                    break;
                case ReadStep::StatusOnly: bus_.nowMs += 2; return offset;
                case ReadStep::Error: return step.error;
            }
        }
        return offset;
    }
    unsigned BufferedBytes() const override { return static_cast<unsigned>(chip_->queued.size()); }
    int WriteData(const std::uint8_t* buffer, int size) override {
        chip_->writeTimeouts.push_back(usbWriteTimeout_);
        if (int r = Fails("WriteData")) return r;
        chip_->written.insert(chip_->written.end(), buffer, buffer + size);
        return size;
    }
    int FlushReceive() override { return Flush("receive"); }
    int FlushTransmit() override { return Flush("transmit"); }
    int FlushBoth() override { return Flush("both"); }
    std::string ErrorString() const override { return "fake libftdi error"; }

private:
    static FakeChip& Chip(UsbDeviceToken token) { return *static_cast<FakeChip*>(const_cast<void*>(token)); }
    int Fails(const std::string& call) const {
        const auto it = chip_->fail.find(call);
        return it == chip_->fail.end() ? 0 : it->second;
    }
    template <typename T, typename V>
    int Set(const std::string& call, T& field, V value) {
        if (int r = Fails(call)) return r;
        field = static_cast<T>(value);
        return 0;
    }
    int Flush(const std::string& which) {
        if (int r = Fails("Flush")) return r;
        chip_->flushes.push_back(which);
        return 0;
    }
    int Deliver(std::uint8_t* buffer, int size) {
        auto& q = chip_->queued;
        const int n = std::min<int>(size, static_cast<int>(q.size()));
        std::copy(q.begin(), q.begin() + n, buffer);
        q.erase(q.begin(), q.begin() + n);
        return n;
    }

    FakeBus& bus_;
    int id_;
    FakeChip* chip_ = nullptr;
    bool bitbangEnabled_ = false;
    int usbReadTimeout_ = 5000;
    int usbWriteTimeout_ = 5000;
};

class FakeLibftdi final : public LibftdiApi {
public:
    explicit FakeLibftdi(FakeBus& bus) : bus_(bus) {}
    std::unique_ptr<FtdiContext> NewContext() override {
        return std::make_unique<FakeContext>(bus_, ++bus_.contextsCreated);
    }
    std::chrono::steady_clock::time_point Now() const override {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(bus_.nowMs));
    }

private:
    FakeBus& bus_;
};

}  // namespace vt::test
