// FreeType faces from memory, handed to cairo with hinting off.
#include "report/pdf/font.hpp"

#include <cstddef>
#include <cstdlib>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_MODULE_H

namespace valmoro::report::pdf {

namespace {

constexpr char32_t lowLimit = 0x2100;

// Releases the FreeType face and the library reference when cairo drops the
// last reference to its font face (possibly after the document is gone).
struct FaceOwner {
    FT_Face face;
    FT_Library library;
};

cairo_user_data_key_t faceOwnerKey;

void releaseFace(void* data) {
    auto* owner = static_cast<FaceOwner*>(data);
    FT_Done_Face(owner->face);
    FT_Done_Library(owner->library);
    delete owner;
}

// The allocator of every FreeType library of the process. It is never freed:
// cairo may drop a face, and with it the last reference to its library, after
// the document and its FontLibrary are gone, and FreeType frees the face and
// the library through this allocator then.
void* ftAlloc(FT_Memory, long size) { return std::malloc(static_cast<std::size_t>(size)); }
void ftFree(FT_Memory, void* block) { std::free(block); }
void* ftRealloc(FT_Memory, long, long newSize, void* block) {
    return std::realloc(block, static_cast<std::size_t>(newSize));
}
FT_MemoryRec_ processAllocator{nullptr, ftAlloc, ftFree, ftRealloc};

}  // namespace

FontLibrary::FontLibrary() {
    if (FT_New_Library(&processAllocator, &lib_) != 0) {
        lib_ = nullptr;
        return;
    }
    FT_Add_Default_Modules(lib_);
    FT_Set_Default_Properties(lib_);
}

// Drops the document's reference only; the faces cairo still holds keep the
// library until they go.
FontLibrary::~FontLibrary() {
    if (lib_ != nullptr) FT_Done_Library(lib_);
}

Font::Font(FT_Library library, std::string_view bytes, std::string& error)
    : low_(lowLimit), lowKnown_(lowLimit, false) {
    if (library == nullptr) {
        error = "freetype initialisation failed";
        return;
    }
    FT_Error ft = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                     static_cast<FT_Long>(bytes.size()), 0, &face_);
    if (ft != 0 || face_ == nullptr) {
        face_ = nullptr;
        error = "font could not be loaded (freetype error " + std::to_string(ft) + ")";
        return;
    }
    if (!FT_IS_SCALABLE(face_) || face_->units_per_EM == 0) {
        FT_Done_Face(face_);
        face_ = nullptr;
        error = "font is not a scalable TrueType font";
        return;
    }
    unitsPerEm_ = face_->units_per_EM;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face_, FT_LOAD_NO_HINTING);
    if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cf);
        FT_Done_Face(face_);
        face_ = nullptr;
        error = "font could not be handed to cairo";
        return;
    }
    FT_Reference_Library(library);
    auto* owner = new FaceOwner{face_, library};
    if (cairo_font_face_set_user_data(cf, &faceOwnerKey, owner, releaseFace) != CAIRO_STATUS_SUCCESS) {
        delete owner;
        FT_Done_Library(library);
        cairo_font_face_destroy(cf);
        FT_Done_Face(face_);
        face_ = nullptr;
        error = "font could not be handed to cairo";
        return;
    }
    cairoFace_ = cf;
}

Font::~Font() {
    // The face itself is released with cairo's font face (releaseFace).
    if (cairoFace_ != nullptr) cairo_font_face_destroy(cairoFace_);
}

const Glyph& Font::glyph(char32_t cp) {
    auto load = [this](char32_t c) {
        Glyph g;
        g.index = FT_Get_Char_Index(face_, c);
        FT_Fixed adv = 0;
        if (FT_Get_Advance(face_, g.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &adv) == 0) {
            g.advance = static_cast<int32_t>(adv);
        }
        return g;
    };
    if (cp < lowLimit) {
        if (!lowKnown_[cp]) {
            low_[cp] = load(cp);
            lowKnown_[cp] = true;
        }
        return low_[cp];
    }
    auto it = high_.find(cp);
    if (it == high_.end()) it = high_.emplace(cp, load(cp)).first;
    return it->second;
}

}  // namespace valmoro::report::pdf
