/*
 * Turns script text into the list of steps a host replays in order. LoadFile reads the whole file
 * and hands it to Parse, which appends one step per meaningful line and stops at the first bad
 * one. Steps read before that line stay in the list, and a second Parse adds to it.
 */
#include "platform/script.h"

#include <fstream>
#include <sstream>

#include "platform/text_screen.h"

namespace tvx::platform {
bool Script::Parse(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // LoadFile reads in binary, so a CRLF file would otherwise give "Enter\r" as a key name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    // Without the npos test, space + 1 wraps to 0 and a bare "snap" would take "snap" as its file.
    // Further spaces belong to the argument, so "type  a" types a space first.
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    ScriptStep step;
    bool ok = true;
    if (verb == "key") {
      Key k;
      ok = KeyFromName(arg.c_str(), &k);
      if (!ok) {
        // One character beyond ASCII (an accented letter) is a printable key too.
        const std::vector<char32_t> one = DecodeUtf8(arg);
        const uint8_t c = one.size() == 1 ? UnicodeToCp437(one[0]) : 0;
        ok = c >= 0x80;
        k = KeyFromChar(c);
      }
      step.keys.push_back(k);
    } else if (verb == "type") {
      for (char32_t cp : DecodeUtf8(arg)) {
        const uint8_t c = cp < 0x80 ? static_cast<uint8_t>(cp) : UnicodeToCp437(cp);
        // One character with code 0 rejects the whole line; the keys gathered so far go with the
        // step.
        if (c == 0) ok = false;
        step.keys.push_back(KeyFromChar(c));
      }
    } else if (verb == "wait") {
      step.kind = ScriptStep::Kind::Wait;
      // Digits only: a sign or trailing text would turn into a wait nobody wrote (stoull takes
      // "-5" as a wait of some 584 million years).
      ok = !arg.empty() && arg.size() <= 12 && arg.find_first_not_of("0123456789") == std::string::npos;
      // Twelve digits stay far below the 64-bit limit, so stoull cannot throw here.
      if (ok) step.millis = std::stoull(arg);
    } else if (verb == "snap") {
      step.kind = ScriptStep::Kind::Snap;
      step.file = arg;
      ok = !arg.empty();
    } else {
      ok = false;
    }
    if (!ok) {
      if (error) *error = "script line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
    steps_.push_back(std::move(step));
  }
  return true;
}

bool Script::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open script " + path;
    return false;
  }
  std::stringstream ss;
  // An empty file inserts nothing and sets only the failbit of ss; Parse then gets "" and succeeds
  // without steps.
  ss << in.rdbuf();
  return Parse(ss.str(), error);
}

}  // namespace tvx::platform
