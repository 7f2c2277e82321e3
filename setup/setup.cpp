#include "setup/setup.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "formats/measure_config.h"
#include "platform/text_bios.h"
#include "platform/timing.h"
#include "setup/setup_texts.h"

namespace tvx::setup {
namespace {

constexpr uint8_t kBlankAttr = 0x07;
constexpr uint8_t kEsc = 0x1B;

// The user interrupted the program or closed the terminal while it waited for a key.
struct Interrupted {};

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

class Setup {
 public:
  explicit Setup(platform::Host& host) : host_(host), bios_(host.text()) {}

  int Run() {
    ShowNotice();
    ShowMenu();
    OpenConfig();
    for (int i = 0; i < 3; ++i) ShowSetting(i);
    return MainLoop();
  }

 private:
  platform::Key ReadKey() {
    const platform::Key k = host_.WaitKey();
    if (host_.closeRequested()) throw Interrupted{};
    return k;
  }

  void ShowNotice() {
    bios_.SetMode(2);
    bios_.DrawFrame(kNoticeFrameTop, kNoticeFrameLeft, kNoticeFrameBottom, kNoticeFrameRight);
    bios_.WriteText(kTitleRow, kNoticeColumn, kTitle);
    for (size_t i = 0; i < kNotice.size(); ++i) {
      bios_.WriteText(kNoticeFirstRow + static_cast<int>(i), kNoticeColumn, kNotice[i]);
    }
    bios_.WriteText(kPromptRow, kNoticeColumn, kPrompt);
    ReadKey();
  }

  void DrawMenuFrame() { bios_.DrawFrame(kMenuFrameTop, kMenuFrameLeft, kMenuFrameBottom, kMenuFrameRight); }

  void ShowMenu() {
    bios_.SetMode(2);
    DrawMenuFrame();
    for (size_t i = 0; i < kMenu.size(); ++i) {
      bios_.WriteText(kMenuFirstRow + 2 * static_cast<int>(i), kMenuColumn, kMenu[i]);
    }
  }

  // The file is read whole at the start and written whole, in one crash-safe step under its
  // lock, only when the user saves. A missing file is created with the defaults first, so they
  // are what the menu shows; a file shorter than its four bytes (a creation cut off) is completed
  // the same way, keeping the settings it holds. A failed write beeps and leaves the file as it
  // was. A file that exists but refuses writing is never created anew (that would wipe its zero
  // offset): it is read, and saving it beeps.
  void OpenConfig() {
    platform::FileSystem& fs = host_.files();
    std::optional<std::vector<uint8_t>> bytes = fs.ReadWhole(kConfigFileName, kMeasureConfigReadLimit);
    const bool missing = !bytes && fs.lastOpenFailure() == platform::FileSystem::OpenFailure::Missing;
    if (missing || (bytes && bytes->size() < kMeasureConfigSize)) {
      const platform::FileLock lock = fs.Lock(kConfigFileName, platform::FileSystem::LockMode::Exclusive);
      if (lock.held()) {
        bytes = fs.ReadWhole(kConfigFileName, kMeasureConfigReadLimit);
        if (!bytes && fs.lastOpenFailure() == platform::FileSystem::OpenFailure::Missing) {
          bytes = std::vector<uint8_t>();
        }
        if (bytes && bytes->size() < kMeasureConfigSize) {
          CompleteMeasureConfig(*bytes, kFirstSetupConfig);
          // Made but not flushed is made: the save at the end writes the file whole again.
          if (!platform::Written(fs.ReplaceWhole(kConfigFileName, *bytes))) host_.Beep();
        }
      }
      if (!bytes || bytes->size() < kMeasureConfigSize) {
        bytes = std::vector<uint8_t>(kFirstSetupConfig.begin(), kFirstSetupConfig.end());
      }
    }
    if (!bytes) return;
    for (size_t i = 0; i < 3 && i < bytes->size(); ++i) settings_[i] = (*bytes)[i];
  }

  // Writes the three settings over the file as it is now (measure may have stored a new zero
  // offset since the start), and tells what became of them: a beep when nothing could be
  // written, a line and a key when another workstation held the file or the disk reported an
  // error at the flush of a file that was written. No key is waited for under the lock.
  void StoreSettings() {
    const std::optional<platform::FileSystem::Replaced> r = WriteSettings();
    if (!r) {
      bios_.WriteText(kSaveQuestionRow, kSaveQuestionColumn, kConfigBusy);
      host_.Beep();
      ReadKey();
    } else if (*r == platform::FileSystem::Replaced::NotWritten) {
      host_.Beep();
    } else if (*r == platform::FileSystem::Replaced::NotFlushed) {
      bios_.WriteText(kSaveQuestionRow, kSaveQuestionColumn, kConfigNotFlushed);
      host_.Beep();
      ReadKey();
    }
  }

  // What became of the write; nothing when another workstation held the file.
  std::optional<platform::FileSystem::Replaced> WriteSettings() {
    platform::FileSystem& fs = host_.files();
    const platform::FileLock lock = fs.Lock(kConfigFileName, platform::FileSystem::LockMode::Exclusive);
    if (lock.busy()) return std::nullopt;
    // No lock that excludes the other workstations, or a write-protected folder.
    if (!lock.held()) return platform::FileSystem::Replaced::NotWritten;
    std::optional<std::vector<uint8_t>> bytes = fs.ReadWhole(kConfigFileName, kMeasureConfigReadLimit);
    if (!bytes) {
      // Only a file that is not there is made; one that cannot be read is left as it is.
      if (fs.lastOpenFailure() != platform::FileSystem::OpenFailure::Missing) {
        return platform::FileSystem::Replaced::NotWritten;
      }
      bytes = std::vector<uint8_t>(kFirstSetupConfig.begin(), kFirstSetupConfig.end());
    }
    EncodeMeasureSettings(*bytes, settings_);
    return fs.ReplaceWhole(kConfigFileName, *bytes);
  }

  // A setting byte outside its options (a damaged file) shows as a blank setting and is kept as
  // it is until the user picks a value.
  void ShowSetting(int i) {
    const SettingList& list = kLists[static_cast<size_t>(i)];
    const uint8_t digit = settings_[static_cast<size_t>(i)];
    std::string_view text = "        ";
    if (digit >= '1' && digit < '1' + list.count) {
      text = list.options[digit - '1'].substr(kValueOffset, kValueLength);
    }
    bios_.WriteText(list.valueRow, kValueColumn, text);
  }

  int MainLoop() {
    for (;;) {
      bios_.SetCursor(kEchoRow, kEchoColumn);
      bios_.WriteChar(' ');
      const platform::Key k = ReadKey();
      // Only characters have a glyph to echo; an extended key (code 0) or a control code leaves
      // the echo cell blank.
      if (k.code >= 0x20) bios_.Teletype(k.code);
      switch (k.code) {
        case '1':
        case '2':
        case '3':
          RunList(k.code - '1');
          break;
        case '4':
          if (const auto status = SaveQuestion()) return *status;
          break;
        default:
          host_.Beep();
          break;
      }
    }
  }

  void ClearListWindow(const SettingList& list) {
    bios_.Blank(list.windowTop, kListLeft, list.windowBottom, kListRight, kBlankAttr);
  }

  void RunList(int i) {
    const SettingList& list = kLists[static_cast<size_t>(i)];
    ClearListWindow(list);
    bios_.DrawFrame(list.windowTop, kListLeft, list.windowBottom, kListRight);
    int row = list.windowTop + 2;
    for (uint8_t n = 0; n < list.count; ++n) bios_.WriteText(row++, kListTextColumn, list.options[n]);
    bios_.WriteText(row++, kListTextColumn, kListBlank);
    bios_.WriteText(row, kListTextColumn, kListPrompt);
    bios_.SetCursor(kListCursorRow, kListCursorColumn);
    for (;;) {
      const platform::Key k = ReadKey();
      if (k.code == kEsc) break;
      if (k.code >= '1' && k.code < '1' + list.count) {
        settings_[static_cast<size_t>(i)] = k.code;
        ShowSetting(i);
        break;
      }
      host_.Beep();
    }
    ClearListWindow(list);
    DrawMenuFrame();
  }

  // The save box and its question; an exit status once the user has answered S or N, nothing
  // after Esc.
  std::optional<int> SaveQuestion() {
    for (int k = 0; k < kSaveSteps; ++k) {
      bios_.Blank(kSaveTop, kSaveCentre - k, kSaveBottom, kSaveCentre + k, kBlankAttr);
      bios_.DrawFrame(kSaveTop, kSaveCentre - k, kSaveBottom, kSaveCentre + k);
      host_.Delay(platform::timing::kSaveBoxStep);
    }
    const int left = kSaveCentre - (kSaveSteps - 1);
    const int right = kSaveCentre + (kSaveSteps - 1);
    bios_.WriteText(kSaveQuestionRow, kSaveQuestionColumn, kSaveQuestion);
    for (;;) {
      const uint8_t c = Upper(ReadKey().code);
      if (c == kEsc) {
        bios_.Blank(kSaveTop, left, kSaveBottom, right, kBlankAttr);
        bios_.HorizontalLine(kMenuFrameBottom, left, right);
        // The box also wiped the menu's own prompt on row 17: without it the user would face a
        // menu that no longer says what to type.
        bios_.WriteText(kMenuPromptRow, kMenuColumn, kMenu.back());
        return std::nullopt;
      }
      if (c == 'S') {
        StoreSettings();
        return 0;
      }
      if (c == 'N') return 0;
      host_.Beep();
    }
  }

  platform::Host& host_;
  platform::TextBios bios_;
  std::array<uint8_t, 3> settings_{};
};

}  // namespace

int RunSetup(platform::Host& host) {
  try {
    Setup setup(host);
    return setup.Run();
  } catch (const Interrupted&) {
    return kInterruptedStatus;
  }
}

}  // namespace tvx::setup
