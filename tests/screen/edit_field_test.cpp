// The line editor's key table, buffer rules, beeps and cursor marks.
#include "screen/edit_field.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "screen/font8x14.h"
#include "screen/widgets.h"
#include "tests/screen/screen_fixture.h"

namespace tvx::testing {
namespace {

// Feeds scripted keys to the line editor, then checks the buffer it left, the beeps counted by the
// host and the pixels on the screen. Run builds a fresh host and screen for each script, so beeps
// and cursor state do not carry over between cases. The cursor tests rely on XOR: a mark drawn
// twice at the same place vanishes.
constexpr int16_t kX = 200;
constexpr int16_t kY = 100;

class EditFieldTest : public ScreenTest {
 protected:
  struct Outcome {
    EditResult result;
    std::string text;  // the buffer up to the first 0xEE (never touched)
    uint64_t beeps;
  };
  Outcome Run(const std::string& script, bool allowEmpty, uint8_t max = 9) {
    Start(kVga, script);
    Paint(9);
    // The fill marks bytes the editor did not write, and the loop below stops at the first one.
    // The text therefore shows whether a closing & was stored; a script that stores 0xEE itself
    // would be cut short there.
    buffer.fill(0xEE);
    const EditResult r = allowEmpty ? EditFieldAllowEmpty(s(), kX, kY, buffer.data(), max)
                                    : EditField(s(), kX, kY, buffer.data(), max);
    std::string text;
    for (uint8_t b : buffer) {
      if (b == 0xEE) break;
      text += static_cast<char>(b);
    }
    return {r, text, host->host->beepCount()};
  }
  // The cell at x shows the character in white over the background.
  bool CellShows(int x, uint8_t code) {
    for (int r = 0; r < 12; ++r)  // rows 12 and 13 may carry the cursor mark
      for (int j = 0; j < 8; ++j) {
        // A glyph takes 14 bytes, one a row, with the leftmost pixel in the high bit: row 2 of A
        // (code 65) is byte 65 x 14 + 2 = 912.
        const bool set = (kFont8x14[code * 14 + r] & (0x80 >> j)) != 0;
        if (At(x + j, kY + r) != (set ? 15 : 9)) return false;
      }
    return true;
  }
  std::array<uint8_t, 32> buffer{};
};

TEST_F(EditFieldTest, KeyTable) {
  // Enter closes the text with &, Esc does not. A character beyond max is dropped without a beep.
  // DEL depends on the editor: EditField beeps, EditFieldAllowEmpty stores 0x7F. The UTF-8 bytes
  // C3 A0 in a script reach the buffer as the single code 0x85.
  const struct {
    const char* name;
    const char* script;
    bool allowEmpty;
    EditResult result;
    std::string text;
    uint64_t beeps;
  } cases[] = {
      {"ten characters into nine", "type ABCDEFGHIJ\nkey Enter\n", false, EditResult::Accepted, "ABCDEFGHI&",
       0},
      {"enter on empty beeps", "key Enter\ntype A\nkey Enter\n", false, EditResult::Accepted, "A&", 1},
      {"enter on empty accepted", "key Enter\n", true, EditResult::Accepted, "&", 0},
      {"backspace deletes", "type AB\nkey Backspace\ntype C\nkey Enter\n", false, EditResult::Accepted, "AC&",
       0},
      {"backspace on empty is quiet", "key Backspace\ntype Z\nkey Enter\n", false, EditResult::Accepted, "Z&",
       0},
      {"arrow beeps", "key Up\ntype Q\nkey Enter\n", false, EditResult::Accepted, "Q&", 1},
      {"arrow beeps, empty allowed", "key Left\nkey Enter\n", true, EditResult::Accepted, "&", 1},
      {"F1 and Ctrl-Enter beep", "key F1\nkey Ctrl-Enter\ntype 1\nkey Enter\n", false, EditResult::Accepted,
       "1&", 2},
      {"DEL beeps", "key Del\ntype x\nkey Enter\n", false, EditResult::Accepted, "x&", 1},
      {"DEL is stored, empty allowed", "key Del\nkey Enter\n", true, EditResult::Accepted, "\x7f&", 0},
      {"other codes are stored", "key Tab\ntype \xc3\xa0\nkey Enter\n", false, EditResult::Accepted,
       "\t\x85&", 0},
      {"escape keeps what was typed", "type AB\nkey Esc\n", false, EditResult::Cancelled, "AB", 0},
      {"escape on empty", "key Esc\n", true, EditResult::Cancelled, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run(c.script, c.allowEmpty);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.text, c.text);
    EXPECT_EQ(o.beeps, c.beeps);
  }
}

TEST_F(EditFieldTest, ScreenShowsTheTextAndTheCursorUnderTheNextCell) {
  const Outcome o = Run("type AB\nkey Backspace\ntype C\nkey Enter\n", false);
  ASSERT_EQ(o.text, "AC&");
  EXPECT_TRUE(CellShows(kX, 'A'));
  EXPECT_TRUE(CellShows(kX + 8, 'C'));
  EXPECT_TRUE(CellShows(kX + 16, ' '));
  // The mark under the third cell, left there on return; none under the others.
  for (int j = 0; j <= 8; ++j) EXPECT_EQ(At(kX + 16 + j, kY + 12), 9 ^ 7) << j;
  // The mark is nine pixels wide, 216 to 224, one more than a cell; 215 and 225 are its
  // neighbours.
  EXPECT_EQ(At(kX + 15, kY + 12), 9);
  EXPECT_EQ(At(kX + 25, kY + 12), 9);
  EXPECT_EQ(s().FieldCursorX, kX + 16);
  EXPECT_EQ(s().WriteMode, kReplace);

  // A full field leaves the cursor under the cell just past it.
  const Outcome full = Run("type 123\nkey Enter\n", false, 3);
  EXPECT_EQ(full.text, "123&");
  EXPECT_EQ(s().FieldCursorX, kX + 24);
  EXPECT_TRUE(CellShows(kX + 16, '3'));
}

TEST_F(EditFieldTest, CursorMarksAreXor) {
  Paint(0);
  const auto before = Pixels();
  DrawFieldCursor(s(), 50, 60);
  EXPECT_EQ(s().FieldCursorX, 50);
  EXPECT_EQ(Row(72, 49, 59), ".#########.");
  MoveFieldCursor(s(), 60, CursorStep::Forward);
  EXPECT_EQ(s().FieldCursorX, 58);
  // The old mark, 50 to 58, is toggled off and the new one, 58 to 66, on. They share pixel 58,
  // which goes 7, 0, 7 and stays lit.
  EXPECT_EQ(At(50, 72), 0);
  EXPECT_EQ(At(58, 72), 7);
  EXPECT_EQ(At(66, 72), 7);
  MoveFieldCursor(s(), 60, CursorStep::Back);
  // The step back put the mark at 50 again, so this draw removes it.
  DrawFieldCursor(s(), 50, 60);
  EXPECT_EQ(Pixels(), before);

  DrawCursorBar(s(), 300, 200, 13);
  EXPECT_EQ(At(300, 200), 7);
  EXPECT_EQ(At(300, 213), 7);
  EXPECT_EQ(At(300, 214), 0);
  EXPECT_EQ(s().WriteMode, kReplace);
  DrawCursorBar(s(), 300, 200, 13);
  EXPECT_EQ(Pixels(), before);
}

}  // namespace
}  // namespace tvx::testing
