// One TrueType face of the PDF writer, loaded from bytes in memory. Glyph
// indices and unhinted advances come from the font itself, so a text measures
// exactly as wide as it is drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace valmoro::report::pdf {

struct Glyph {
    uint32_t index = 0;   // 0 is the font's missing-glyph box
    int32_t advance = 0;  // in font units
};

class Font {
public:
    // Loads the face; on failure the error text is set and the font is unusable.
    Font(FT_Library library, std::string_view bytes, std::string& error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool ok() const { return cairoFace_ != nullptr; }
    cairo_font_face_t* cairoFace() const { return cairoFace_; }
    double unitsPerEm() const { return unitsPerEm_; }
    const Glyph& glyph(char32_t cp);

private:
    FT_Face face_ = nullptr;
    cairo_font_face_t* cairoFace_ = nullptr;
    double unitsPerEm_ = 1000;
    // Latin, Polish and the punctuation of the report sit below U+2100; the
    // rest of the repertoire goes through the map.
    std::vector<Glyph> low_;
    std::vector<bool> lowKnown_;
    std::unordered_map<char32_t, Glyph> high_;
};

// The FreeType library handle of one document. Faces keep it alive through its
// reference count, as cairo may release a face after the document is gone.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    FT_Library get() const { return lib_; }

private:
    FT_Library lib_ = nullptr;
};

}  // namespace valmoro::report::pdf
