// Image files made in the tests: PNG through cairo, JPEG through SDL2_image, a literal GIF.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_images {

// The PNG file of a cairo surface, which it destroys.
inline std::string pngOfSurface(cairo_surface_t* s) {
    std::string out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

// A w x h PNG filled with one colour (0xAARRGGBB, not premultiplied).
inline std::string png(int w, int h, uint32_t argb = 0xff3366cc) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, (argb >> 16 & 0xff) / 255.0, (argb >> 8 & 0xff) / 255.0, (argb & 0xff) / 255.0,
                          (argb >> 24) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return pngOfSurface(s);
}

inline std::string jpeg(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 40, 40));
    // The process id keeps test processes that run side by side off each other's file. Calls
    // within one process share the name, so they must not overlap.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("brackwen-jpeg-" + std::to_string(::getpid()) + ".jpg");
    IMG_SaveJPG(s, file.c_str(), 90);
    SDL_FreeSurface(s);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(file);
    return bytes.str();
}

// A w x h PNG of the pixels given row by row (0xffRRGGBB: opaque).
inline std::string pngOf(int w, int h, const std::vector<uint32_t>& pixels) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = pixels[static_cast<size_t>(y) * w + x];
    cairo_surface_mark_dirty(s);
    return pngOfSurface(s);
}

// A GIF89a of a screenW x screenH screen without colour table, holding frames of the sizes
// given, each with a 2-colour table of its own and one pixel of data. One 16000 x 16000 frame on
// a 1 x 1 screen takes 35 bytes.
inline std::string gifWithFrames(int screenW, int screenH, const std::vector<std::pair<int, int>>& frames) {
    std::string g = "GIF89a";
    auto le16 = [&](int v) {
        g += static_cast<char>(v & 0xff);
        g += static_cast<char>(v >> 8 & 0xff);
    };
    le16(screenW);
    le16(screenH);
    g += std::string(3, '\0');  // no global colour table, background 0, square pixels
    for (const auto& [w, h] : frames) {
        g += '\x2c';
        le16(0);
        le16(0);
        le16(w);
        le16(h);
        g += '\x80';  // a local table of two colours
        g += std::string("\0\0\0\xff\xff\xff", 6);
        g += std::string("\x02\x02\x4c\x01\x00", 5);  // LZW: clear, pixel 1, end
    }
    g += '\x3b';
    return g;
}

// A 1 x 1 GIF, its one pixel transparent.
inline std::string gif() {
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                          0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00,
                                          0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                          0x44, 0x01, 0x00, 0x3b};
    // The length is passed because the data holds zero bytes, which would end a C string early.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace test_images
