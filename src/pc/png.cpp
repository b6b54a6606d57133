// Screenshots as PNG files (libpng stays inside this file).
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/replace_file.h"
#include "pc/video.h"

namespace pc {

namespace {
struct FileCloser {
  void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
}  // namespace

// Encodes img as 8-bit RGB into bytes, replacing what it held. After a failure bytes may hold the
// start of a picture, so use it only when the result is true; error may be null.
bool png_bytes(const Image& img, std::string& bytes, std::string* error) {
  bytes.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "out of memory";
    return false;
  }
  // With no error handler given, libpng reports a failure in the calls below by jumping back here,
  // where setjmp then returns nonzero. The jump point must be set before the first of them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "the picture could not be encoded";
    return false;
  }
  // libpng hands its output over in pieces; the io pointer carries &bytes to the captureless
  // lambda, and flushing has nothing to do in memory.
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(img.width) * 3);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      Rgb c = img.at(x, y);
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool write_png(const std::string& path, const Image& img, std::string* error) {
  // Encoded in memory, then saved as every file is (replace_file): a failed
  // write never leaves a truncated picture in place of a good one.
  std::string bytes, why;
  if (!png_bytes(img, bytes, &why)) {
    // Running out of memory says nothing about the file, so that message goes without the path.
    if (error) *error = why == "out of memory" ? why : path + ": " + why;
    return false;
  }
  switch (replace_file(path, bytes)) {
    case Saved::done: return true;
    case Saved::refused: if (error) *error = path + ": write-protected"; return false;
    case Saved::failed: if (error) *error = path + ": cannot be written"; return false;
  }
  return false;
}

bool read_png(const std::string& path, Image& img, std::string* error) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error) *error = path + ": not a readable PNG";
    return false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  // Brings the colour types to three 8-bit channels: 16-bit samples lose their low byte, palette
  // and grey become RGB, alpha is dropped.
  png_set_strip_16(png);
  png_set_palette_to_rgb(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  // Must follow the transformations: the row size below is then that of the converted row, 300
  // bytes for 100 pixels even when the file stores RGBA.
  png_read_update_info(png, info);
  img.width = static_cast<int>(png_get_image_width(png, info));
  img.height = static_cast<int>(png_get_image_height(png, info));
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  // Pixels lie row after row: with a width of 640, pixel (5, 2) is at 2 * 640 + 5 = 1285.
  img.px.resize(static_cast<std::size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < img.width; ++x)
      img.px[static_cast<std::size_t>(y) * img.width + x] = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace pc
