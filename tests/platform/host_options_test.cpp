// The host options as the programs' main builds the host from them.
#include "platform/host_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tvx::platform {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<Host> Headless(const std::string& clockStart, std::string* error) {
  HostOptions o;
  o.headless = true;
  o.clockStart = clockStart;
  o.workingFolder = fs::temp_directory_path().string();
  return BuildHost(o, FrontendKind::Window, nullptr, error);
}

TEST(HostOptions, VirtualClockStartsAtTheGivenDateAndTime) {
  struct Case {
    const char* text;
    DateTime at;
  };
  for (const Case& c :
       {Case{"1991-03-05T10:00", {1991, 3, 5, 10, 0, 0}}, Case{"1992-02-29T23:59", {1992, 2, 29, 23, 59, 0}},
        Case{"2000-12-31", {2000, 12, 31, 0, 0, 0}}}) {
    std::string error;
    auto host = Headless(c.text, &error);
    ASSERT_NE(host, nullptr) << c.text << ": " << error;
    const DateTime t = host->clock().Now();
    EXPECT_EQ(t.year, c.at.year) << c.text;
    EXPECT_EQ(t.month, c.at.month) << c.text;
    EXPECT_EQ(t.day, c.at.day) << c.text;
    EXPECT_EQ(t.hour, c.at.hour) << c.text;
    EXPECT_EQ(t.minute, c.at.minute) << c.text;
  }
}

TEST(HostOptions, AClockStartThatIsNoDateIsRefusedWithAMessage) {
  // A day its month lacks must not roll over into the next month, nor trailing text be dropped.
  for (const char* text : {"1991-02-29T10:00", "1991-04-31", "1991-13-01", "1991-03-05T24:00",
                           "1991-03-05T10:00x", "1991-03-05T10", "5 March 1991"}) {
    std::string error;
    EXPECT_EQ(Headless(text, &error), nullptr) << text;
    EXPECT_NE(error.find("--clock"), std::string::npos) << text << ": " << error;
  }
}

}  // namespace
}  // namespace tvx::platform
