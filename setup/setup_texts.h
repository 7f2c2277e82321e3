#pragma once
// The screens of setup: texts (blanks included, they are part of the layout) and positions, in
// text rows and columns from 0 on the 80 x 25 screen.
#include <array>
#include <cstdint>
#include <string_view>

namespace tvx::setup {

inline constexpr std::string_view kConfigFileName = "Measure.CFG";

// Screen 1: the notice.
inline constexpr int kNoticeFrameTop = 2, kNoticeFrameLeft = 16, kNoticeFrameBottom = 23,
                     kNoticeFrameRight = 65;
inline constexpr int kNoticeColumn = 18;
inline constexpr int kTitleRow = 3;
inline constexpr int kNoticeFirstRow = 5;
inline constexpr int kPromptRow = 19;
inline constexpr std::string_view kTitle = "     PROGRAMMA DI SETUP PER TENSIOVEX        ";
inline constexpr std::array<std::string_view, 8> kNotice = {
    " Per impiegare l'unita TENSIOVEX in modo    ",  " corretto, l'utente deve selezionare la     ",
    " SCHEDA GRAFICA, il modello di STAMPANTE     ", " la PORTA SERIALE in uso nel proprio         ",
    " hardware.                                   ", " Scelte non appropriate possono generare     ",
    " problemi nella esecuzione delle routine     ", " grafiche del programma TENSIOVEX.           ",
};
inline constexpr std::string_view kPrompt = "   ....Premi un tasto per proseguire....     ";

// Screen 2: the menu.
inline constexpr int kMenuFrameTop = 4, kMenuFrameLeft = 17, kMenuFrameBottom = 18, kMenuFrameRight = 63;
inline constexpr int kMenuColumn = 24;
inline constexpr int kMenuFirstRow = 7;  // then every second row
inline constexpr std::array<std::string_view, 6> kMenu = {
    " SETUP per TENSIOVEX V.1.0        ", "   1.Scheda Grafica [        ]    ",
    "   2.Stampante      [        ]    ", "   3.Porta seriale  [        ]    ",
    "   4.Uscita da SETUP              ", " Digita l'opzione richiesta:     ",
};
inline constexpr int kMenuPromptRow = 17;  // the last menu line
inline constexpr int kValueColumn = 45;    // inside the brackets
// The key typed at the menu is echoed here, which is where the prompt's colon stands: blanking
// the echo blanks the colon, as the unit's setup always did.
inline constexpr int kEchoRow = 17, kEchoColumn = 51;

// The three lists. Each window spans columns 54 to 74 from its top row to row 17 or 16; its lines
// start two rows below the top, so the "Digitare opzione " line always lands on row 15.
struct SettingList {
  std::array<std::string_view, 4> options;
  uint8_t count;  // options offered: digits "1" to count
  int windowTop;
  int windowBottom;
  int valueRow;  // the menu row that shows the setting
};
inline constexpr int kListLeft = 54, kListRight = 74, kListTextColumn = 56;
inline constexpr int kListCursorRow = 15, kListCursorColumn = 72;
inline constexpr std::string_view kListBlank = "               ";
inline constexpr std::string_view kListPrompt = "Digitare opzione ";
inline constexpr std::array<SettingList, 3> kLists = {{
    {{"    1. Mono    ", "    2. CGA     ", "    3. EGA     ", "    4. VGA     "}, 4, 8, 17, 9},
    {{"    1. Epson FX", "    2. Epson LQ", "    3. HP Laser", ""}, 3, 9, 16, 11},
    {{"    1. COM1    ", "    2. COM2    ", "", ""}, 2, 10, 16, 13},
}};
// The text of a setting in its brackets: 8 characters from the 8th of its option line.
inline constexpr size_t kValueOffset = 7, kValueLength = 8;

// The save question and its box, which opens from column 39 outwards in 17 steps.
inline constexpr int kSaveTop = 17, kSaveBottom = 19, kSaveCentre = 39, kSaveSteps = 17;
inline constexpr int kSaveQuestionRow = 18, kSaveQuestionColumn = 26;
inline constexpr std::string_view kSaveQuestion = "Desideri salvare ?  (S/N)? ";
// In place of the question when another workstation holds Measure.cfg: nothing is saved.
inline constexpr std::string_view kConfigBusy = "File in uso! Non salvato.  ";
// In place of the question when Measure.cfg was written but the disk reported an error at its
// flush: saved, though a power cut might still bring the old settings back.
inline constexpr std::string_view kConfigNotFlushed = "Salvato, ma disco in errore";

}  // namespace tvx::setup
