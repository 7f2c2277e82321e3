/*
 * Saves a framebuffer as an 8-bit palette PNG through libpng and loads one back. Both directions
 * move the pixel bytes as palette indices, row by row and unconverted. Only the writer deals with
 * colours: the reader ignores the file's palette, so an image with other colours comes back as its
 * bare indices.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace tvx::platform {

bool WritePng(const Framebuffer& fb, const std::string& path) {
  if (!fb.active()) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp with a nonzero value, so this branch
  // also cleans up after failures in the calls below. The null tests come first because png_jmpbuf
  // needs a valid struct.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(fb.width()), static_cast<png_uint_32>(fb.height()), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // The casts keep the low eight bits: 0xAA5500 splits into 0xAA, 0x55 and 0x00.
    palette[i].red = static_cast<png_byte>(kDefaultPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(kDefaultPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kDefaultPalette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < fb.height(); ++y) {
    png_write_row(png, const_cast<png_bytep>(fb.pixels() + static_cast<size_t>(y) * fb.width()));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may be written only at fclose, so its result decides success too.
  return std::fclose(f) == 0;
}

bool ReadPng(const std::string& path, Framebuffer* fb) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // At a lower depth several pixels share a byte, which would not fit the one-byte-per-pixel rows
  // read below.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  fb->SetMode(w, h, false);
  for (int y = 0; y < h; ++y) png_read_row(png, fb->pixels() + static_cast<size_t>(y) * w, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

}  // namespace tvx::platform
