// tensiovex-print: renders a print stream of the program (Epson FX/LQ, HP LaserJet, or the plain
// text of a clinical table) to PNG images or a PDF, or sends it to a CUPS printer, so a paper
// copy can come from any printer.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/cups.h"
#include "platform/png_writer.h"
#include "platform/timing.h"
#include "platform/version.h"
#include "render/print_render.h"
#include "tools/tool_usage.h"

namespace {

// The first page keeps the given name and later ones get their page number before the extension:
// index 1 of "out.png" gives "out-2.png".
std::string PageFileName(const std::string& out, size_t index) {
  if (index == 0) return out;
  const size_t dot = out.rfind('.');
  if (dot == std::string::npos) return out + "-" + std::to_string(index + 1);
  return out.substr(0, dot) + "-" + std::to_string(index + 1) + out.substr(dot);
}

// Lower-cased so that "REPORT.PDF" is accepted like "report.pdf". The lambda takes unsigned char
// because tolower is undefined for negative values.
std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Returns the exit status, so main can report and leave in one statement.
int Fail(const std::string& message) {
  std::cerr << "tensiovex-print: " << message << "\n";
  return 2;
}

}  // namespace

// The function-level try also covers the setup of the options, not just the rendering.
int main(int argc, char** argv) try {
  CLI::App app{"tensiovex-print: render a print stream (Epson, LaserJet or text) to PNG or PDF, or print it"};
  tvx::platform::AddVersionFlag(app, "tensiovex-print");
  std::string stream;
  std::string out;
  std::string queue;
  app.add_option("STREAM", stream, "the print stream, e.g. LPT1.PRN")->required();
  auto* outOption = app.add_option("--out", out, "FILE.png (one image per page, FILE-2.png ...) or FILE.pdf");
  // The queue name may be left out, so whether printing was asked for is read from the option's
  // count, not from the string.
  auto* printOption = app.add_option("--print", queue,
                                     "send the rendered pages to a CUPS queue (default: the default printer)")
                          ->expected(0, 1);
  // A value here means the run is over, and it becomes the exit status.
  if (const auto status = tvx::tools::ParseCommandLine(app, argc, argv, "tensiovex-print", 2)) return *status;
  if (outOption->count() == 0 && printOption->count() == 0)
    return Fail("--out or --print is required (see --help)");
  const bool toFile = outOption->count() > 0;
  const std::string ext = toFile ? Extension(out) : "";
  // Checked before the stream is opened, so a wrong name costs no reading or rendering.
  if (toFile && ext != ".png" && ext != ".pdf") return Fail("--out wants FILE.png or FILE.pdf, not " + out);

  std::ifstream in(stream, std::ios::binary);
  if (!in) return Fail("cannot read " + stream);
  // The bytes are kept whole because they are laid out afresh for each sheet size. The extra
  // parentheses stop the line from being parsed as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  // A damaged stream is told before any printer is asked.
  {
    // A trial reading on the default sheet; its pages are dropped and only success or the error
    // counts.
    std::vector<tvx::PrintedPage> pages;
    std::string error;
    if (!tvx::render::ReadSheets(bytes, tvx::render::Sheet{}, &pages, &error))
      return Fail(stream + ": " + error);
  }
  size_t pageCount = 0;
  if (toFile) {
    const tvx::render::Sheet sheet;
    std::vector<tvx::PrintedPage> pages;
    std::string error;
    std::vector<std::string> warnings;
    // The only reading that collects warnings, so none is shown twice when a file and a print are
    // both asked for.
    if (!tvx::render::ReadSheets(bytes, sheet, &pages, &error, &warnings)) return Fail(stream + ": " + error);
    for (const std::string& w : warnings) std::cerr << "tensiovex-print: " << stream << ": " << w << "\n";
    if (ext == ".pdf") {
      std::vector<uint8_t> pdf;
      if (!tvx::render::RenderPdf(pages, sheet, &pdf)) return Fail("cannot render " + stream);
      std::ofstream f(out, std::ios::binary);
      f.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
      // Closing first flushes the buffer, so a full disk shows in the test that follows.
      f.close();
      if (!f) return Fail("cannot write " + out);
    } else {
      // Pages are rendered and written one at a time, so only one image is held; a failure leaves
      // the earlier files in place.
      for (size_t i = 0; i < pages.size(); ++i) {
        const std::string name = PageFileName(out, i);
        if (!tvx::platform::WritePng(tvx::render::RenderPageImage(pages[i], sheet), name)) {
          return Fail("cannot write " + name);
        }
      }
    }
    pageCount = pages.size();
  }
  if (printOption->count() > 0) {
    tvx::platform::CupsJob job;
    job.queue = queue;
    job.title = "Tensiovex " + std::filesystem::path(stream).filename().string();
    size_t printed = 0;
    // The sheet's size arrives as arguments, so the stream is read again and laid out for that
    // width and height instead of reusing the file's pages. The lambda refers to bytes and printed
    // in main, which outlive the submit call.
    const tvx::platform::CupsDocument document = [&](double width, double height, std::vector<uint8_t>* pdf,
                                                     std::string* error) {
      const tvx::render::Sheet sheet{width, height};
      std::vector<tvx::PrintedPage> pages;
      if (!tvx::render::ReadSheets(bytes, sheet, &pages, error)) return false;
      printed = pages.size();
      if (!tvx::render::RenderPdf(pages, sheet, pdf)) {
        *error = "the pages could not be rendered as PDF";
        // False with a message in error tells the submitter that there is no document.
        return false;
      }
      return true;
    };
    std::string error;
    if (!tvx::platform::SubmitCupsJob(job, document, tvx::platform::timing::kPrinterBusyLimit, &error)) {
      return Fail(stream + ": " + error);
    }
    // With both outputs the file's page count is the one reported, since the printer's sheet may
    // divide the stream differently.
    if (!toFile) pageCount = printed;
  }
  std::cout << pageCount << (pageCount == 1 ? " page\n" : " pages\n");
  return 0;
} catch (const std::exception& e) {
  // Whatever else goes wrong (no memory for the pages' images) ends with a message, never with an
  // abort.
  std::cerr << "tensiovex-print: " << e.what() << "\n";
  // The same status as Fail gives, so callers see one code for failures.
  return 2;
}
