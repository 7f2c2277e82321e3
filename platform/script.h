#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key.h"

namespace tvx::platform {

// A script that drives a program without a user:
//   key NAME    one key (Enter Esc F1 Up Down Left Right PgUp PgDn Backspace Del Tab Space
//               Ctrl-P Ctrl-Q Ctrl-Enter Alt-Q, or one printable character)
//   type TEXT   the characters of TEXT (UTF-8, taken as code page 437), one key each
//   wait MS     let MS milliseconds of program time pass
//   snap FILE   the screen now (.png graphics, .txt text mode)
// Blank lines and lines starting with "#" are ignored.
struct ScriptStep {
  enum class Kind { Keys, Wait, Snap } kind = Kind::Keys;
  std::vector<Key> keys;
  uint64_t millis = 0;
  std::string file;
};

class Script {
 public:
  // Parses the text; on a bad line returns false with `error` naming the line.
  bool Parse(const std::string& text, std::string* error);
  bool LoadFile(const std::string& path, std::string* error);
  bool done() const { return next_ >= steps_.size(); }
  const ScriptStep& Next() { return steps_[next_++]; }

 private:
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
};

}  // namespace tvx::platform
