/*
 * Draws text fields by painting glyphs with cairo into cached pixel rasters and blending those
 * into the caller's buffer. A request first finds or creates the font entry for its format and
 * scale, then has cairo turn characters into glyph indices and positions, and fetches a raster for
 * each index, painting it on first use. Preparing a font fills the same cache without drawing, so
 * later texts in that format and scale find their ASCII glyphs ready. The cache grows until it is
 * cleared, which also releases the cairo fonts.
 */
#include "platform/text_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <cairo.h>

#include "platform/compositor.h"

namespace plat {

namespace {

// Accepts \n, \r and \r\n as line ends; the \r of a pair is dropped so that it does not count
// twice. "a\r\nb" gives two lines, "a\n" gives "a" and an empty line, and an empty text gives one
// empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

}  // namespace

TextRaster::~TextRaster() { clear(); }

void TextRaster::clear() {
    // Each entry owns one reference to its cairo font. Font and Glyph references handed out
    // earlier are invalid after this.
    for (auto& [key, f] : fonts_)
        if (f.scaled) cairo_scaled_font_destroy(f.scaled);
    fonts_.clear();
    bytes_ = 0;
}

// The key joins everything that changes a glyph's pixels: bold white Sans of size 12 at scale 2 is
// "Sans|12|1|ffffff|2|2". The returned reference survives later insertions, because unordered_map
// does not move its elements.
TextRaster::Font& TextRaster::font(const TextFormat& f, double sx, double sy) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "|%.6g|%d|%06x|%.9g|%.9g", f.size, f.bold ? 1 : 0, f.color & 0xffffff, sx, sy);
    auto [it, fresh] = fonts_.try_emplace(f.font + buf);
    Font& font = it->second;
    if (fresh) {
        // The scaled font that a context on an image surface picks, with its options.
        cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surf);
        cairo_scale(cr, sx, sy);
        cairo_select_font_face(cr, f.font.c_str(), CAIRO_FONT_SLANT_NORMAL,
                               f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, f.size);
        // The context only lends its scaled font, so a reference of our own is needed to keep it
        // past cairo_destroy.
        font.scaled = cairo_scaled_font_reference(cairo_get_scaled_font(cr));
        cairo_destroy(cr);
        cairo_surface_destroy(surf);
        font.sx = sx;
        font.sy = sy;
        font.color = f.color & 0xffffff;
    }
    return font;
}

// The entry is made before measuring, so a glyph without ink is remembered too, with empty px, and
// is not measured again. Only glyphs really painted add to rasterised and bytes_.
const TextRaster::Glyph& TextRaster::glyph(Font& font, unsigned long index, long* rasterised) {
    auto [it, fresh] = font.glyphs.try_emplace(index);
    Glyph& g = it->second;
    if (!fresh) return g;
    cairo_glyph_t one{index, 0, 0};
    cairo_text_extents_t ext;
    cairo_scaled_font_glyph_extents(font.scaled, &one, 1, &ext);
    if (ext.width <= 0 || ext.height <= 0) return g;  // a space
    // Ink box in device pixels around the origin, with a pixel to spare on each side.
    g.x = static_cast<int>(std::floor(ext.x_bearing * font.sx)) - 1;
    g.y = static_cast<int>(std::floor(ext.y_bearing * font.sy)) - 1;
    // The far edge is rounded up and padded, then the left edge is taken off. With x_bearing 0.6,
    // width 5 and scale 2, x is floor(1.2) - 1 = 0 and w is ceil(11.2) + 1 - 0 = 13.
    g.w = static_cast<int>(std::ceil((ext.x_bearing + ext.width) * font.sx)) + 1 - g.x;
    g.h = static_cast<int>(std::ceil((ext.y_bearing + ext.height) * font.sy)) + 1 - g.y;
    // A glyph over 4096 pixels on a side is treated like a space: it keeps empty px and compose
    // skips it.
    if (g.w <= 0 || g.h <= 0 || g.w > 4096 || g.h > 4096) {
        g.w = g.h = 0;
        return g;
    }
    // Zeroed words are transparent. cairo paints straight into this vector, so it must not be
    // resized until the surface is destroyed.
    g.px.assign(static_cast<size_t>(g.w) * g.h, 0);
    cairo_surface_t* surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(g.px.data()),
                                                                CAIRO_FORMAT_ARGB32, g.w, g.h, g.w * 4);
    cairo_t* cr = cairo_create(surf);
    cairo_scale(cr, font.sx, font.sy);
    cairo_set_scaled_font(cr, font.scaled);
    const uint32_t c = font.color;
    cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
    // Positions are in unscaled units, so dividing by the scale puts the origin at device pixel
    // -g.x, -g.y of the raster.
    one.x = -g.x / font.sx;  // the origin on a whole pixel, as the text's own glyphs are
    one.y = -g.y / font.sy;
    cairo_show_glyphs(cr, &one, 1);
    cairo_destroy(cr);
    cairo_surface_flush(surf);
    cairo_surface_destroy(surf);
    bytes_ += g.px.size() * 4;
    ++*rasterised;
    return g;
}

long TextRaster::compose(const TextField& t, double sx, double sy, uint32_t* out, int w, int h) {
    Font& f = font(t.format, sx, sy);
    long rasterised = 0;
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(f.scaled, &fe);
    // As a context with the text's font would show it: 2 px gutters, lines from the top, each
    // aligned in the box.
    const double gutter = 2;
    double baseline = gutter + fe.ascent;
    for (const std::string& line : lines(t.text)) {
        cairo_text_extents_t te;
        cairo_scaled_font_text_extents(f.scaled, line.c_str(), &te);
        // Alignment goes by the advance width, not the ink. In a box 100 wide, a line advancing 40
        // starts at 2 on the left, 30 centred and 58 on the right.
        double x = gutter;
        if (t.format.align == "center")
            x = (t.boxWidth - te.x_advance) / 2;
        else if (t.format.align == "right")
            x = t.boxWidth - gutter - te.x_advance;
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        // cairo allocates the glyph array, which is freed below. If the conversion fails, the line
        // is left blank but the baseline still moves down.
        if (cairo_scaled_font_text_to_glyphs(f.scaled, x, baseline, line.c_str(), -1, &glyphs, &count, nullptr, nullptr,
                                             nullptr) == CAIRO_STATUS_SUCCESS) {
            for (int i = 0; i < count; ++i) {
                const Glyph& g = glyph(f, glyphs[i].index, &rasterised);
                if (g.px.empty()) continue;
                // The origin is rounded to a whole pixel before the raster's offset is added: x 31
                // at scale 1.5 is 46.5, which rounds to 47, and an offset of -1 gives 46.
                const int ox = static_cast<int>(std::lround(glyphs[i].x * sx)) + g.x;
                const int oy = static_cast<int>(std::lround(glyphs[i].y * sy)) + g.y;
                // Clips the raster to the buffer; a glyph wholly outside leaves an empty range.
                const int x0 = std::max(0, ox), x1 = std::min(w, ox + g.w);
                for (int y = std::max(0, oy); y < std::min(h, oy + g.h); ++y) {
                    uint32_t* d = out + static_cast<size_t>(y) * w;
                    const uint32_t* s = g.px.data() + static_cast<size_t>(y - oy) * g.w;
                    for (int px = x0; px < x1; ++px) {
                        const uint32_t p = s[px - ox];
                        // A zero word is fully transparent and changes nothing. Others are
                        // blended, because neighbouring glyph boxes may overlap.
                        if (p) d[px] = argb::over(d[px], p);
                    }
                }
            }
        }
        cairo_glyph_free(glyphs);
        baseline += fe.height;
    }
    return rasterised;
}

long TextRaster::prepare(const TextField& t, double sx, double sy) {
    std::string ascii;
    // These are 95 characters. They are laid out only to learn their glyph indices; the positions
    // go unused.
    for (char c = ' '; c <= '~'; ++c) ascii += c;
    Font& f = font(t.format, sx, sy);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    long rasterised = 0;
    if (cairo_scaled_font_text_to_glyphs(f.scaled, 0, 0, ascii.c_str(), -1, &glyphs, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS)
        for (int i = 0; i < count; ++i) glyph(f, glyphs[i].index, &rasterised);
    cairo_glyph_free(glyphs);
    return rasterised;
}

}  // namespace plat
