#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvx::platform {

// The 8 x 14 character cells of the window's text mode, in code page 437 order: one byte per
// pixel row, the leftmost pixel in the top bit.
struct TextModeFont {
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 14;
  std::array<std::array<uint8_t, kHeight>, 256> glyphs{};
  std::string source;  // the file it came from
};

// Reads an 8 x 14 Linux console font (PSF 1 or 2, gzip-compressed or plain) and places its
// glyphs at their code page 437 positions through the font's Unicode table (a font without one
// is taken to be in code page 437 order). Characters the font lacks show its replacement glyph,
// or stay blank.
std::optional<TextModeFont> LoadConsoleFont(const std::string& path, std::string* error);
// The same from bytes already read (and uncompressed).
std::optional<TextModeFont> ParseConsoleFont(const std::vector<uint8_t>& data, std::string* error);

// The host's console fonts tried for the text mode, best code page 437 coverage first.
std::optional<TextModeFont> LoadHostTextModeFont(std::string* error);

}  // namespace tvx::platform
