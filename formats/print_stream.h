#pragma once
// Reading back the print streams the drivers send (Epson bit-image passes, HP PCL raster rows)
// and plain text, as pages of dots or of text lines: what the printer would have put on paper.
#include <cstdint>
#include <string>
#include <vector>

namespace tvx {

struct PrintedPage {
  enum class Kind { Dots, Text } kind = Kind::Dots;
  // Dots: width x height, one byte per dot (1 = ink), at dpiX x dpiY, placed at the given
  // offset from the page's top-left corner.
  int width = 0;
  int height = 0;
  double dpiX = 90;
  double dpiY = 72;
  double leftInches = 0;
  double topInches = 0;
  std::vector<uint8_t> dots;
  // Text: lines of code page 437 bytes.
  std::vector<std::string> lines;
  // Bytes met on the page that no print job sends there (control codes among text but tab, CR,
  // LF, form feed and the DOS end of file; text between the commands of a page of dots; an
  // unknown command): a page that has any is no print job's, but noise read as one.
  size_t strayBytes = 0;

  bool dot(int x, int y) const { return dots[static_cast<size_t>(y) * width + x] != 0; }
};

// Splits a stream into pages. Epson bit images make one page per job; each PCL form feed ends a
// page; text outside graphics becomes text lines. Returns false with `error` set for a stream
// that ends inside a command or announces more data than it holds.
bool ReadPrintStream(const std::vector<uint8_t>& stream, std::vector<PrintedPage>* pages, std::string* error);

// A text page holding more lines than a sheet takes goes on over as many sheets as it needs, as
// the printer would feed the rest onto the next one (the clinical table is longer than one
// sheet within its margins). Pages of dots are kept as they are.
std::vector<PrintedPage> PaginateText(const std::vector<PrintedPage>& pages, size_t linesPerPage);

}  // namespace tvx
