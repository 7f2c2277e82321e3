#include "deluser/deluser.h"

#include <string>

#include "deluser/delete_user.h"
#include "deluser/deluser_texts.h"
#include "platform/text_bios.h"

namespace tvx::deluser {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kBackspace = 0x08;

struct Interrupted {};

// A line of the screen whose every new text replaces the whole previous one: the cells the
// previous text held are blanked, the new text is written, and cells beyond the previous text
// keep what they had (on the result line, the shading).
class ReplacedLine {
 public:
  ReplacedLine(platform::TextBios& bios, int row, int col) : bios_(bios), row_(row), col_(col) {}

  void Write(std::string_view text) {
    Blank();
    bios_.WriteText(row_, col_, text, kAttr);
    length_ = static_cast<int>(text.size());
  }
  // Adds one character at the end of the text.
  void Append(uint8_t ch) {
    bios_.WriteText(row_, col_ + length_, std::string_view(reinterpret_cast<const char*>(&ch), 1), kAttr);
    ++length_;
  }
  // Takes the last character off the screen.
  void Chop() {
    if (length_ == 0) return;
    --length_;
    bios_.WriteText(row_, col_ + length_, " ", kAttr);
    bios_.SetCursor(row_, col_ + length_);
  }

 private:
  void Blank() {
    if (length_ > 0) bios_.WriteText(row_, col_, std::string(static_cast<size_t>(length_), ' '), kAttr);
  }
  platform::TextBios& bios_;
  int row_;
  int col_;
  int length_ = 0;
};

bool IsYes(uint8_t c) { return c == 's' || c == 'S'; }

class Deluser {
 public:
  explicit Deluser(platform::Host& host)
      : host_(host),
        bios_(host.text()),
        codeLine_(bios_, kCodeRow, kPromptColumn),
        keyLine_(bios_, kKeyRow, kKeyColumn),
        resultLine_(bios_, kResultRow, kResultColumn) {}

  void Run() {
    DrawScreen();
    for (;;) {
      std::string code;
      if (!ReadCode(code)) return;
      const DeletionPass pass =
          DeleteUserByCode(host_.files(), code, [this](const UserEntry& e) { return ConfirmDeletion(e); });
      if (pass.busy || pass.writeFailed) {
        resultLine_.Write(pass.busy ? kListBusy : kListNotWritten);
        keyLine_.Write(kContinue);
        if (ReadKey().code == kEsc) return;
      } else if (!pass.found) {
        resultLine_.Write(kNoSuchCode);
        keyLine_.Write(kContinue);
        if (ReadKey().code == kEsc) return;
      } else if (!pass.deleted) {
        keyLine_.Write(kContinue);
        if (ReadKey().code == kEsc) return;
      } else {
        resultLine_.Write(pass.notFlushed ? kDeletedDiskError : kDeleted);
        keyLine_.Write(kAnother);
        if (!IsYes(ReadKey().code)) return;
      }
    }
  }

 private:
  platform::Key ReadKey() {
    const platform::Key k = host_.WaitKey();
    if (host_.closeRequested()) throw Interrupted{};
    return k;
  }

  void DrawScreen() {
    bios_.SetMode(3);
    bios_.SetCursor(kShadeTop, kShadeLeft);
    for (int r = kShadeTop; r <= kShadeBottom; ++r) {
      bios_.SetCursor(r, kShadeLeft);
      bios_.WriteCharAttr(kShade, kAttr, kShadeRight - kShadeLeft + 1);
    }
    bios_.DrawFrame(kOuterTop, kOuterLeft, kOuterBottom, kOuterRight, kAttr);
    bios_.Blank(kBannerTop, kBannerLeft, kBannerBottom, kBannerRight, kWindowAttr);
    bios_.DrawFrame(kBannerTop, kBannerLeft, kBannerBottom, kBannerRight, kAttr);
    int row = kBannerRow;
    for (std::string_view line : kBanner) bios_.WriteText(row++, kBannerColumn, line, kAttr);
    bios_.Blank(kWorkTop, kWorkLeft, kWorkBottom, kWorkRight, kWindowAttr);
    bios_.DrawFrame(kWorkTop, kWorkLeft, kWorkBottom, kWorkRight, kAttr);
  }

  // Step 1 and 2 of a pass: the prompt, then the code as it is typed (case kept, at most nine
  // letters or digits). False when the user ends the program with Esc.
  bool ReadCode(std::string& code) {
    keyLine_.Write(kEscHint);
    bios_.WriteText(kPromptRow, kPromptColumn, kPrompt, kAttr);
    bios_.WriteText(kPromptRow + 1, kPromptColumn, kPromptBlank, kAttr);
    codeLine_.Write(kCodeLabel);
    code.clear();
    for (;;) {
      bios_.SetCursor(kCodeRow, kCodeColumn + static_cast<int>(code.size()));
      const uint8_t c = ReadKey().code;
      if (c == kEsc) return false;
      if (c == kEnter) {
        if (!code.empty()) return true;
        host_.Beep();
      } else if (c == kBackspace) {
        if (!code.empty()) {
          code.pop_back();
          codeLine_.Chop();
        }
      } else if (IsCodeSymbol(static_cast<char>(c)) && code.size() < kCodeLength) {
        code.push_back(static_cast<char>(c));
        codeLine_.Append(c);
      }
      // Any other key, and a tenth character, leave no trace.
    }
  }

  bool ConfirmDeletion(const UserEntry& entry) {
    bios_.WriteText(kPromptRow, kPromptColumn, kPromptBlank, kAttr);
    // "Nome Utente : " and the name at the code's column are one text, which replaces the label
    // and the typed code.
    std::string line(kNameLabel);
    line.resize(static_cast<size_t>(kCodeColumn - kPromptColumn), ' ');
    line += entry.Name();
    codeLine_.Write(line);
    keyLine_.Write(kConfirm);
    for (;;) {
      const uint8_t c = ReadKey().code;
      if (IsYes(c)) return true;
      if (c == 'n' || c == 'N') return false;
      host_.Beep();
    }
  }

  platform::Host& host_;
  platform::TextBios bios_;
  ReplacedLine codeLine_;
  ReplacedLine keyLine_;
  ReplacedLine resultLine_;
};

}  // namespace

int RunDeluser(platform::Host& host) {
  int status = 0;
  try {
    Deluser deluser(host);
    deluser.Run();
  } catch (const Interrupted&) {
    status = kInterruptedStatus;
  }
  // Ending sets mode 3 again, which clears the screen.
  platform::TextBios(host.text()).SetMode(3);
  return status;
}

}  // namespace tvx::deluser
