#include "graphics/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

#include "common/cli_error.h"

namespace zvoice {
namespace {

// What libpng's callbacks reach through their user pointers. libpng reports
// an error by calling OnError, which must not return: it records the message
// and jumps back to the setjmp in WriteImage. Only C frames and frames with
// trivially destructible locals lie between the two, so the jump skips no
// destructor.
struct PngContext {
  std::vector<uint8_t> *out = nullptr;
  char message[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto *context = static_cast<PngContext *>(png_get_error_ptr(png));
  std::strncpy(context->message, message, sizeof context->message - 1);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, size_t length) {
  auto *context = static_cast<PngContext *>(png_get_io_ptr(png));
  bool appended = false;
  try {
    context->out->insert(context->out->end(), data, data + length);
    appended = true;
  } catch (...) {
    // png_error below jumps; it must not do so from inside a handler.
  }
  if (!appended) png_error(png, "out of memory");
}

void OnFlush(png_structp) {}

// Writes the whole file; false when libpng failed (the message is in the
// context). No local here has a destructor: libpng may jump back into it.
bool WriteImage(png_structp png, png_infop info, const Raster &image, PngContext &context) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &context, OnWrite, OnFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = 3 * static_cast<size_t>(image.width);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.rgb.data() + stride * static_cast<size_t>(y));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Raster &image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() !=
          3 * static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    throw Failure("PNG image: " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                  " pixels do not match " + std::to_string(image.rgb.size()) + " bytes of RGB");
  }
  std::vector<uint8_t> out;
  PngContext context;
  context.out = &out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (png == nullptr) throw Failure("PNG image: libpng could not start");
  png_infop info = png_create_info_struct(png);
  const bool written = info != nullptr && WriteImage(png, info, image, context);
  png_destroy_write_struct(&png, &info);
  if (!written) {
    throw Failure(std::string("PNG image: ") +
                  (context.message[0] != '\0' ? context.message : "libpng could not start"));
  }
  return out;
}

}  // namespace zvoice
