/*
 * GrabScreen copies a screen rectangle into a 32-bit DIB section and repacks it as RGB rows;
 * WritePng then stores that image as a PNG file. The file is the PNG signature followed by three
 * chunks: IHDR, a single zlib-compressed IDAT and IEND. Each chunk is built by the png helpers
 * with a length prefix and a CRC. WholeScreen gives the rectangle of the whole primary display.
 */
#pragma once
// Pictures of the screen for the Windows screenshot tour: the whole desktop as the
// display shows it (under Wine, the X screen with the window manager's frames),
// written as PNG files through zlib.

#include <windows.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vt::test {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

inline RgbImage GrabScreen(RECT area) {
    RgbImage image{area.right - area.left, area.bottom - area.top, {}};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // A negative height makes the DIB top-down, so row 0 is the top row as RgbImage expects; at 32
    // bits a pixel, rows need no padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), image.width, -image.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ before = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, image.width, image.height, screen, area.left, area.top, SRCCOPY);
    // GDI may batch drawing, so the BitBlt is flushed before the bits are read.
    GdiFlush();
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
    for (int i = 0; i < image.width * image.height; ++i) {
        // DIB pixels are stored blue, green, red, unused; they are reordered to RGB and the fourth
        // byte dropped.
        image.rgb.insert(image.rgb.end(), {bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]});
    }
    // The original bitmap is selected back first, so the DIB is no longer in the DC when it is
    // deleted.
    SelectObject(memory, before);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

inline RECT WholeScreen() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

namespace png {

inline std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string Chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    // PNG's CRC covers the type and the data, not the length.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return BigEndian(static_cast<std::uint32_t>(data.size())) + body + BigEndian(static_cast<std::uint32_t>(crc));
}

inline std::string Compressed(const std::string& raw) {
    // compressBound gives the worst-case size; compress2 replaces size with the actual length,
    // which resize then keeps.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

}  // namespace png

inline bool WritePng(const std::string& path, const RgbImage& image) {
    std::string raw;
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        // Every PNG row starts with a filter byte; for example, a 2x1 image gives 1 + 6 = 7 raw
        // bytes.
        raw += '\0';  // no filter
        raw.append(reinterpret_cast<const char*>(image.rgb.data()) + y * row, row);
    }
    const std::string header = png::BigEndian(image.width) + png::BigEndian(image.height) + std::string("\x08\x02\0\0\0", 5);
    std::ofstream out(path, std::ios::binary);
    out << std::string("\x89PNG\r\n\x1a\n", 8) << png::Chunk("IHDR", header) << png::Chunk("IDAT", png::Compressed(raw))
        << png::Chunk("IEND", "");
    // A failed open or write leaves the stream failed, so false is returned.
    return static_cast<bool>(out);
}

}  // namespace vt::test
