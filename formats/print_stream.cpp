#include "formats/print_stream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tvx {
namespace {

constexpr uint8_t kEsc = 0x1B;
// No page of the printers these drivers feed comes near this many dots either way (a LaserJet
// row is 648, a screen on an Epson at most 720 across and 480 down); a stream that would draw
// beyond it is damaged, and is refused rather than given all the memory it asks for.
constexpr size_t kMaxPageDots = 8192;

// Builds a page of dots that grows as rows arrive.
struct DotCanvas {
  PrintedPage page;
  void Ensure(int w, int h) {
    if (w <= page.width && h <= page.height) return;
    if (w <= page.width) {
      // Rows are added below a page of the same width: the dots already set stay where they
      // are, and the vector grows by doubling, so a long job is not copied row after row.
      page.dots.resize(static_cast<size_t>(page.width) * static_cast<size_t>(h), 0);
      page.height = h;
      return;
    }
    const int nw = w > page.width ? w : page.width;
    const int nh = h > page.height ? h : page.height;
    std::vector<uint8_t> grown(static_cast<size_t>(nw) * static_cast<size_t>(nh), 0);
    for (int y = 0; y < page.height; ++y) {
      for (int x = 0; x < page.width; ++x) grown[static_cast<size_t>(y) * nw + x] = page.dot(x, y);
    }
    page.dots.swap(grown);
    page.width = nw;
    page.height = nh;
  }
  void Set(int x, int y) {
    Ensure(x + 1, y + 1);
    page.dots[static_cast<size_t>(y) * page.width + x] = 1;
  }
};

class StreamReader {
 public:
  StreamReader(const std::vector<uint8_t>& s, std::vector<PrintedPage>* pages) : s_(s), pages_(pages) {}

  bool Run(std::string* error) {
    while (i_ < s_.size()) {
      const uint8_t b = s_[i_++];
      if (b == kEsc) {
        if (!Escape(error)) return false;
      } else if (b == 0x0A) {
        LineFeed();
      } else if (b == 0x0D) {
        column_ = 0;
      } else if (b == 0x0C) {
        FormFeed();
      } else if (b == 0x07 || b == 0x00) {
        Stray();
      } else {
        TextByte(b);
      }
    }
    FlushText();
    FlushDots();
    return true;
  }

 private:
  bool Need(size_t n, std::string* error) {
    if (i_ + n <= s_.size()) return true;
    *error = "the stream ends inside a command at byte " + std::to_string(i_);
    return false;
  }

  bool TooLarge(std::string* error) {
    *error = "the stream draws beyond " + std::to_string(kMaxPageDots) + " dots on a page at byte " +
             std::to_string(i_);
    return false;
  }

  bool Escape(std::string* error) {
    if (!Need(1, error)) return false;
    const uint8_t c = s_[i_++];
    switch (c) {
      case 'A':  // line spacing n/72 inch; the first command of an Epson job
        if (!Need(1, error)) return false;
        if (inEpson_) FlushDots();
        lineDots_ = s_[i_++];
        dpiY_ = 72;
        return true;
      case '3':  // line spacing n/180 inch: 8-dot graphics print at 60 dots per inch down
        if (!Need(1, error)) return false;
        if (inEpson_) FlushDots();
        lineDots_ = s_[i_++] / 3;
        dpiY_ = 60;
        return true;
      case '0':
      case '2':
        // The spacing reset is the last command of an Epson job: its page is done, and what
        // follows (the clinical table's text, say) is read as text again.
        if (inEpson_) FlushDots();
        return true;
      case '*':
        if (!Need(1, error)) return false;
        if (std::islower(s_[i_])) return Pcl(error);
        return EpsonImage(error);
      default:
        Stray();
        return true;  // a command these drivers never send: ignored like an unknown printer command
    }
  }

  bool EpsonImage(std::string* error) {
    if (!Need(3, error)) return false;
    i_ += 1;  // the mode: 8-dot bit image
    const size_t n = s_[i_] | (s_[i_ + 1] << 8);
    i_ += 2;
    if (!Need(n, error)) return false;
    if (column_ + n > kMaxPageDots || static_cast<size_t>(epsonRow_) + 8 > kMaxPageDots)
      return TooLarge(error);
    FlushText();
    inEpson_ = true;
    dots_.page.dpiX = 90;
    dots_.page.dpiY = dpiY_;
    for (size_t c = 0; c < n; ++c) {
      const uint8_t column = s_[i_ + c];
      for (int bit = 0; bit < 8; ++bit) {
        if (column & (0x80 >> bit)) dots_.Set(static_cast<int>(column_ + c), epsonRow_ + bit);
      }
    }
    dots_.Ensure(static_cast<int>(column_ + n), epsonRow_ + 8);
    column_ += n;
    i_ += n;
    return true;
  }

  // PCL: ESC "*" group, then values each followed by a parameter letter; an upper-case letter
  // ends the command.
  bool Pcl(std::string* error) {
    const uint8_t group = s_[i_++];
    for (;;) {
      size_t start = i_;
      while (i_ < s_.size() && (std::isdigit(s_[i_]) || s_[i_] == '.' || s_[i_] == '-' || s_[i_] == '+'))
        ++i_;
      if (!Need(1, error)) return false;
      const long value = std::strtol(
          std::string(s_.begin() + static_cast<long>(start), s_.begin() + static_cast<long>(i_)).c_str(),
          nullptr, 10);
      // A command whose last parameter letter is lower case ("*p300x400y") is ended by whatever
      // is not a parameter, normally the ESC of the next command, which must not be swallowed.
      if (!std::isalpha(s_[i_])) return true;
      const uint8_t param = s_[i_++];
      const uint8_t upper = static_cast<uint8_t>(std::toupper(param));
      if (!PclCommand(group, upper, value, error)) return false;
      if (std::isupper(param)) return true;
    }
  }

  bool PclCommand(uint8_t group, uint8_t param, long value, std::string* error) {
    if (group == 'p' && param == 'X') pclX_ = value;
    if (group == 'p' && param == 'Y') pclY_ = value;
    if (group == 't' && param == 'R') pclDpi_ = value > 0 ? value : 100;
    if (group == 'r' && param == 'A') {
      FlushText();
      inPcl_ = true;
      dots_.page.dpiX = dots_.page.dpiY = static_cast<double>(pclDpi_);
      dots_.page.leftInches = static_cast<double>(pclX_) / 300.0;
      dots_.page.topInches = static_cast<double>(pclY_) / 300.0;
    }
    if (group == 'b' && param == 'W') {
      const size_t n = static_cast<size_t>(value < 0 ? 0 : value);
      if (!Need(n, error)) return false;
      if (n * 8 > kMaxPageDots || static_cast<size_t>(pclRow_) + 1 > kMaxPageDots) return TooLarge(error);
      for (size_t k = 0; k < n; ++k) {
        for (int bit = 0; bit < 8; ++bit) {
          if (s_[i_ + k] & (0x80 >> bit)) dots_.Set(static_cast<int>(k * 8 + bit), pclRow_);
        }
      }
      dots_.Ensure(static_cast<int>(n * 8), pclRow_ + 1);
      ++pclRow_;
      i_ += n;
    }
    return true;
  }

  void LineFeed() {
    if (inEpson_) {
      // Held at the limit, so no run of line feeds can overflow the row; an image below it is
      // refused.
      if (static_cast<size_t>(epsonRow_) <= kMaxPageDots) epsonRow_ += lineDots_;
    } else {
      FlushTextLine();
    }
  }

  void FormFeed() {
    if (inPcl_ || inEpson_) {
      FlushDots();
    } else {
      FlushTextLine();
      FlushText();
    }
  }

  // A byte that no print job sends where it stands: the page it falls on is no print job's.
  void Stray() {
    if (inEpson_ || inPcl_) {
      ++dots_.page.strayBytes;
    } else {
      ++text_.strayBytes;
    }
  }

  void TextByte(uint8_t b) {
    // A job of dots sends no text between its commands; text holds no control codes but tab
    // and the DOS end of file.
    if (inEpson_ || inPcl_) ++text_.strayBytes;
    if ((b < 0x20 && b != 0x09 && b != 0x1A) || inEpson_ || inPcl_) Stray();
    line_ += static_cast<char>(b);
    haveText_ = true;
  }
  void FlushTextLine() {
    text_.lines.push_back(line_);
    line_.clear();
    haveText_ = true;
  }
  void FlushText() {
    if (!line_.empty()) FlushTextLine();
    if (haveText_) {
      text_.kind = PrintedPage::Kind::Text;
      pages_->push_back(text_);
    }
    text_ = PrintedPage{};
    haveText_ = false;
  }
  void FlushDots() {
    if (dots_.page.width > 0 && dots_.page.height > 0) pages_->push_back(dots_.page);
    dots_ = DotCanvas{};
    inPcl_ = inEpson_ = false;
    pclRow_ = epsonRow_ = 0;
    column_ = 0;
  }

  const std::vector<uint8_t>& s_;
  std::vector<PrintedPage>* pages_;
  size_t i_ = 0;
  DotCanvas dots_;
  PrintedPage text_;
  std::string line_;
  bool haveText_ = false;
  bool inEpson_ = false;
  bool inPcl_ = false;
  int lineDots_ = 8;
  double dpiY_ = 72;
  int epsonRow_ = 0;
  size_t column_ = 0;
  long pclX_ = 0;
  long pclY_ = 0;
  long pclDpi_ = 100;
  int pclRow_ = 0;
};

}  // namespace

bool ReadPrintStream(const std::vector<uint8_t>& stream, std::vector<PrintedPage>* pages,
                     std::string* error) {
  StreamReader reader(stream, pages);
  return reader.Run(error);
}

std::vector<PrintedPage> PaginateText(const std::vector<PrintedPage>& pages, size_t linesPerPage) {
  std::vector<PrintedPage> out;
  for (const PrintedPage& page : pages) {
    if (page.kind != PrintedPage::Kind::Text || linesPerPage == 0 || page.lines.size() <= linesPerPage) {
      out.push_back(page);
      continue;
    }
    for (size_t first = 0; first < page.lines.size(); first += linesPerPage) {
      PrintedPage sheet;
      sheet.kind = PrintedPage::Kind::Text;
      const size_t last = std::min(page.lines.size(), first + linesPerPage);
      sheet.lines.assign(page.lines.begin() + static_cast<long>(first),
                         page.lines.begin() + static_cast<long>(last));
      out.push_back(std::move(sheet));
    }
  }
  return out;
}

}  // namespace tvx
