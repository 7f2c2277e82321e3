// tensiovex-print: renders a print stream of the program (Epson FX/LQ, HP LaserJet, or the plain
// text of a clinical table) to PNG images or a PDF, so a paper copy can come from any printer.
#include <cairo-pdf.h>
#include <cairo.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/framebuffer.h"
#include "platform/png_writer.h"
#include "platform/text_screen.h"
#include "platform/version.h"
#include "print/print_stream.h"

namespace {

constexpr double kPageWidth = 8.5;  // inches
constexpr double kPageHeight = 11.0;
constexpr double kTextDpi = 100;
constexpr double kTextMargin = 0.5;
constexpr double kLinePitch = 1.0 / 6.0;   // six lines per inch
constexpr double kCharPitch = 1.0 / 10.0;  // ten characters per inch
// The text lines a sheet takes between its top and bottom margins.
constexpr size_t kLinesPerSheet = static_cast<size_t>((kPageHeight - 2 * kTextMargin) / kLinePitch + 1e-9);

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) tvx::platform::AppendUtf8(out, tvx::platform::Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

// Draws a text page on a cairo context whose unit is one inch.
void DrawTextPage(cairo_t* cr, const tvx::PrintedPage& page) {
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

void DrawDots(cairo_t* cr, const tvx::PrintedPage& page) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  const double w = 1.0 / page.dpiX;
  const double h = 1.0 / page.dpiY;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.dot(x, y)) cairo_rectangle(cr, page.leftInches + x * w, page.topInches + y * h, w, h);
    }
  }
  cairo_fill(cr);
}

bool WritePdf(const std::vector<tvx::PrintedPage>& pages, const std::string& path) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kPageWidth * 72, kPageHeight * 72);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, 72, 72);
  for (const tvx::PrintedPage& page : pages) {
    if (page.kind == tvx::PrintedPage::Kind::Text) {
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
  return ok;
}

// A page as a two-colour image: ink is colour 0 (black), paper colour 15 (white).
tvx::platform::Framebuffer PageImage(const tvx::PrintedPage& page) {
  tvx::platform::Framebuffer fb;
  if (page.kind == tvx::PrintedPage::Kind::Dots) {
    fb.SetMode(page.width, page.height, true);
    for (int y = 0; y < page.height; ++y) {
      for (int x = 0; x < page.width; ++x) fb.at(x, y) = page.dot(x, y) ? 0 : 15;
    }
    return fb;
  }
  const int w = static_cast<int>(kPageWidth * kTextDpi);
  const int h = static_cast<int>(kPageHeight * kTextDpi);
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

std::string PageFileName(const std::string& out, size_t index) {
  if (index == 0) return out;
  const size_t dot = out.rfind('.');
  if (dot == std::string::npos) return out + "-" + std::to_string(index + 1);
  return out.substr(0, dot) + "-" + std::to_string(index + 1) + out.substr(dot);
}

}  // namespace

int main(int argc, char** argv) try {
  CLI::App app{"tensiovex-print: render a print stream (Epson, LaserJet or text) to PNG or PDF"};
  tvx::platform::AddVersionFlag(app, "tensiovex-print");
  std::string stream;
  std::string out;
  app.add_option("STREAM", stream, "the print stream, e.g. LPT1.PRN")->required();
  app.add_option("--out", out, "FILE.png (one image per page, FILE-2.png ...) or FILE.pdf")->required();
  CLI11_PARSE(app, argc, argv);

  std::ifstream in(stream, std::ios::binary);
  if (!in) {
    std::cerr << "tensiovex-print: cannot read " << stream << "\n";
    return 2;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<tvx::PrintedPage> pages;
  std::string error;
  bool read = false;
  try {
    read = tvx::ReadPrintStream(bytes, &pages, &error);
  } catch (const std::exception& e) {  // no memory for a huge page: a message, not an abort
    error = e.what();
  }
  if (!read) {
    std::cerr << "tensiovex-print: " << stream << ": " << error << "\n";
    return 2;
  }
  pages = tvx::PaginateText(pages, kLinesPerSheet);
  if (pages.empty()) {
    std::cerr << "tensiovex-print: " << stream << " holds nothing to print\n";
    return 2;
  }
  const bool pdf = out.size() > 4 && out.compare(out.size() - 4, 4, ".pdf") == 0;
  if (pdf) {
    if (!WritePdf(pages, out)) {
      std::cerr << "tensiovex-print: cannot write " << out << "\n";
      return 2;
    }
  } else {
    for (size_t i = 0; i < pages.size(); ++i) {
      const std::string name = PageFileName(out, i);
      if (!tvx::platform::WritePng(PageImage(pages[i]), name)) {
        std::cerr << "tensiovex-print: cannot write " << name << "\n";
        return 2;
      }
    }
  }
  std::cout << pages.size() << (pages.size() == 1 ? " page\n" : " pages\n");
  return 0;
} catch (const std::exception& e) {
  // Whatever else goes wrong (no memory for the pages' images) ends with a message, never with an
  // abort.
  std::cerr << "tensiovex-print: " << e.what() << "\n";
  return 2;
}
