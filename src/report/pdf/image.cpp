// Image decoding: PNG through cairo, JPEG through libjpeg with the original
// bytes attached as MIME data, so the PDF embeds them unchanged (DCTDecode).
#include "report/pdf/image.hpp"

#include <cairo.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace valmoro::report::pdf {

namespace {

// Sides and area are taken as long long so that w * h cannot overflow for any 32-bit side; an
// image of 5000 x 4000 passes the side limit but is refused, as its 20,000,000 pixels exceed
// maxImagePixels.
bool sizeAllowed(long long w, long long h, std::string& error) {
    if (w <= 0 || h <= 0) {
        error = "image has no pixels";
        return false;
    }
    if (w > maxImageSide || h > maxImageSide || w * h > maxImagePixels) {
        error = "image too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels)";
        return false;
    }
    return true;
}

// PNG stores chunk lengths, IHDR sizes and checksums most significant byte first.
uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// CRC-32 as PNG chunks carry it (ISO 3309, reflected, polynomial 0xEDB88320).
constexpr std::array<uint32_t, 256> kCRCTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only for odd values, without a branch.
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        table[n] = c;
    }
    return table;
}();

uint32_t crc32(const unsigned char* data, size_t size) {
    // The register starts at all ones and is inverted at the end, as the PNG checksum requires.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = kCRCTable[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Walks the chunks up to IEND and checks each one's length and checksum, so
// that damage is named as such (the decoder reports any failure as a lack of
// memory).
bool pngChunksIntact(std::string_view bytes, std::string& error) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Chunks start after the 8-byte signature, which decodePNG has already checked together with a
    // size of at least 24, so the first subtraction below cannot wrap.
    size_t pos = 8;
    while (true) {
        // 12 bytes are the length, type and checksum fields of a chunk with no data; comparing
        // against what is left, rather than adding to pos, keeps the test from overflowing.
        if (bytes.size() - pos < 12) {
            error = "PNG image is truncated";
            return false;
        }
        const uint32_t length = bigEndian32(p + pos);
        const std::string type(bytes.substr(pos + 4, 4));
        // A claimed length is checked against the bytes left after the 12 fixed ones: with 100
        // bytes left, any length above 88 is truncation.
        if (length > bytes.size() - pos - 12) {
            error = "PNG image is truncated in chunk " + type;
            return false;
        }
        // The checksum covers the type and the data (length + 4 bytes from the type) and is stored
        // right after the data.
        if (crc32(p + pos + 4, size_t(length) + 4) != bigEndian32(p + pos + 8 + length)) {
            error = "PNG chunk " + type + " is damaged (checksum mismatch)";
            return false;
        }
        pos += size_t(length) + 12;
        // The loop ends only at IEND or at an error; bytes after IEND are not examined.
        if (type == "IEND") return true;
    }
}

// The cursor that readPNG advances through the bytes across cairo's repeated read calls.
struct PNGReader {
    std::string_view bytes;
    size_t pos = 0;
};

cairo_status_t readPNG(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PNGReader*>(closure);
    // Every call must fill all length bytes, so a request past the end fails instead of copying
    // part of it.
    if (r->bytes.size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* decodePNG(std::string_view bytes, std::string& error) {
    // Signature and IHDR: the size is known before anything is decoded.
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 24 || std::memcmp(p, signature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0) {
        error = "not a PNG image";
        return nullptr;
    }
    // Width and height lie at offsets 16 and 20 in IHDR; they are checked before the chunk walk
    // and the decode, so nothing is allocated for an oversized image.
    if (!sizeAllowed(bigEndian32(p + 16), bigEndian32(p + 20), error)) return nullptr;
    if (!pngChunksIntact(bytes, error)) return nullptr;
    PNGReader reader{bytes, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPNG, &reader);
    if (const cairo_status_t status = cairo_surface_status(s); status != CAIRO_STATUS_SUCCESS) {
        // The decoder turns every error of the data into "out of memory"; the
        // image has passed the size limits, so the data is what is wrong.
        error = status == CAIRO_STATUS_NO_MEMORY || status == CAIRO_STATUS_READ_ERROR
                    ? std::string("PNG image data is damaged or of an unsupported kind")
                    : std::string("PNG image could not be decoded: ") + cairo_status_to_string(status);
        // cairo returns an error surface rather than null, and it still has to be destroyed.
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back into decodeJPEGPixels, whose frame owns no C++ objects.
struct JPEGError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The cast holds because mgr is the first member of JPEGError; the message is formatted before the
// jump so the caller can report it.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JPEGError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped instead of being printed.
void jpegSilence(j_common_ptr, int) {}

struct JPEGPixels {
    unsigned char* rgb = nullptr;  // width * height * components, malloc'd
    int width = 0;
    int height = 0;
    int components = 0;
    bool inverted = false;  // Adobe CMYK stores inverted ink values
};

// Returns 0 on success; on failure the message is in err.message.
int decodeJPEGPixels(const unsigned char* data, size_t size, JPEGPixels* out, JPEGError* err) {
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err->mgr);
    err->mgr.error_exit = jpegErrorExit;
    err->mgr.emit_message = jpegSilence;
    err->message[0] = '\0';
    // The jump target is set before the first libjpeg call; any fatal error lands here, where the
    // decompressor and a partly filled pixel buffer are released.
    if (setjmp(err->jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        std::free(out->rgb);
        out->rgb = nullptr;
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    long long w = cinfo.image_width;
    long long h = cinfo.image_height;
    // The same limits as sizeAllowed, checked after the header and before any pixel memory is
    // allocated.
    if (w <= 0 || h <= 0 || w > maxImageSide || h > maxImageSide || w * h > maxImagePixels) {
        std::snprintf(err->message, sizeof err->message, "image too large (%lld x %lld pixels)", w, h);
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    // libjpeg converts YCCK to CMYK; whether the Adobe marker was seen decides how decodeJPEG
    // reads the ink values.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        cinfo.out_color_space = JCS_CMYK;
        out->inverted = cinfo.saw_Adobe_marker;
    } else {
        cinfo.out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->components = cinfo.output_components;
    // Rows are packed with no padding: 3 bytes per pixel for RGB, 4 for CMYK.
    size_t stride = size_t(out->width) * size_t(out->components);
    out->rgb = static_cast<unsigned char*>(std::malloc(stride * size_t(out->height)));
    if (out->rgb == nullptr) {
        std::snprintf(err->message, sizeof err->message, "out of memory");
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    // jpeg_read_scanlines advances output_scanline, so each pass writes the next row.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->rgb + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

void freeMimeData(void* data) { std::free(data); }

cairo_surface_t* decodeJPEG(std::string_view bytes, std::string& error) {
    JPEGPixels px;
    JPEGError err;
    if (bytes.empty() ||
        decodeJPEGPixels(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &px, &err) != 0) {
        error = std::string("JPEG image could not be decoded") + (err.message[0] ? ": " : "") + err.message;
        // An empty input never reaches the decoder, so the generic message is replaced by a
        // specific one.
        if (bytes.empty()) error = "JPEG image could not be decoded: empty data";
        return nullptr;
    }
    // RGB24 keeps each pixel in 32 bits with the top byte unused, which is why rows are written as
    // uint32_t.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, px.width, px.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        std::free(px.rgb);
        cairo_surface_destroy(s);
        error = "JPEG image could not be stored";
        return nullptr;
    }
    // cairo requires a flush before its pixel data is written directly and mark_dirty afterwards.
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    // cairo's stride may exceed width * 4, so destination rows are addressed by it, while source
    // rows use the packed stride.
    int dstStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < px.height; ++y) {
        const unsigned char* src = px.rgb + size_t(y) * size_t(px.width) * size_t(px.components);
        auto* row = reinterpret_cast<uint32_t*>(dst + size_t(y) * size_t(dstStride));
        for (int x = 0; x < px.width; ++x, src += px.components) {
            uint32_t r, g, b;
            if (px.components == 4) {
                uint32_t c = src[0], m = src[1], yy = src[2], k = src[3];
                // Values are brought to the inverted form, where 255 means no ink, and then
                // multiplied by K: with c = 255 and k = 128 the red channel is 128; plain c = 0, k
                // = 0 becomes white.
                if (!px.inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
                r = c * k / 255, g = m * k / 255, b = yy * k / 255;
            } else {
                r = src[0], g = src[1], b = src[2];
            }
            // Packed as 0x00RRGGBB, the layout RGB24 uses.
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    std::free(px.rgb);

    // The PDF embeds the original JPEG stream; cairo reads its colour space
    // and size from the bytes themselves.
    void* copy = std::malloc(bytes.size());
    // Once attached, the copy belongs to cairo, which frees it through freeMimeData; until then it
    // is freed here.
    if (copy == nullptr) {
        cairo_surface_destroy(s);
        error = "out of memory";
        return nullptr;
    }
    std::memcpy(copy, bytes.data(), bytes.size());
    if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, static_cast<unsigned char*>(copy), bytes.size(),
                                    freeMimeData, copy) != CAIRO_STATUS_SUCCESS) {
        std::free(copy);
        cairo_surface_destroy(s);
        error = "JPEG image could not be attached";
        return nullptr;
    }
    return s;
}

}  // namespace

// The image holds one reference to its surface and drops it here.
Image::~Image() {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

// The source is left with no surface, so its destructor releases nothing; its sizes stay as they
// were.
Image::Image(Image&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), width_(other.width_), height_(other.height_) {}

Image& Image::operator=(Image&& other) noexcept {
    // Without this check, a self-move would destroy the surface it is about to keep.
    if (this != &other) {
        if (surface_ != nullptr) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
        width_ = other.width_;
        height_ = other.height_;
    }
    return *this;
}

// On failure the surface is null, the sizes stay 0 and the decoder has set the error text.
Image Image::decode(std::string_view bytes, ImageType type, std::string& error) {
    Image img;
    img.surface_ = type == ImageType::PNG ? decodePNG(bytes, error) : decodeJPEG(bytes, error);
    if (img.surface_ != nullptr) {
        img.width_ = cairo_image_surface_get_width(img.surface_);
        img.height_ = cairo_image_surface_get_height(img.surface_);
    }
    return img;
}

}  // namespace valmoro::report::pdf
