#include "render/print_render.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <bit>
#include <cmath>
#include <exception>

#include "platform/text_screen.h"

namespace tvx::render {
namespace {

constexpr double kLinePitch = 1.0 / 6.0;   // six lines per inch
constexpr double kCharPitch = 1.0 / 10.0;  // ten characters per inch

std::string Utf8(const std::string& cp437) { return platform::Cp437ToUtf8(cp437); }

// Draws a text page on a cairo context whose unit is one inch.
void DrawTextPage(cairo_t* cr, const PrintedPage& page) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // A monospaced face at 10 characters per inch: its advance is 0.6 em.
  cairo_set_font_size(cr, kCharPitch / 0.6);
  double y = kTextMargin + kLinePitch;
  for (const std::string& line : page.lines) {
    cairo_move_to(cr, kTextMargin, y);
    cairo_show_text(cr, Utf8(line).c_str());
    y += kLinePitch;
  }
}

// The dots as a one-bit mask, set where there is ink.
cairo_surface_t* DotMask(const PrintedPage& page) {
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, page.width, page.height);
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  for (int y = 0; y < page.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < page.width; ++x) {
      // cairo's A1 pixels are bits of native-endian 32-bit words: the first pixel is the lowest
      // bit on a little-endian machine, the highest on a big-endian one.
      const int bit = std::endian::native == std::endian::little ? x % 32 : 31 - x % 32;
      if (page.dot(x, y)) row[x / 32] |= uint32_t{1} << bit;
    }
  }
  cairo_surface_mark_dirty(mask);
  return mask;
}

void DrawDots(cairo_t* cr, const PrintedPage& page) {
  if (page.width <= 0 || page.height <= 0) return;
  const DotOrigin origin = PlaceDots(page);
  cairo_surface_t* mask = DotMask(page);
  cairo_save(cr);
  cairo_scale(cr, 1.0 / page.dpiX, 1.0 / page.dpiY);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
  // A dot is a dot: no smoothing between them at any zoom.
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, -origin.x, -origin.y);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_mask(cr, pattern);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

cairo_status_t AppendToVector(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::exception&) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

size_t LinesPerSheet(const Sheet& sheet) {
  const double lines = (sheet.heightInches - 2 * kTextMargin) / kLinePitch + 1e-9;
  return lines < 1 ? 1 : static_cast<size_t>(lines);
}

bool ReadSheets(const std::vector<uint8_t>& stream, const Sheet& sheet, std::vector<PrintedPage>* pages,
                std::string* error, std::vector<std::string>* warnings) {
  std::vector<PrintedPage> read;
  try {
    if (!ReadPrintStream(stream, &read, error)) return false;
  } catch (const std::exception& e) {  // no memory for a huge page: a message, not an abort
    *error = e.what();
    return false;
  }
  // Text that runs on from one page to the next (over form feeds) is one stretch of text: a
  // stray byte anywhere in it makes all of it noise, since the clean bits between the control
  // codes of a picture or a program are no print job either.
  std::vector<bool> isNoise(read.size(), false);
  for (size_t first = 0; first < read.size();) {
    size_t last = first + 1;
    if (read[first].kind == PrintedPage::Kind::Text) {
      while (last < read.size() && read[last].kind == PrintedPage::Kind::Text) ++last;
    }
    bool stray = false;
    for (size_t i = first; i < last; ++i) stray = stray || read[i].strayBytes > 0;
    for (size_t i = first; i < last; ++i) isNoise[i] = stray;
    first = last;
  }
  std::vector<PrintedPage> kept;
  size_t noise = 0;
  for (size_t i = 0; i < read.size(); ++i) {
    if (isNoise[i]) {
      ++noise;
    } else {
      kept.push_back(std::move(read[i]));
    }
  }
  if (kept.empty()) {
    *error = noise > 0 ? "holds no print job (its bytes are no printer's)" : "holds nothing to print";
    return false;
  }
  if (noise > 0 && warnings != nullptr) {
    warnings->push_back(std::to_string(noise) + (noise == 1 ? " page" : " pages") +
                        " of bytes that are no print job left out");
  }
  *pages = PaginateText(kept, LinesPerSheet(sheet));
  return true;
}

DotOrigin PlaceDots(const PrintedPage& page) {
  return {static_cast<int>(std::lround((kPrintableMargin + page.leftInches) * page.dpiX)),
          static_cast<int>(std::lround((kPrintableMargin + page.topInches) * page.dpiY))};
}

platform::Framebuffer RenderPageImage(const PrintedPage& page, const Sheet& sheet) {
  platform::Framebuffer fb;
  if (page.kind == PrintedPage::Kind::Dots) {
    const int w = static_cast<int>(std::lround(sheet.widthInches * page.dpiX));
    const int h = static_cast<int>(std::lround(sheet.heightInches * page.dpiY));
    fb.SetMode(w, h, true);
    std::fill(fb.pixels(), fb.pixels() + static_cast<size_t>(w) * h, uint8_t{15});
    const DotOrigin o = PlaceDots(page);
    for (int y = 0; y < page.height && o.y + y < h; ++y) {
      for (int x = 0; x < page.width && o.x + x < w; ++x) {
        if (page.dot(x, y)) fb.at(o.x + x, o.y + y) = 0;
      }
    }
    return fb;
  }
  const int w = static_cast<int>(std::lround(sheet.widthInches * kTextDpi));
  const int h = static_cast<int>(std::lround(sheet.heightInches * kTextDpi));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, kTextDpi, kTextDpi);
  DrawTextPage(cr, page);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  fb.SetMode(w, h, true);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) fb.at(x, y) = data[y * stride + x * 4 + 1] < 128 ? 0 : 15;
  }
  cairo_surface_destroy(surface);
  return fb;
}

bool RenderPdf(const std::vector<PrintedPage>& pages, const Sheet& sheet, std::vector<uint8_t>* pdf) {
  pdf->clear();
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendToVector, pdf, sheet.widthInches * 72,
                                                                 sheet.heightInches * 72);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 72, 72);
  for (const PrintedPage& page : pages) {
    if (page.kind == PrintedPage::Kind::Text) {
      DrawTextPage(cr, page);
    } else {
      DrawDots(cr, page);
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok && !pdf->empty();
}

bool RenderStreamPdf(const std::vector<uint8_t>& stream, const Sheet& sheet, std::vector<uint8_t>* pdf,
                     std::string* error) {
  std::vector<PrintedPage> pages;
  if (!ReadSheets(stream, sheet, &pages, error)) return false;
  if (!RenderPdf(pages, sheet, pdf)) {
    *error = "the pages could not be rendered as PDF";
    return false;
  }
  return true;
}

}  // namespace tvx::render
