#include "report/pdf/font.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <cairo.h>

#include "valmoro/embedded/font_dejavu_sans.hpp"

// Freed blocks are overwritten in this program under the address sanitizer, so
// that a library built without it (FreeType, cairo) reading freed memory fails
// here instead of reading what happened to be left there.
extern "C" const char* __asan_default_options() { return "max_free_fill_size=4096"; }

namespace valmoro::report::pdf {
namespace {

// cairo may keep a font face after the document that loaded it is gone (its
// caches hold recently used faces); releasing that face later must still find
// the FreeType library and its allocator alive.
TEST(FontTest, FaceReleasedAfterItsLibraryAndFontAreGone) {
    for (int document = 0; document < 3; ++document) {
        cairo_font_face_t* kept = nullptr;
        {
            std::optional<FontLibrary> library;
            library.emplace();
            ASSERT_NE(library->get(), nullptr);
            std::string error;
            {
                Font font(library->get(), embedded::font_dejavu_sans(), error);
                ASSERT_TRUE(font.ok()) << error;
                EXPECT_GT(font.glyph(U'Ł').index, 0U);
                EXPECT_GT(font.glyph(U'A').advance, 0);
                kept = cairo_font_face_reference(font.cairoFace());
                library.reset();  // the document's library handle goes first
            }
        }
        EXPECT_EQ(cairo_font_face_status(kept), CAIRO_STATUS_SUCCESS);
        cairo_font_face_destroy(kept);  // the face, and then its library, go now
    }
}

}  // namespace
}  // namespace valmoro::report::pdf
