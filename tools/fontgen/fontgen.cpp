// Renders the printable ASCII characters of a TrueType font into the glyph-grid image that the
// graphics library's datafile tool grabs as a monochrome font.
//
//     fontgen <font.ttf> <line height in pixels> <out.bmp>
//
// The image is 8-bit paletted: colour 0 is the transparent part of a character, colour 1 its ink
// and colour 255 the border around every character cell. All cells share the line height;
// each is as wide as the character's advance (widened where ink overhangs on the right).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

constexpr int first_char = 32; // space
constexpr int last_char = 126; // tilde
constexpr int chars_per_row = 16;
constexpr std::uint8_t paper = 0, ink = 1, border = 255;

struct glyph_cell {
    int width;
    std::vector<std::uint8_t> pixels; // width x line height, paper or ink
};

struct image8 {
    int width, height;
    std::vector<std::uint8_t> pixels; // row-major, top row first
};

// Pixel rows above the baseline and below it for the face at its current size.
void line_metrics(FT_Face face, int *ascent, int *descent) {
    *ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    *descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
}

// The largest pixel size whose lines fit in line_height rows.
bool fit_size(FT_Face face, int line_height, int *baseline) {
    for (int size = line_height; size > 0; --size) {
        if (FT_Set_Pixel_Sizes(face, 0, size) != 0)
            return false;
        int ascent, descent;
        line_metrics(face, &ascent, &descent);
        if (ascent + descent <= line_height) {
            *baseline = ascent;
            return true;
        }
    }
    return false;
}

bool render_glyph(FT_Face face, int code, int line_height, int baseline, glyph_cell *cell) {
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    if (bitmap.rows > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return false;
    const int left = slot->bitmap_left;
    const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    cell->width = std::max({1, advance, left + static_cast<int>(bitmap.width)});
    cell->pixels.assign(static_cast<size_t>(cell->width) * line_height, paper);
    for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
        const int y = baseline - slot->bitmap_top + row;
        if (y < 0 || y >= line_height)
            continue;
        const unsigned char *bits = bitmap.buffer + row * bitmap.pitch;
        for (int col = 0; col < static_cast<int>(bitmap.width); ++col) {
            const int x = left + col;
            if (x < 0 || x >= cell->width)
                continue;
            if (bits[col >> 3] & (0x80 >> (col & 7)))
                cell->pixels[static_cast<size_t>(y) * cell->width + x] = ink;
        }
    }
    return true;
}

// Cells in rows of chars_per_row, each cell framed by one border pixel on every side.
image8 layout_grid(const std::vector<glyph_cell> &cells, int line_height) {
    const int rows = (static_cast<int>(cells.size()) + chars_per_row - 1) / chars_per_row;
    int width = 0;
    for (size_t start = 0; start < cells.size(); start += chars_per_row) {
        int row_width = 1;
        for (size_t i = start; i < std::min(cells.size(), start + chars_per_row); ++i)
            row_width += cells[i].width + 1;
        width = std::max(width, row_width);
    }
    image8 image{width, 1 + rows * (line_height + 1), {}};
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, border);
    for (size_t i = 0; i < cells.size(); ++i) {
        const int top = 1 + static_cast<int>(i / chars_per_row) * (line_height + 1);
        int left = 1;
        for (size_t j = i - i % chars_per_row; j < i; ++j)
            left += cells[j].width + 1;
        for (int y = 0; y < line_height; ++y)
            std::copy_n(&cells[i].pixels[static_cast<size_t>(y) * cells[i].width], cells[i].width,
                        &image.pixels[static_cast<size_t>(top + y) * image.width + left]);
    }
    return image;
}

void put_u16(std::vector<std::uint8_t> &out, unsigned value) {
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}

void put_u32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    put_u16(out, value & 0xffff);
    put_u16(out, value >> 16);
}

// Uncompressed 8-bit Windows bitmap: file header, info header, 256 palette entries, then the
// rows bottom first, each padded to a multiple of four bytes.
bool write_bmp8(const char *path, const image8 &image) {
    const std::uint32_t stride = (image.width + 3u) & ~3u;
    const std::uint32_t palette_bytes = 256 * 4;
    const std::uint32_t data_offset = 14 + 40 + palette_bytes;
    const std::uint32_t data_bytes = stride * image.height;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put_u32(out, data_offset + data_bytes);
    put_u32(out, 0);
    put_u32(out, data_offset);
    put_u32(out, 40);
    put_u32(out, image.width);
    put_u32(out, image.height);
    put_u16(out, 1); // planes
    put_u16(out, 8); // bits per pixel
    put_u32(out, 0); // no compression
    put_u32(out, data_bytes);
    put_u32(out, 2835); // 72 dpi
    put_u32(out, 2835);
    put_u32(out, 256);
    put_u32(out, 0);
    for (int index = 0; index < 256; ++index) {
        std::uint8_t red = 0, green = 0, blue = 0; // paper and unused entries: black
        if (index == ink)
            red = green = blue = 255;
        else if (index == border)
            red = green = 255;
        out.insert(out.end(), {blue, green, red, 0});
    }
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t *row = &image.pixels[static_cast<size_t>(y) * image.width];
        out.insert(out.end(), row, row + image.width);
        out.insert(out.end(), stride - image.width, 0);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(out.data()),
               static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fontgen <font.ttf> <line height in pixels> <out.bmp>\n");
        return 2;
    }
    const int line_height = std::atoi(argv[2]);
    if (line_height <= 0) {
        std::fprintf(stderr, "fontgen: bad line height '%s'\n", argv[2]);
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot open font '%s'\n", argv[1]);
        return 1;
    }
    int baseline;
    if (!fit_size(face, line_height, &baseline)) {
        std::fprintf(stderr, "fontgen: no size of '%s' fits %d pixels\n", argv[1], line_height);
        return 1;
    }
    std::vector<glyph_cell> cells(last_char - first_char + 1);
    for (int code = first_char; code <= last_char; ++code) {
        if (!render_glyph(face, code, line_height, baseline, &cells[code - first_char])) {
            std::fprintf(stderr, "fontgen: cannot render character %d\n", code);
            return 1;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!write_bmp8(argv[3], layout_grid(cells, line_height))) {
        std::fprintf(stderr, "fontgen: cannot write '%s'\n", argv[3]);
        return 1;
    }
    return 0;
}
