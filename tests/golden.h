#pragma once
// Screens compared pixel for pixel with golden pictures: palette PNGs in tests/FOLDER/golden/,
// drawn once by the program and looked at by a person before they were kept. A screen that
// differs is written beside its golden as NAME-actual.png (ignored by git); with
// TVX_UPDATE_GOLDEN=1 the goldens themselves are written instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/framebuffer.h"
#include "platform/png_writer.h"

namespace tvx::testing {

inline bool UpdatingGoldens() {
  const char* update = std::getenv("TVX_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

inline std::filesystem::path GoldenFolder(const std::string& testFolder) {
  return std::filesystem::path(TVX_SOURCE_DIR) / "tests" / testFolder / "golden";
}

// Empty when the two pictures are the same; otherwise how many pixels differ and the first.
inline std::string PictureDifference(const platform::Framebuffer& a, const platform::Framebuffer& b) {
  if (a.width() != b.width() || a.height() != b.height())
    return std::to_string(a.width()) + "x" + std::to_string(a.height()) + " against " +
           std::to_string(b.width()) + "x" + std::to_string(b.height());
  int differing = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      if (differing++ == 0)
        first = " pixels, the first at (" + std::to_string(x) + ", " + std::to_string(y) +
                "): " + std::to_string(a.at(x, y)) + " where the golden has " + std::to_string(b.at(x, y));
    }
  }
  return differing == 0 ? std::string() : std::to_string(differing) + first;
}

// The screen against tests/TESTFOLDER/golden/NAME.png, with no tolerance.
inline ::testing::AssertionResult MatchesGolden(const platform::Framebuffer& screen,
                                                const std::string& testFolder, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path golden = GoldenFolder(testFolder) / (name + ".png");
  const fs::path actual = GoldenFolder(testFolder) / (name + "-actual.png");
  if (UpdatingGoldens()) {
    fs::create_directories(golden.parent_path());
    if (!platform::WritePng(screen, golden.string()))
      return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  std::error_code ignored;
  fs::remove(actual, ignored);
  platform::Framebuffer expected;
  if (!platform::ReadPng(golden.string(), &expected))
    return ::testing::AssertionFailure() << "no golden picture " << golden;
  const std::string diff = PictureDifference(screen, expected);
  if (diff.empty()) return ::testing::AssertionSuccess();
  (void)platform::WritePng(screen, actual.string());
  return ::testing::AssertionFailure()
         << name << " differs from its golden (" << diff << "); this run's picture is " << actual;
}

// The part x..x+w-1, y..y+h-1 of the screen against its golden.
inline ::testing::AssertionResult MatchesGolden(const platform::Framebuffer& screen, int x, int y, int w,
                                                int h, const std::string& testFolder,
                                                const std::string& name) {
  platform::Framebuffer part;
  part.SetMode(w, h, screen.twoColour());
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) part.at(xx, yy) = screen.at(x + xx, y + yy);
  }
  return MatchesGolden(part, testFolder, name);
}

}  // namespace tvx::testing
