// Text fields put together from glyph rasters: cairo paints each glyph of a font, size, colour
// and scale once; a text is then laid out as cairo lays it out (whole-pixel glyph origins on an
// image surface) and composed from those rasters, so a changing text (a clock) costs no
// rasterisation once its glyphs are known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display.h"

typedef struct _cairo_scaled_font cairo_scaled_font_t;

namespace plat {

class TextRaster {
public:
    TextRaster() = default;
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    // Composes t's box at scales (sx, sy) into out (w x h premultiplied words, cleared);
    // returns how many glyphs had to be rasterised for it.
    long compose(const TextField& t, double sx, double sy, uint32_t* out, int w, int h);
    // Rasterises the printable ASCII glyphs of t's font at that scale; returns how many were new.
    long prepare(const TextField& t, double sx, double sy);
    size_t bytes() const { return bytes_; }
    void clear();

private:
    struct Glyph {
        std::vector<uint32_t> px;  // premultiplied, in the text's colour
        int x = 0, y = 0, w = 0, h = 0;  // top left relative to the glyph's origin
    };
    struct Font {
        cairo_scaled_font_t* scaled = nullptr;
        double sx = 1, sy = 1;
        uint32_t color = 0;
        std::unordered_map<unsigned long, Glyph> glyphs;
    };
    Font& font(const TextFormat& f, double sx, double sy);
    const Glyph& glyph(Font& font, unsigned long index, long* rasterised);

    std::unordered_map<std::string, Font> fonts_;
    size_t bytes_ = 0;
};

}  // namespace plat
