/*
 * Writes the bytes to a real file, loads it as a script and walks its steps, checking rules that
 * hold whatever the input. The fuzz target and the replay of kept inputs share it.
 */
#pragma once
// One fuzz input as a script file (--script): read from a file as the programs read it, and its
// steps taken in order.
#include <span>
#include <string>

#include "platform/script.h"
#include "tests/fuzz.h"

namespace tvx::testing {

// Returns an empty string when the rules hold, else the broken one. A refused script is a good
// result if its message names the line.
inline std::string RunScriptOnBytes(std::span<const uint8_t> bytes) {
  TestFolder folder;
  const std::string path = folder.str() + "/script.txt";
  {
    // This scope closes the file before LoadFile reads it.
    platform::FileSystem fs(folder.str());
    platform::File f = fs.Create("script.txt");
    if (!f.ok() || (!bytes.empty() && f.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) !=
                                          static_cast<int32_t>(bytes.size())))
      return "the script cannot be written";
  }
  platform::Script script;
  std::string error;
  if (!script.LoadFile(path, &error)) {
    if (error.rfind("script line ", 0) != 0) return "a refused script without the line named: " + error;
    return {};
  }
  if (!error.empty()) return "an accepted script with an error";
  size_t steps = 0;
  while (!script.done()) {
    const platform::ScriptStep& step = script.Next();
    if (step.kind == platform::ScriptStep::Kind::Snap && step.file.empty()) return "a snap without a file";
    if (step.kind == platform::ScriptStep::Kind::Wait && step.millis > 999'999'999'999ULL)
      return "a wait longer than twelve digits";
    // A step takes at least one byte of text, so this also ends a walk that never finishes.
    if (++steps > bytes.size()) return "more steps than bytes";
  }
  return {};
}

}  // namespace tvx::testing
