// Lists the USB devices the guest's libusb can see, one line each:
//   VVVV:PPPP bus B address A "product string"
// Exits 1 when the expected vendor:product (default 0403:6001) is missing or its
// product string differs from the one given with --product.

#include <libusb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    unsigned wantVendor = 0x0403, wantProduct = 0x6001;
    std::string wantName;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--product") == 0 && i + 1 < argc) wantName = argv[++i];
    }
    libusb_context* ctx = nullptr;
    if (int r = libusb_init(&ctx); r != 0) {
        std::fprintf(stderr, "libusb_init: %s\n", libusb_error_name(r));
        return 2;
    }
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    bool found = false;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
        char name[256] = "";
        libusb_device_handle* h = nullptr;
        int openStatus = libusb_open(list[i], &h);
        if (openStatus == 0 && d.iProduct != 0) {
            libusb_get_string_descriptor_ascii(h, d.iProduct, reinterpret_cast<unsigned char*>(name), sizeof name);
        }
        if (h != nullptr) libusb_close(h);
        std::printf("%04x:%04x bus %u address %u \"%s\"%s\n", d.idVendor, d.idProduct,
                    libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]), name,
                    openStatus == 0 ? "" : " (cannot open)");
        if (d.idVendor == wantVendor && d.idProduct == wantProduct && (wantName.empty() || wantName == name)) found = true;
    }
    libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    if (!found) {
        std::fprintf(stderr, "no %04x:%04x device%s%s\n", wantVendor, wantProduct,
                     wantName.empty() ? "" : " named ", wantName.c_str());
        return 1;
    }
    return 0;
}
