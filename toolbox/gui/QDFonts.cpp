// Finds the system font once, through fontconfig, and keeps the FreeType
// faces and the rendered glyphs for the life of the process.
#include "toolbox/gui/QDFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>

#include "toolbox/core/MacRoman.h"

namespace {

constexpr const char* kFacePatterns[2] = {"sans-serif", "sans-serif:bold"};

class FontCache {
 public:
  FontCache() {
    if (FT_Init_FreeType(&library_) != 0) {
      // With no library both faces stay null, and Get and Metrics fall back to sizes computed from
      // the pixel size.
      library_ = nullptr;
      return;
    }
    FcConfig* config = FcInitLoadConfigAndFonts();
    for (int weight = 0; weight < 2; ++weight) faces_[weight] = OpenFace(config, kFacePatterns[weight]);
    if (config) FcConfigDestroy(config);
    // A missing bold face borrows the regular one.
    if (!faces_[1]) {
      // Both entries now hold the same face, and the flag keeps the destructor from releasing it
      // twice.
      borrowedBold_ = true;
      faces_[1] = faces_[0];
    }
  }

  ~FontCache() {
    // Faces go before the library, because FT_Done_FreeType destroys any face still open and would
    // leave these pointers dangling.
    if (faces_[1] && !borrowedBold_) FT_Done_Face(faces_[1]);
    if (faces_[0]) FT_Done_Face(faces_[0]);
    if (library_) FT_Done_FreeType(library_);
  }

  bool HaveFont() const { return faces_[0] != nullptr; }

  const tb::Glyph* Get(uint8_t c, int size, bool bold) {
    // The character fills bits 0 to 7, the weight is bit 8 and the size starts at bit 9. Bold 'A'
    // (65) at size 12 gives 6144 + 256 + 65 = 6465.
    int key = (size << 9) | (bold ? 256 : 0) | c;
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return &found->second;
    // This is the empty glyph used when loading fails, 7 pixels wide at size 12. It is cached like
    // any other, so a failed character is not tried again.
    tb::Glyph g{0, 0, 0, 0, size * 7 / 12, {}};
    FT_Face face = Sized(bold, size);
    if (face && FT_Load_Char(face, TBMacRomanToUnicode(c), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = int(bm.width);
      g.rows = int(bm.rows);
      // Advances are in 64ths of a pixel, and adding 32 rounds to the nearest: 480 (7.5 pixels)
      // becomes 512 >> 6 = 8.
      g.advance = int((slot->advance.x + 32) >> 6);
      g.coverage.resize(size_t(g.width) * g.rows);
      // FreeType's rows are pitch bytes apart, which may be more than the width, so they are
      // copied into rows without padding.
      for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) g.coverage[size_t(y) * g.width + x] = bm.buffer[y * bm.pitch + x];
    }
    // Map nodes do not move when others are added, so pointers handed out earlier stay valid.
    return &glyphs_.emplace(key, std::move(g)).first->second;
  }

  FontInfo Metrics(int size, bool bold) {
    FT_Face face = Sized(bold, size);
    if (!face) return FontInfo{int16_t(size * 3 / 4), int16_t(size / 4), int16_t(size), int16_t(size / 6)};
    const FT_Size_Metrics& m = face->size->metrics;
    // Both are rounded up so that no glyph row is cut off. FreeType's descender is negative below
    // the baseline: -160 becomes 160 + 63 = 223, and 223 >> 6 = 3 pixels.
    int ascent = int((m.ascender + 63) >> 6), descent = int((-m.descender + 63) >> 6);
    int height = int((m.height + 63) >> 6);
    return FontInfo{int16_t(ascent), int16_t(descent), int16_t((m.max_advance + 63) >> 6),
                    int16_t(height > ascent + descent ? height - ascent - descent : 0)};
  }

 private:
  FT_Face OpenFace(FcConfig* config, const char* name) {
    if (!library_ || !config) return nullptr;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (!pattern) return nullptr;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FT_Face face = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      // The file name belongs to the match, so the face must be opened before the match is
      // destroyed. The index picks a face within a font collection and stays 0 if the pattern has
      // none.
      if (FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &face) != 0) face = nullptr;
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return face;
  }

  FT_Face Sized(bool bold, int size) {
    FT_Face face = faces_[bold ? 1 : 0];
    if (!face) return nullptr;
    // A face holds one size at a time, so it is changed only when a different one is asked for.
    // Metrics and FT_Load_Char both depend on this having been done.
    if (face->size && face->size->metrics.y_ppem == size) return face;
    return FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) == 0 ? face : nullptr;
  }

  FT_Library library_ = nullptr;
  FT_Face faces_[2] = {nullptr, nullptr};
  bool borrowedBold_ = false;
  std::map<int, tb::Glyph> glyphs_;
};

FontCache& Cache() {
  // The cache is built at the first call, so fontconfig is not touched until some text or metric
  // is needed.
  static FontCache cache;
  return cache;
}

}  // namespace

namespace tb {

const Glyph* GlyphFor(uint8_t macRomanChar, int pixelSize, bool bold) {
  return Cache().Get(macRomanChar, pixelSize, bold);
}

FontInfo MetricsFor(int pixelSize, bool bold) { return Cache().Metrics(pixelSize, bold); }

bool HaveSystemFont() { return Cache().HaveFont(); }

}  // namespace tb
