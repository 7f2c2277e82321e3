/*
 * Finds a console font on the host and rearranges its glyphs into code page 437 order.
 * LoadHostTextModeFont tries a list of paths, LoadConsoleFont unpacks one file into memory through
 * zlib, and ParseConsoleFont checks its header, maps Unicode code points to glyph numbers and
 * copies the bitmaps. A failure comes back as nullopt with the reason in *error, which must not be
 * null; the outer functions wrap the reason from the inner ones.
 */
#include "platform/sdl_text_font.h"

#include <zlib.h>

#include <map>

#include "platform/text_screen.h"

namespace tvx::platform {
namespace {

// The PC's own text-mode font is not ours to ship; the VGA 14-line fonts of Debian's
// console-setup-linux package (installed with kbd) are the same shapes and cover code page 437
// almost entirely (Uni2 lacks only a handful of rare symbols).
constexpr const char* kHostFonts[] = {
    "/usr/share/consolefonts/Uni2-VGA14.psf.gz",       "/usr/share/consolefonts/Uni1-VGA14.psf.gz",
    "/usr/share/consolefonts/Lat15-VGA14.psf.gz",      "/usr/share/consolefonts/Uni2-Fixed14.psf.gz",
    "/usr/share/kbd/consolefonts/default8x14.psfu.gz", "/usr/share/kbd/consolefonts/default8x14.psf.gz",
};

// A console font of a few hundred glyphs is a few tens of kilobytes; anything far larger is not
// one.
constexpr size_t kMaxFontBytes = 4u << 20;

// Built byte by byte, so alignment and host byte order do not matter. There is no bounds check:
// four bytes must exist from `at`, which the 32-byte header test ensures.
uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 |
         static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// Decodes one UTF-8 sequence of a PSF 2 Unicode table; false at a malformed one.
bool NextUtf8(const std::vector<uint8_t>& d, size_t& i, size_t end, char32_t* cp) {
  const uint8_t b = d[i];
  // The lead byte gives the length; a stray continuation byte (0x80 to 0xBF) gives 0 and is
  // refused. The caller must ensure i < end.
  int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (length == 0 || i + static_cast<size_t>(length) > end) return false;
  char32_t v = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (int j = 1; j < length; ++j) {
    const uint8_t c = d[i + static_cast<size_t>(j)];
    if ((c & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 96 88 starts as 2, becomes 0x96, then 0x2588.
    v = (v << 6) | (c & 0x3F);
  }
  // i moves only on success, so after a failure it still points at the bad sequence.
  i += static_cast<size_t>(length);
  *cp = v;
  return true;
}

}  // namespace

std::optional<TextModeFont> ParseConsoleFont(const std::vector<uint8_t>& d, std::string* error) {
  size_t glyphStart = 0;
  size_t glyphCount = 0;
  size_t glyphBytes = 0;
  size_t height = 0;
  size_t width = 0;
  bool hasTable = false;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2];
    glyphStart = 4;
    glyphCount = (mode & 0x01) ? 512 : 256;
    height = d[3];
    width = 8;
    glyphBytes = height;
    // Either bit means that a Unicode table follows the glyphs.
    hasTable = (mode & 0x06) != 0;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    // The glyph offset is read from the header, so a header longer than 32 bytes is stepped over.
    glyphStart = Le32(d, 8);
    hasTable = (Le32(d, 12) & 0x01) != 0;
    glyphCount = Le32(d, 16);
    glyphBytes = Le32(d, 20);
    height = Le32(d, 24);
    width = Le32(d, 28);
  } else {
    *error = "not a PSF console font";
    return std::nullopt;
  }
  // Must come before the size check: past this point glyphBytes is 14, so the division there
  // cannot be by zero.
  if (width != TextModeFont::kWidth || height != TextModeFont::kHeight || glyphBytes != height) {
    *error = "the font is " + std::to_string(width) + " x " + std::to_string(height) + ", not 8 x 14";
    return std::nullopt;
  }
  // The order matters: glyphStart is tested first so that the subtraction cannot wrap, and
  // dividing avoids multiplying an unchecked count. 256 glyphs need 3584 bytes after glyphStart.
  if (glyphCount == 0 || glyphCount > 65536 || glyphStart > d.size() ||
      (d.size() - glyphStart) / glyphBytes < glyphCount) {
    *error = "the font file is cut short";
    return std::nullopt;
  }
  const size_t tableStart = glyphStart + glyphCount * glyphBytes;

  // Unicode code point -> glyph index; the first glyph that names a code point keeps it.
  std::map<char32_t, size_t> byCode;
  if (hasTable) {
    size_t i = tableStart;
    size_t glyph = 0;
    bool inSequence = false;  // after the sequence mark, combining sequences are skipped
    // A table that ends early is no error: the glyphs it did not reach just have no code points.
    while (glyph < glyphCount && i < d.size()) {
      if (!psf2) {
        if (i + 2 > d.size()) break;
        const uint16_t u = static_cast<uint16_t>(d[i] | d[i + 1] << 8);
        i += 2;
        if (u == 0xFFFF) {
          ++glyph;
          inSequence = false;
        } else if (u == 0xFFFE) {
          inSequence = true;
        } else if (!inSequence) {
          byCode.emplace(u, glyph);
        }
      } else {
        const uint8_t b = d[i];
        // The two marks are tested before decoding because NextUtf8 would take 0xFF or 0xFE for
        // the lead byte of a four-byte character.
        if (b == 0xFF) {
          ++glyph;
          ++i;
          inSequence = false;
        } else if (b == 0xFE) {
          inSequence = true;
          ++i;
        } else {
          char32_t cp = 0;
          // Characters inside a skipped sequence are decoded too, since that is what moves i past
          // them.
          if (!NextUtf8(d, i, d.size(), &cp)) {
            *error = "the font's Unicode table is damaged";
            return std::nullopt;
          }
          if (!inSequence) byCode.emplace(cp, glyph);
        }
      }
    }
  }

  TextModeFont font;
  auto copyGlyph = [&](size_t glyph, std::array<uint8_t, TextModeFont::kHeight>& to) {
    const uint8_t* from = d.data() + glyphStart + glyph * glyphBytes;
    for (int r = 0; r < TextModeFont::kHeight; ++r) to[static_cast<size_t>(r)] = from[r];
  };
  if (!hasTable) {
    // Without a table the glyph number is the character code. A 512-glyph font gives only its
    // first half, and a shorter one leaves the rest blank.
    for (size_t c = 0; c < 256 && c < glyphCount; ++c) copyGlyph(c, font.glyphs[c]);
    return font;
  }
  const auto replacement = byCode.find(0xFFFD);
  for (int c = 1; c < 256; ++c) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(c));
    auto it = byCode.find(cp);
    // When the font has no U+FFFD either, `it` is still end() and the character keeps its zeroed,
    // blank glyph.
    if (it == byCode.end()) it = replacement;
    if (it != byCode.end()) copyGlyph(it->second, font.glyphs[static_cast<size_t>(c)]);
  }
  return font;  // character 0 stays blank, as on the PC
}

std::optional<TextModeFont> LoadConsoleFont(const std::string& path, std::string* error) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads uncompressed files as they are
  if (f == nullptr) {
    *error = path + ": cannot be opened";
    return std::nullopt;
  }
  std::vector<uint8_t> data;
  uint8_t chunk[16384];
  for (;;) {
    const int n = gzread(f, chunk, sizeof chunk);
    if (n < 0) {
      gzclose(f);
      *error = path + ": cannot be read";
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
    // Checked after each chunk on the unpacked size, so a small file that expands enormously is
    // stopped at most one chunk past the limit.
    if (data.size() > kMaxFontBytes) {
      gzclose(f);
      *error = path + ": too large for a console font";
      return std::nullopt;
    }
  }
  gzclose(f);
  std::string why;
  std::optional<TextModeFont> font = ParseConsoleFont(data, &why);
  if (!font) {
    *error = path + ": " + why;
    return std::nullopt;
  }
  font->source = path;
  return font;
}

std::optional<TextModeFont> LoadHostTextModeFont(std::string* error) {
  std::string why;
  // The first font that loads wins. `why` is overwritten at each failure, so the final message
  // explains only the last path.
  for (const char* path : kHostFonts) {
    std::optional<TextModeFont> font = LoadConsoleFont(path, &why);
    if (font) return font;
  }
  *error = "no 8 x 14 console font found (last tried " + why + ")";
  return std::nullopt;
}

}  // namespace tvx::platform
