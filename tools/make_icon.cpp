// Draws the program's icon from the title screen's own curves: the heart and one beat of the
// pulse trace on its base line, in the title screen's colours. Writes tensiovex.svg and
// tensiovex-N.png for the usual sizes into the folder given. Run by the build.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "screen/title_curves.h"

namespace {

// The icon is the 180-unit square around the heart; one unit is one VGA pixel. A logical y is a
// quarter of the animation's vertical unit, five VGA row units of 12 pixels: 15 pixels.
constexpr double kSide = 180;
constexpr double kTop = 3;  // centres the heart, whose drawn extent is y 21 to 165
constexpr double kYScale = 15;
constexpr double kCorner = 28;
// The title screen's background (colour 9); the heart in light red (colour 12) rather than the
// brown its exclusive-or drawing leaves on that blue, which would vanish at small sizes; the
// trace white (colour 15) as drawn.
constexpr uint32_t kBackground = tvx::platform::kDefaultPalette[9];
constexpr uint32_t kEdge = tvx::platform::kDefaultPalette[1];
constexpr uint32_t kHeart = tvx::platform::kDefaultPalette[12];
constexpr uint32_t kTrace = tvx::platform::kDefaultPalette[15];
constexpr double kHeartWidth = 9;
constexpr double kTraceWidth = 6;

struct Stroke {
  std::vector<tvx::LogicalCurve> curves;
  std::vector<std::pair<double, double>> lines;  // base line pieces, x from and to
  uint32_t colour;
  double width;
};

double X(int16_t x) { return x; }
double Y(int16_t y) { return y * kYScale - kTop; }

std::vector<Stroke> Picture() {
  Stroke heart{{std::begin(tvx::kTitleHeart), std::end(tvx::kTitleHeart)}, {}, kHeart, kHeartWidth};
  Stroke trace{{std::begin(tvx::kTitlePulse), std::end(tvx::kTitlePulse)},
               {{12, 50}, {130, kSide - 12}},
               kTrace,
               kTraceWidth};
  return {heart, trace};
}

std::string Hex(uint32_t rgb) {
  char s[8];
  std::snprintf(s, sizeof s, "#%06X", rgb & 0xFFFFFFu);
  return s;
}

void SetColour(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

std::string Num(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%g", v);
  return s;
}

bool WriteSvg(const std::string& path) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 " << kSide
      << " " << kSide << "\">\n"
      << "  <rect x=\"2\" y=\"2\" width=\"" << kSide - 4 << "\" height=\"" << kSide - 4 << "\" rx=\""
      << kCorner << "\" fill=\"" << Hex(kBackground) << "\" stroke=\"" << Hex(kEdge)
      << "\" stroke-width=\"4\"/>\n";
  const double base = Y(8);
  for (const Stroke& s : Picture()) {
    out << "  <path fill=\"none\" stroke=\"" << Hex(s.colour) << "\" stroke-width=\"" << s.width
        << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"";
    for (const auto& c : s.curves) {
      out << "M" << Num(X(c.p1.x)) << " " << Num(Y(c.p1.y)) << " C" << Num(X(c.p2.x)) << " " << Num(Y(c.p2.y))
          << " " << Num(X(c.p3.x)) << " " << Num(Y(c.p3.y)) << " " << Num(X(c.p4.x)) << " " << Num(Y(c.p4.y))
          << " ";
    }
    for (const auto& [from, to] : s.lines)
      out << "M" << Num(from) << " " << Num(base) << " H" << Num(to) << " ";
    out << "\"/>\n";
  }
  out << "</svg>\n";
  return static_cast<bool>(out);
}

// Thin strokes would fade out at the small sizes: no stroke is drawn finer than 1.3 pixels.
bool WritePng(const std::string& path, int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  const double scale = size / kSide;
  cairo_scale(cr, scale, scale);
  const double minWidth = 1.3 / scale;
  auto roundedSquare = [&](double inset, double r) {
    const double a = inset, b = kSide - inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, b - r, a + r, r, -M_PI / 2, 0);
    cairo_arc(cr, b - r, b - r, r, 0, M_PI / 2);
    cairo_arc(cr, a + r, b - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, a + r, a + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  };
  roundedSquare(2, kCorner);
  SetColour(cr, kBackground);
  cairo_fill_preserve(cr);
  SetColour(cr, kEdge);
  cairo_set_line_width(cr, std::max(4.0, minWidth * 0.8));
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double base = Y(8);
  for (const Stroke& s : Picture()) {
    for (const auto& c : s.curves) {
      cairo_move_to(cr, X(c.p1.x), Y(c.p1.y));
      cairo_curve_to(cr, X(c.p2.x), Y(c.p2.y), X(c.p3.x), Y(c.p3.y), X(c.p4.x), Y(c.p4.y));
    }
    for (const auto& [from, to] : s.lines) {
      cairo_move_to(cr, from, base);
      cairo_line_to(cr, to, base);
    }
    SetColour(cr, s.colour);
    cairo_set_line_width(cr, std::max(s.width, minWidth));
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = WriteSvg(folder + "/tensiovex.svg");
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    ok = WritePng(folder + "/tensiovex-" + std::to_string(size) + ".png", size) && ok;
  }
  cairo_debug_reset_static_data();
  if (!ok) std::fprintf(stderr, "make_icon: cannot write the icons in %s\n", folder.c_str());
  return ok ? 0 : 1;
}
