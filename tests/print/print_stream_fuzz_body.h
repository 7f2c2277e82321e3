/*
 * Checks that whatever the reader accepts holds together, and returns an empty string or the rule
 * that was broken. Refusing a stream is a valid outcome, provided the reader gives a reason.
 */
#pragma once
// One fuzz input as a print stream (tensiovex-print reads any file it is given): split into
// pages, the text pages laid out over sheets.
#include <span>
#include <string>
#include <vector>

#include "formats/print_stream.h"
#include "tests/fuzz.h"

namespace tvx::testing {

inline std::string RunPrintStreamOnBytes(std::span<const uint8_t> bytes) {
  const std::vector<uint8_t> stream(bytes.begin(), bytes.end());
  std::vector<PrintedPage> pages;
  std::string error;
  if (!ReadPrintStream(stream, &pages, &error))
    return error.empty() ? "a refused stream without a reason" : "";
  size_t lines = 0;
  for (const PrintedPage& page : pages) {
    if (page.kind == PrintedPage::Kind::Dots) {
      if (page.width <= 0 || page.height <= 0) return "an empty page of dots";
      // Both factors are widened before multiplying, since an int product could overflow; the
      // check above has already ruled out negative sizes.
      if (page.dots.size() != static_cast<size_t>(page.width) * static_cast<size_t>(page.height))
        return "a page of dots whose size is not its width by its height";
    } else {
      lines += page.lines.size();
    }
  }
  // One line per sheet forces a break after every line. With 66, a text of 68 lines would need a
  // second sheet.
  for (const size_t perSheet : {size_t{1}, size_t{66}}) {
    size_t laidOut = 0;
    for (const PrintedPage& sheet : PaginateText(pages, perSheet)) {
      if (sheet.kind != PrintedPage::Kind::Text) continue;
      if (sheet.lines.size() > perSheet) return "a sheet holding more lines than it takes";
      laidOut += sheet.lines.size();
    }
    if (laidOut != lines) return "lines lost or added over the sheets";
  }
  return {};
}

}  // namespace tvx::testing
