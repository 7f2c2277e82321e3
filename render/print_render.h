#pragma once
// The pages of a print stream drawn as the printer would have put them on the sheet: pages of
// dots at the printer's own resolution inside its printable area, and text at ten characters
// and six lines to the inch. Both tensiovex-print and the CUPS printer of measure draw with it,
// so a copy from either is the same.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/print_stream.h"
#include "platform/framebuffer.h"

namespace tvx::render {

// The sheet the pages go on (the printers' own paper is US letter).
struct Sheet {
  double widthInches = 8.5;
  double heightInches = 11.0;
};

// No printer puts a dot nearer the edge of the sheet than this: the Epson's print head starts
// here, and the LaserJet's cursor positions count from here.
inline constexpr double kPrintableMargin = 0.25;
// The margins of a text page, and the text lines a sheet takes between them.
inline constexpr double kTextMargin = 0.5;
inline constexpr double kTextDpi = 100;  // a text page as an image
size_t LinesPerSheet(const Sheet& sheet);

// Reads a stream into the pages it puts on paper, text longer than a sheet going on over the
// next. False with `error` set for a damaged stream, or one that holds no print job at all (an
// empty file, or bytes that are no printer's: a picture, a program). A text page holding bytes
// that no print job sends is left out with a line in `warnings`, when other pages are real.
bool ReadSheets(const std::vector<uint8_t>& stream, const Sheet& sheet, std::vector<PrintedPage>* pages,
                std::string* error, std::vector<std::string>* warnings = nullptr);

// Where a page of dots lies on the sheet, counted in its own dots from the sheet's top-left
// corner (rounded to the nearest dot, so the images and the PDF agree to the dot).
struct DotOrigin {
  int x = 0;
  int y = 0;
};
DotOrigin PlaceDots(const PrintedPage& page);

// The whole sheet of one page as a two-colour image: ink colour 0, paper colour 15. A page of
// dots at its own resolution (one pixel per dot), a text page at kTextDpi.
platform::Framebuffer RenderPageImage(const PrintedPage& page, const Sheet& sheet);

// Every page, in order, as one PDF document of `sheet`-sized pages; a page of dots is one image
// at the printer's resolution, never smoothed. False when cairo could not make it.
bool RenderPdf(const std::vector<PrintedPage>& pages, const Sheet& sheet, std::vector<uint8_t>* pdf);

// ReadSheets and RenderPdf in one: what a print queue is given for a stream.
bool RenderStreamPdf(const std::vector<uint8_t>& stream, const Sheet& sheet, std::vector<uint8_t>* pdf,
                     std::string* error);

}  // namespace tvx::render
