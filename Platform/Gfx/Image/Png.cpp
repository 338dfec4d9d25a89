/*
 * Turns PNG bytes in memory into 8-bit RGBA pixels and back by driving libpng. PngOpen checks the
 * signature, starts libpng and reads the header; ReadPngHeader stops there, while DecodePng goes
 * on to the rows. EncodePng runs the other way and collects the output in a vector. libpng reports
 * errors by longjmp, so its jumping calls sit in the small Raw functions, which hold no
 * destructors and return false, while the callers own the strings, vectors and libpng structures.
 * The message crosses the jump in the fixed buffer of PngSource or PngSink.
 */
#include "Platform/Gfx/Image/Png.h"

#include <png.h>

#include <cstring>
#include <new>

#include "Platform/Gfx/Image/ImageBytes.h"

namespace Platform::Gfx {
namespace {

// Deflate cannot expand data by more than about 1032 to 1, so an image whose
// raw rows exceed that multiple of the file is impossible.
constexpr uint64_t kPngMaxExpansion = 1032;

// Plain data only: libpng leaves these functions by longjmp.
struct PngSource {
    const uint8_t* data;
    size_t size;
    // Never passes `size`, because PngRead checks the count before it advances.
    size_t position;
    // A fixed array rather than a std::string, since a longjmp past a string's destructor would be
    // undefined behaviour.
    char message[256];
};

struct PngSink {
    std::vector<uint8_t>* out;
    // Set when the vector could not grow, so that the error is raised after the catch block has
    // ended.
    bool failed;
    char message[256];
};

void PngSetMessage(char* target, const char* text) {
    // strncpy writes no terminator when the text fills the 255 characters, hence the explicit zero
    // in the last byte.
    std::strncpy(target, text != nullptr ? text : "unknown error", 255);
    target[255] = '\0';
}

void PngErrorRead(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    PngSetMessage(source->message, message);
    // libpng requires that an error handler does not return; this lands in the setjmp of the Raw
    // function now running, which returns false.
    png_longjmp(png, 1);
}

void PngErrorWrite(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    PngSetMessage(sink->message, message);
    png_longjmp(png, 1);
}

void PngWarningIgnored(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Comparing with the bytes left, instead of adding `count` to the position, cannot overflow.
    // png_error does not return, so the copy below never runs on a short file.
    if (count > source->size - source->position) png_error(png, "file is truncated");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

void PngWrite(png_structp png, png_bytep data, size_t count) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    // A C++ exception must not travel through libpng's C frames, so it is caught here and becomes
    // a libpng error. That error is raised outside the handler, because a longjmp out of a catch
    // block would skip the end of the exception.
    try {
        sink->out->insert(sink->out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        sink->failed = true;
    }
    if (sink->failed) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

// Owns the libpng read structures.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() {
        // Runs on every return path of the callers. PngOpen can fail between the two creations, so
        // `info` may still be null here.
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

struct PngFacts {
    uint32_t width;
    uint32_t height;
    bool hasAlpha;
    size_t rowBytes;
};

// Reads the header and sets the transformations to 8-bit RGBA.  No C++
// objects with destructors live here: libpng may longjmp back into it.
bool PngReadHeaderRaw(png_structp png, png_infop info, PngFacts* facts) {
    // The jump target must belong to a function that is still running, so each Raw function sets
    // its own before its first libpng call that can fail.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    facts->width = width;
    facts->height = height;
    // A palette or RGB image without an alpha channel can still carry transparency in a tRNS
    // chunk, which the expansion turns into alpha.
    facts->hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Opaque alpha for images without an alpha channel. Where tRNS was expanded the rows already
    // have one and libpng adds no second, so the result is four channels either way.
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Has to follow the transformations above: it makes png_get_rowbytes report the converted row,
    // 4 bytes a pixel, and not the stored one.
    png_read_update_info(png, info);
    facts->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool PngReadRowsRaw(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Reads on to the end chunk, so damage after the last row also fails the decode.
    png_read_end(png, info);
    return true;
}

Result PngFail(std::string* error, const std::string& message) { return ImageFail(error, "PNG", message); }

// Opens `data` and reads its header; on failure the message is in `error`.
Result PngOpen(const void* data, size_t size, PngReader& reader, PngSource& source, PngFacts* facts,
               std::string* error) {
    // The size test comes first because png_sig_cmp reads 8 bytes.
    if (data == nullptr || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
        return PngFail(error, "not a PNG file (bad signature)");
    }
    // libpng keeps the address of `source` for both errors and reads, so the caller must keep it
    // alive as long as the reader is used.
    source = PngSource{static_cast<const uint8_t*>(data), size, 0, {}};
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, &PngErrorRead, &PngWarningIgnored);
    if (reader.png == nullptr) return PngFail(error, "libpng could not start");
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) return PngFail(error, "libpng could not start");
    png_set_read_fn(reader.png, &source, &PngRead);
    png_set_user_limits(reader.png, kMaxImageSize, kMaxImageSize);
    // Bounds the number and the memory of ancillary chunks, which the limits on width and height
    // do not cover.
    png_set_chunk_cache_max(reader.png, 256);
    png_set_chunk_malloc_max(reader.png, 8u << 20);
    if (!PngReadHeaderRaw(reader.png, reader.info, facts)) return PngFail(error, source.message);
    if (facts->width == 0 || facts->height == 0 || facts->width > kMaxImageSize || facts->height > kMaxImageSize) {
        return PngFail(error, "size " + std::to_string(facts->width) + " x " + std::to_string(facts->height) +
                                  " is not within 1.." + std::to_string(kMaxImageSize));
    }
    // Rows of the stored image (one filter byte each) against what the file
    // could hold.
    const uint64_t raw = uint64_t{facts->height} * (uint64_t{facts->width} * 4 + 1);
    // The added 1024 bytes give small files slack: about 1 MB of rows passes whatever the size. A
    // 16000 x 16000 header means 16000 * 64001, about 1 GB, and would need a file of nearly 1 MB.
    if (raw > (uint64_t{size} + 1024) * kPngMaxExpansion) {
        return PngFail(error, "a " + std::to_string(facts->width) + " x " + std::to_string(facts->height) +
                                  " image cannot be held by " + std::to_string(size) + " bytes");
    }
    return S_OK;
}

}  // namespace

Result ReadPngHeader(const void* data, size_t size, PngHeader* out, std::string* error) {
    PngReader reader;
    PngSource source{};
    PngFacts facts{};
    const Result r = PngOpen(data, size, reader, source, &facts, error);
    if (Succeeded(r)) *out = PngHeader{facts.width, facts.height, facts.hasAlpha};
    return r;
}

Result DecodePng(const void* data, size_t size, Image* out, std::string* error) {
    PngReader reader;
    PngSource source{};
    PngFacts facts{};
    const Result r = PngOpen(data, size, reader, source, &facts, error);
    if (Failed(r)) return r;
    // The row pointers below are spaced by rowBytes inside a buffer of 4 bytes a pixel; any other
    // layout would make libpng write outside it.
    if (facts.rowBytes != size_t{facts.width} * 4) return PngFail(error, "unexpected row layout");
    Image image = Image::Rgba(facts.width, facts.height);
    std::vector<png_bytep> rows(facts.height);
    for (uint32_t y = 0; y < facts.height; ++y) rows[y] = image.pixels.data() + size_t{y} * facts.rowBytes;
    // Decoding goes into a local image, so `*out` is left as it was when a row fails.
    if (!PngReadRowsRaw(reader.png, reader.info, rows.data())) return PngFail(error, source.message);
    *out = std::move(image);
    return S_OK;
}

namespace {

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() {
        if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
};

bool PngWriteRaw(png_structp png, png_infop info, uint32_t width, uint32_t height, png_bytepp rows) {
    // Also catches the error that PngWrite raises when memory runs out.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Result EncodePng(const Image& image, std::vector<uint8_t>* out, std::string* error) {
    // The size test matters for the row pointers below, which assume that the pixels fill height
    // rows of the image's stride.
    if (out == nullptr || image.width == 0 || image.height == 0 || image.width > kMaxImageSize ||
        image.height > kMaxImageSize || image.pixels.size() != size_t{image.Stride()} * image.height) {
        if (error != nullptr) *error = "PNG: the image cannot be written (empty, too large or inconsistent)";
        return E_INVALIDARG;
    }
    const Image rgba = image.ToRgba();
    std::vector<uint8_t> bytes;
    PngSink sink{&bytes, false, {}};
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, &PngErrorWrite, &PngWarningIgnored);
    if (writer.png == nullptr) return E_OUTOFMEMORY;
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) return E_OUTOFMEMORY;
    png_set_write_fn(writer.png, &sink, &PngWrite, &PngFlush);
    std::vector<png_bytep> rows(rgba.height);
    for (uint32_t y = 0; y < rgba.height; ++y) {
        // png_write_image takes non-const rows, but libpng copies a row into its own buffer before
        // it filters it.
        rows[y] = const_cast<png_bytep>(rgba.pixels.data() + size_t{y} * rgba.Stride());
    }
    if (!PngWriteRaw(writer.png, writer.info, rgba.width, rgba.height, rows.data())) {
        if (error != nullptr) *error = std::string("PNG: ") + sink.message;
        return E_FAIL;
    }
    *out = std::move(bytes);
    return S_OK;
}

}  // namespace Platform::Gfx
