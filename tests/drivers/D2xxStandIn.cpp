// A stand-in for the vendor's D2XX library, built only for the tests: it exports the
// thirteen functions the D2XX backend needs and the three device-information calls
// (nothing else) and answers them from the emulator. Point VANTORELLE_D2XX_LIBRARY at it to run the updater on it.
//
// The emulated set-up comes from VANTORELLE_STANDIN_SETUP (the emulator's text form;
// unset or empty: the default set-up). It is read afresh by every FT_OpenEx made while
// no adapter is open, so each run of the link starts from a new device.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <vector>
#include <cstring>
#include <string>

#include "emulator/EmulatorDriver.h"

#if defined(_WIN32)
#define VT_STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define VT_STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Status = std::uint32_t;

std::unique_ptr<vt::emu::EmulatorDriver> emulator;
int openHandles = 0;
#ifndef VT_STANDIN_WITHOUT_INFO
std::vector<vt::AdapterListing> deviceList;  // as FT_CreateDeviceInfoList last saw it

// Copies `text` into a buffer of the vendor's fixed size, always terminated.
void CopyText(const std::string& text, char* out, std::size_t size) {
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}
#endif

void StartFreshSetUp() {
    const char* text = std::getenv("VANTORELLE_STANDIN_SETUP");
    std::string error;
    emulator = vt::emu::CreateEmulator(text != nullptr ? text : "", vt::EmulatorSpeed::Instant, error);
    if (!emulator) std::fprintf(stderr, "D2XX stand-in: %s\n", error.c_str());
}

}  // namespace

VT_STANDIN_EXPORT Status FT_OpenEx(void* arg, std::uint32_t flags, void** handle) {
    if (openHandles == 0) StartFreshSetUp();
    if (!emulator) return vt::FT_OTHER_ERROR;
    const Status status = emulator->FT_OpenEx(static_cast<const char*>(arg), flags, handle);
    if (status == vt::FT_OK) ++openHandles;
    return status;
}

VT_STANDIN_EXPORT Status FT_Close(void* h) {
    if (!emulator) return vt::FT_INVALID_HANDLE;
    const Status status = emulator->FT_Close(h);
    if (status == vt::FT_OK && openHandles > 0) --openHandles;
    return status;
}

// The other eleven pass straight through; without a set-up no handle can exist.
#define VT_FORWARD(call, ...) return emulator ? emulator->call(__VA_ARGS__) : vt::FT_INVALID_HANDLE

VT_STANDIN_EXPORT Status FT_SetBitMode(void* h, std::uint8_t mask, std::uint8_t mode) {
    VT_FORWARD(FT_SetBitMode, h, mask, mode);
}
VT_STANDIN_EXPORT Status FT_SetBaudRate(void* h, std::uint32_t baud) { VT_FORWARD(FT_SetBaudRate, h, baud); }
VT_STANDIN_EXPORT Status FT_SetFlowControl(void* h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) {
    VT_FORWARD(FT_SetFlowControl, h, flow, xon, xoff);
}
VT_STANDIN_EXPORT Status FT_SetLatencyTimer(void* h, std::uint8_t ms) { VT_FORWARD(FT_SetLatencyTimer, h, ms); }
VT_STANDIN_EXPORT Status FT_SetUSBParameters(void* h, std::uint32_t in, std::uint32_t out) {
    VT_FORWARD(FT_SetUSBParameters, h, in, out);
}
VT_STANDIN_EXPORT Status FT_SetDataCharacteristics(void* h, std::uint8_t bits, std::uint8_t stop, std::uint8_t parity) {
    VT_FORWARD(FT_SetDataCharacteristics, h, bits, stop, parity);
}
VT_STANDIN_EXPORT Status FT_SetChars(void* h, std::uint8_t ev, std::uint8_t evOn, std::uint8_t err, std::uint8_t errOn) {
    VT_FORWARD(FT_SetChars, h, ev, evOn, err, errOn);
}
VT_STANDIN_EXPORT Status FT_SetTimeouts(void* h, std::uint32_t readMs, std::uint32_t writeMs) {
    VT_FORWARD(FT_SetTimeouts, h, readMs, writeMs);
}
VT_STANDIN_EXPORT Status FT_Write(void* h, void* buffer, std::uint32_t count, std::uint32_t* written) {
    VT_FORWARD(FT_Write, h, static_cast<const std::uint8_t*>(buffer), count, written);
}
VT_STANDIN_EXPORT Status FT_Read(void* h, void* buffer, std::uint32_t count, std::uint32_t* returned) {
    VT_FORWARD(FT_Read, h, static_cast<std::uint8_t*>(buffer), count, returned);
}
#ifndef VT_STANDIN_WITHOUT_PURGE
VT_STANDIN_EXPORT Status FT_Purge(void* h, std::uint32_t mask) { VT_FORWARD(FT_Purge, h, mask); }
#endif

#ifndef VT_STANDIN_WITHOUT_INFO
VT_STANDIN_EXPORT Status FT_CreateDeviceInfoList(std::uint32_t* count) {
    if (openHandles == 0) StartFreshSetUp();
    if (!emulator) return vt::FT_OTHER_ERROR;
    deviceList = emulator->ListAdapters();
    *count = static_cast<std::uint32_t>(deviceList.size());
    return vt::FT_OK;
}

VT_STANDIN_EXPORT Status FT_GetDeviceInfoDetail(std::uint32_t index, std::uint32_t* flags, std::uint32_t* type,
                                                std::uint32_t* id, std::uint32_t* location, void* serial,
                                                void* description, void** handle) {
    if (index >= deviceList.size()) return vt::FT_DEVICE_NOT_FOUND;
    const auto& entry = deviceList[index];
    *flags = entry.access == vt::AdapterAccess::InUse ? 1 : 0;  // the library knows "open", not why
    *type = 5;  // an FT232R
    *id = 0x04036001;
    *location = index + 1;
    CopyText(entry.serial, static_cast<char*>(serial), 16);
    CopyText(entry.description, static_cast<char*>(description), 64);
    *handle = nullptr;
    return vt::FT_OK;
}

VT_STANDIN_EXPORT Status FT_GetDeviceInfo(void* h, std::uint32_t* type, std::uint32_t* id, char* serial,
                                          char* description, void* /*reserved*/) {
    if (!emulator) return vt::FT_INVALID_HANDLE;
    std::string descriptionText, serialText;
    const Status status = emulator->FT_GetDeviceInfo(h, descriptionText, serialText);
    if (status != vt::FT_OK) return status;
    *type = 5;
    *id = 0x04036001;
    CopyText(serialText, serial, 16);
    CopyText(descriptionText, description, 64);
    return vt::FT_OK;
}
#endif
