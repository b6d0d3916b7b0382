// PNG and JPEG images of the PDF writer, decoded from bytes in memory. A JPEG
// is decoded only to check it and to learn its size: the PDF carries the
// original bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace valmoro::report::pdf {

enum class ImageType { PNG, JPEG };

// Decoding is refused above these sizes: a small compressed file can claim a
// huge pixel area, and decoding it would exhaust memory.
inline constexpr int maxImageSide = 10000;
inline constexpr long long maxImagePixels = 16LL * 1000 * 1000;

class Image {
public:
    Image() = default;
    ~Image();
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Decodes the bytes; on failure returns the reason and no image.
    static Image decode(std::string_view bytes, ImageType type, std::string& error);

    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace valmoro::report::pdf
