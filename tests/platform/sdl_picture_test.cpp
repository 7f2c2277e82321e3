#include "platform/sdl_picture.h"

#include <gtest/gtest.h>

#include "platform/sdl_text_font.h"

using tvx::platform::FitFourByThree;
using tvx::platform::Framebuffer;
using tvx::platform::kTextPictureHeight;
using tvx::platform::kTextPictureWidth;
using tvx::platform::ParseConsoleFont;
using tvx::platform::PictureRect;
using tvx::platform::RenderFramebuffer;
using tvx::platform::RenderTextScreen;
using tvx::platform::TextModeFont;
using tvx::platform::TextScreen;

TEST(SdlPicture, FitsTheMonitorShapeIntoAnyWindow) {
  struct FitCase {
    int w, h;
    PictureRect want;
  };
  const FitCase cases[] = {
      {960, 720, {0, 0, 960, 720}},     // exactly 4:3
      {1280, 720, {160, 0, 960, 720}},  // wide: bars left and right
      {800, 900, {0, 150, 800, 600}},   // tall: bars above and below
      {1001, 750, {0, 0, 1000, 750}},   // rounding never grows the picture past the window
      {1, 1, {0, 0, 1, 0}},
      {0, 600, {0, 0, 0, 0}},
  };
  for (const FitCase& c : cases) {
    const PictureRect r = FitFourByThree(c.w, c.h);
    EXPECT_EQ(r, c.want) << c.w << "x" << c.h;
    EXPECT_LE(r.x + r.w, c.w);
    EXPECT_LE(r.y + r.h, c.h);
  }
}

TEST(SdlPicture, FramebufferColoursComeFromThePalette) {
  Framebuffer fb;
  fb.SetMode(720, 348, true);
  fb.at(0, 0) = 15;
  fb.at(719, 347) = 15;
  fb.at(1, 0) = 0;
  std::vector<uint32_t> out;
  RenderFramebuffer(fb, out);
  ASSERT_EQ(out.size(), 720u * 348u);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[1], 0xFF000000u);
  EXPECT_EQ(out.back(), 0xFFFFFFFFu);

  fb.SetMode(640, 350, false);
  fb.at(3, 2) = 6;  // brown, not dark yellow
  RenderFramebuffer(fb, out);
  EXPECT_EQ(out[2 * 640 + 3], 0xFFAA5500u);
}

TEST(SdlPicture, TextCellsUseGlyphAttributeAndCursor) {
  TextModeFont font;
  font.glyphs['X'].fill(0x81);  // a left and a right column
  TextScreen text;
  text.Reset();
  text.at(0, 1) = TextScreen::Cell{'X', 0x1E};    // yellow on blue
  text.at(24, 79) = TextScreen::Cell{'X', 0xCF};  // blink bit: shown steady, background red
  text.cursorRow = 2;
  text.cursorCol = 3;
  std::vector<uint32_t> out;
  RenderTextScreen(text, &font, out);
  ASSERT_EQ(out.size(), static_cast<size_t>(kTextPictureWidth) * kTextPictureHeight);
  auto px = [&](int x, int y) { return out[static_cast<size_t>(y) * kTextPictureWidth + x]; };
  EXPECT_EQ(px(8, 0), 0xFFFFFF55u);  // glyph pixel, foreground
  EXPECT_EQ(px(9, 0), 0xFF0000AAu);  // background
  EXPECT_EQ(px(15, 13), 0xFFFFFF55u);
  EXPECT_EQ(px(639, 349), 0xFFFFFFFFu);
  EXPECT_EQ(px(638, 349), 0xFFAA0000u);
  // The cursor: an underline on lines 11 and 12 of its cell, nothing on the others.
  EXPECT_EQ(px(24, 2 * 14 + 11), 0xFFAAAAAAu);
  EXPECT_EQ(px(31, 2 * 14 + 12), 0xFFAAAAAAu);
  EXPECT_EQ(px(24, 2 * 14 + 10), 0xFF000000u);
  EXPECT_EQ(px(24, 2 * 14 + 13), 0xFF000000u);
}

namespace {

// A PSF 2 font of `glyphs` 8 x 14 glyphs, glyph g filled with byte g + 1, and a Unicode table.
std::vector<uint8_t> MakePsf2(uint32_t glyphs, const std::vector<std::string>& table) {
  std::vector<uint8_t> d;
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le32(0x864AB572u);
  le32(0);
  le32(32);
  le32(table.empty() ? 0 : 1);
  le32(glyphs);
  le32(14);
  le32(14);
  le32(8);
  for (uint32_t g = 0; g < glyphs; ++g) d.insert(d.end(), 14, static_cast<uint8_t>(g + 1));
  for (const std::string& entry : table) {
    d.insert(d.end(), entry.begin(), entry.end());
    d.push_back(0xFF);
  }
  return d;
}

}  // namespace

TEST(SdlTextFont, PlacesGlyphsByTheirUnicodeNames) {
  // Glyph 0 is "?" and the replacement character, glyph 1 is "A", glyph 2 is "à" (also named
  // by a combining sequence, which must not steal another name), glyph 3 is "═".
  const auto data = MakePsf2(4, {"?\xEF\xBF\xBD", "A",
                                 "\xC3\xA0\xFE"
                                 "a\xCC\x80",
                                 "\xE2\x95\x90"});
  std::string error;
  const auto font = ParseConsoleFont(data, &error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->glyphs['A'][0], 2);
  EXPECT_EQ(font->glyphs[0x85][13], 3);  // à
  EXPECT_EQ(font->glyphs[0xCD][0], 4);   // ═
  EXPECT_EQ(font->glyphs['a'][0], 1);    // not in the font: the replacement glyph
  EXPECT_EQ(font->glyphs[0][0], 0);      // character 0 is blank
}

TEST(SdlTextFont, RejectsWhatIsNotAnEightByFourteenFont) {
  std::string error;
  EXPECT_FALSE(ParseConsoleFont({}, &error));
  EXPECT_FALSE(ParseConsoleFont({'h', 'e', 'l', 'l', 'o'}, &error));

  auto cut = MakePsf2(256, {});
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(ParseConsoleFont(cut, &error));
  EXPECT_NE(error.find("cut short"), std::string::npos);

  // A PSF 1 font of 16 lines.
  std::vector<uint8_t> tall = {0x36, 0x04, 0x00, 16};
  tall.resize(4 + 256 * 16);
  EXPECT_FALSE(ParseConsoleFont(tall, &error));
  EXPECT_NE(error.find("8 x 16"), std::string::npos);

  auto badTable = MakePsf2(2, {"A", "\xC3"});
  EXPECT_FALSE(ParseConsoleFont(badTable, &error));
}

TEST(SdlTextFont, PsfOneWithoutTableIsInCodePageOrder) {
  std::vector<uint8_t> d = {0x36, 0x04, 0x00, 14};
  for (int g = 0; g < 256; ++g) d.insert(d.end(), 14, static_cast<uint8_t>(g));
  std::string error;
  const auto font = ParseConsoleFont(d, &error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->glyphs[0x85][0], 0x85);
  EXPECT_EQ(font->glyphs[0xFF][13], 0xFF);
}

TEST(SdlTextFont, TheHostFontHasThePcShapes) {
  std::string error;
  const auto font = tvx::platform::LoadHostTextModeFont(&error);
  if (!font) GTEST_SKIP() << error;
  // The VGA's "A"; fonts differ in how far the legs reach down.
  const uint8_t letterA[] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6};
  for (size_t row = 0; row < sizeof letterA; ++row) EXPECT_EQ(font->glyphs['A'][row], letterA[row]) << row;
  EXPECT_NE(font->glyphs[0x85], font->glyphs['a']);  // à has its accent
  EXPECT_NE(font->glyphs[0x85], (std::array<uint8_t, 14>{}));
}
