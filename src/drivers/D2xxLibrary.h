#pragma once
// The vendor's D2XX library, loaded at run time: the thirteen functions the driver
// interface needs are resolved, and the three device-information calls when the
// library has them; no other symbol. The prototypes follow the
// vendor's published documentation, written with fixed-width types: FT_STATUS, DWORD
// and ULONG are 32-bit unsigned, FT_HANDLE is a pointer, UCHAR and USHORT are 8 and 16
// bits; the calls are __stdcall on 32-bit Windows.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#if defined(_WIN32) && !defined(_WIN64)
#define VT_D2XX_CALL __stdcall
#else
#define VT_D2XX_CALL
#endif

namespace vt {

struct D2xxFunctions {
    using Status = std::uint32_t;
    using Handle = void*;

    Status(VT_D2XX_CALL* openEx)(void* arg, std::uint32_t flags, Handle* handle) = nullptr;
    Status(VT_D2XX_CALL* setBitMode)(Handle h, std::uint8_t mask, std::uint8_t mode) = nullptr;
    Status(VT_D2XX_CALL* setBaudRate)(Handle h, std::uint32_t baud) = nullptr;
    Status(VT_D2XX_CALL* setFlowControl)(Handle h, std::uint16_t flow, std::uint8_t xon, std::uint8_t xoff) = nullptr;
    Status(VT_D2XX_CALL* setLatencyTimer)(Handle h, std::uint8_t ms) = nullptr;
    Status(VT_D2XX_CALL* setUsbParameters)(Handle h, std::uint32_t inSize, std::uint32_t outSize) = nullptr;
    Status(VT_D2XX_CALL* setDataCharacteristics)(Handle h, std::uint8_t wordLength, std::uint8_t stopBits,
                                                 std::uint8_t parity) = nullptr;
    Status(VT_D2XX_CALL* setChars)(Handle h, std::uint8_t eventChar, std::uint8_t eventEnabled,
                                   std::uint8_t errorChar, std::uint8_t errorEnabled) = nullptr;
    Status(VT_D2XX_CALL* setTimeouts)(Handle h, std::uint32_t readMs, std::uint32_t writeMs) = nullptr;
    Status(VT_D2XX_CALL* write)(Handle h, void* buffer, std::uint32_t count, std::uint32_t* written) = nullptr;
    Status(VT_D2XX_CALL* read)(Handle h, void* buffer, std::uint32_t count, std::uint32_t* returned) = nullptr;
    Status(VT_D2XX_CALL* purge)(Handle h, std::uint32_t mask) = nullptr;
    Status(VT_D2XX_CALL* close)(Handle h) = nullptr;

    // The device-information calls, optional: older or trimmed libraries lack them,
    // and then these stay null. Serial buffers hold 16 bytes, descriptions 64.
    Status(VT_D2XX_CALL* createDeviceInfoList)(std::uint32_t* count) = nullptr;
    Status(VT_D2XX_CALL* getDeviceInfoDetail)(std::uint32_t index, std::uint32_t* flags, std::uint32_t* type,
                                              std::uint32_t* id, std::uint32_t* locationId, void* serial,
                                              void* description, Handle* handle) = nullptr;
    Status(VT_D2XX_CALL* getDeviceInfo)(Handle h, std::uint32_t* type, std::uint32_t* id, char* serial,
                                        char* description, void* reserved) = nullptr;

    bool HasDeviceList() const { return createDeviceInfoList != nullptr && getDeviceInfoDetail != nullptr; }
};

constexpr std::size_t kD2xxSerialBytes = 16;
constexpr std::size_t kD2xxDescriptionBytes = 64;
// FT_GetDeviceInfoDetail's flags: the device is open in some process.
constexpr std::uint32_t kD2xxFlagOpened = 1;

// The thirteen names, in the order they are resolved.
constexpr std::array<std::string_view, 13> kD2xxFunctionNames{
    "FT_OpenEx",        "FT_SetBitMode",       "FT_SetBaudRate",  "FT_SetFlowControl",
    "FT_SetLatencyTimer", "FT_SetUSBParameters", "FT_SetDataCharacteristics",
    "FT_SetChars",      "FT_SetTimeouts",      "FT_Write",        "FT_Read",
    "FT_Purge",         "FT_Close"};

// Resolved when present; a library without them still loads.
constexpr std::array<std::string_view, 3> kD2xxOptionalFunctionNames{
    "FT_CreateDeviceInfoList", "FT_GetDeviceInfoDetail", "FT_GetDeviceInfo"};

// Where the library is looked for when none is named.
constexpr std::string_view kD2xxPathVariable = "VANTORELLE_D2XX_LIBRARY";

class D2xxLibrary {
public:
    // VANTORELLE_D2XX_LIBRARY when it is set and not empty, else the platform's file
    // name (ftd2xx.dll, libftd2xx.dylib, libftd2xx.so), found on the loader's path.
    static std::string DefaultPath();
    // nullptr and a one-line `error` when the file does not load or lacks a function.
    static std::unique_ptr<D2xxLibrary> Load(const std::string& path, std::string& error);
    // Resolves each of the thirteen names once through `resolve`; false and the first
    // missing name in `error` when one is absent. The optional names are resolved too.
    static bool Bind(const std::function<void*(const char* name)>& resolve, D2xxFunctions& out,
                     std::string& error);

    ~D2xxLibrary();
    D2xxLibrary(const D2xxLibrary&) = delete;
    D2xxLibrary& operator=(const D2xxLibrary&) = delete;

    const D2xxFunctions& Functions() const { return functions_; }
    const std::string& Path() const { return path_; }

private:
    D2xxLibrary(void* module, std::string path, const D2xxFunctions& functions)
        : module_(module), path_(std::move(path)), functions_(functions) {}

    void* module_;
    std::string path_;
    D2xxFunctions functions_;
};

}  // namespace vt
