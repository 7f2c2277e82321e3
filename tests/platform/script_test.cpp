// The script language that drives the programs headless.
#include "platform/script.h"

#include <gtest/gtest.h>

#include <string>

namespace tvx::platform {
namespace {

// The keys of a one-line script, or nothing when it does not parse.
std::vector<Key> KeysOf(const std::string& line) {
  Script s;
  std::string error;
  // A comment or blank line parses but gives no step, so done() is asked before Next().
  if (!s.Parse(line + "\n", &error) || s.done()) return {};
  return s.Next().keys;
}

TEST(Script, KeyNamesGiveTheirBiosCodes) {
  struct Case {
    const char* line;
    Key key;
  };
  // Keys without a character have code 0 and are told apart by scan code. Ctrl with a letter keeps
  // the low five bits: P is 0x50, which gives 0x10. The accented letter has its code page 437
  // value and scan code 0.
  const Case cases[] = {
      {"key Enter", {0x0D, 0x1C}},      {"key Esc", {0x1B, 0x01}},    {"key F1", {0x00, 0x3B}},
      {"key Up", {0x00, 0x48}},         {"key Down", {0x00, 0x50}},   {"key Left", {0x00, 0x4B}},
      {"key Right", {0x00, 0x4D}},      {"key PgUp", {0x00, 0x49}},   {"key PgDn", {0x00, 0x51}},
      {"key Backspace", {0x08, 0x0E}},  {"key Del", {0x7F, 0x53}},    {"key Tab", {0x09, 0x0F}},
      {"key Space", {0x20, 0x39}},      {"key Ctrl-P", {0x10, 0x19}}, {"key Ctrl-Q", {0x11, 0x10}},
      {"key Ctrl-Enter", {0x0A, 0x1C}}, {"key Alt-Q", {0x00, 0x10}},  {"key q", {'q', 0x10}},
      {"key Q", {'Q', 0x10}},           {"key &", {'&', 0x08}},       {"key \xC3\xA8", {0x8A, 0x00}},
  };
  for (const Case& c : cases) {
    const std::vector<Key> keys = KeysOf(c.line);
    // An unparsed line gives no keys, so the test has to stop here before keys[0] is read.
    ASSERT_EQ(keys.size(), 1u) << c.line;
    EXPECT_EQ(keys[0].code, c.key.code) << c.line;
    EXPECT_EQ(keys[0].scan, c.key.scan) << c.line;
  }
}

TEST(Script, TypeWaitAndSnapSteps) {
  Script s;
  std::string error;
  // The comment and the blank line give no steps, the indent before wait is skipped, and the
  // carriage return must not become a fourth key of the type step.
  ASSERT_TRUE(s.Parse("# a comment\n\ntype A \xC3\xB2\r\n  wait 1500\nsnap out/menu.png\n", &error)) << error;
  const ScriptStep& type = s.Next();
  ASSERT_EQ(type.keys.size(), 3u);
  EXPECT_EQ(type.keys[0].code, 'A');
  EXPECT_EQ(type.keys[1].code, ' ');
  EXPECT_EQ(type.keys[2].code, 0x95);  // o grave in code page 437
  const ScriptStep& wait = s.Next();
  EXPECT_EQ(wait.kind, ScriptStep::Kind::Wait);
  EXPECT_EQ(wait.millis, 1500u);
  const ScriptStep& snap = s.Next();
  EXPECT_EQ(snap.kind, ScriptStep::Kind::Snap);
  EXPECT_EQ(snap.file, "out/menu.png");
  EXPECT_TRUE(s.done());
}

TEST(Script, ABadLineIsRefusedByNumber) {
  // The long wait has fourteen digits, two more than a script may give, and the last line types a
  // euro sign, which code page 437 lacks.
  for (const char* text : {"wait -5", "wait 10s", "wait", "wait 99999999999999", "key Foo", "key Ctrl-1",
                           "key ab", "snap", "press Enter", "type \xE2\x82\xAC"}) {
    Script s;
    std::string error;
    // A valid first line puts the bad one second, so the number in the message has to be counted
    // and cannot simply be 1.
    EXPECT_FALSE(s.Parse(std::string("key Enter\n") + text + "\n", &error)) << text;
    EXPECT_NE(error.find("line 2"), std::string::npos) << text << ": " << error;
  }
}

}  // namespace
}  // namespace tvx::platform
