#pragma once
// What every fuzz target shares: a body takes one input and returns what went wrong (empty when
// nothing did); the libFuzzer entry aborts on a fault, and an ordinary test replays the inputs
// kept beside the target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/key.h"
#include "program/program.h"
#include "tests/test_host.h"

namespace tvx::testing {

using FuzzBody = std::string (*)(std::span<const uint8_t>);

inline int RunFuzzInput(FuzzBody body, const uint8_t* data, size_t size) {
  const std::string fault = body({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}

struct KeptInput {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The files of a regressions folder (relative to the source tree), in name order.
inline std::vector<KeptInput> KeptInputs(const std::string& folder) {
  std::vector<KeptInput> kept;
  const std::filesystem::path dir = std::filesystem::path(TVX_SOURCE_DIR) / folder;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    kept.push_back({entry.path().filename().string(), {std::istreambuf_iterator<char>(in), {}}});
  }
  std::sort(kept.begin(), kept.end(), [](const KeptInput& a, const KeptInput& b) { return a.name < b.name; });
  return kept;
}

// The common program rig for the fuzz bodies: keys are pushed by the body, and a wait with none
// left ends the run (HostExit), which the body catches.
struct FuzzProgram : ProgramRig {
  void Keys(std::initializer_list<platform::Key> keys) {
    for (const platform::Key& k : keys) host->PushKey(k);
  }
  void Type(std::string_view text) {
    for (const char c : text) host->PushKey(platform::KeyFromChar(static_cast<uint8_t>(c)));
  }
  // Runs `f` until it returns or waits for a key that is not there.
  template <typename F>
  void Run(F&& f) {
    (void)ProgramRig::Run(f);
    host->FlushKeys();
  }

  // The whole file at a DOS path, read through the host's file system; nothing when it cannot
  // be opened.
  std::optional<std::vector<uint8_t>> Read(std::string_view dosPath) {
    platform::File f = fs().Open(dosPath, false);
    if (!f.ok()) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(f.Size(), 0)));
    if (!bytes.empty() &&
        f.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != static_cast<int32_t>(bytes.size()))
      return std::nullopt;
    return bytes;
  }
  bool Write(std::string_view dosPath, std::span<const uint8_t> bytes) {
    platform::File f = fs().Create(dosPath);
    return f.ok() && (bytes.empty() || f.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) ==
                                           static_cast<int32_t>(bytes.size()));
  }
};

namespace keys {
inline constexpr platform::Key kEnter{0x0D, platform::scan::kEnter};
inline constexpr platform::Key kEsc{0x1B, platform::scan::kEsc};
inline constexpr platform::Key kSpace{' ', platform::scan::kSpace};
inline constexpr platform::Key kLeft{0, platform::scan::kLeft};
inline constexpr platform::Key kRight{0, platform::scan::kRight};
inline constexpr platform::Key kUp{0, platform::scan::kUp};
inline constexpr platform::Key kDown{0, platform::scan::kDown};
inline constexpr platform::Key kPgUp{0, platform::scan::kPgUp};
inline constexpr platform::Key kPgDn{0, platform::scan::kPgDn};
inline constexpr platform::Key kCtrlP{0x10, platform::scan::kP};
}  // namespace keys

}  // namespace tvx::testing
