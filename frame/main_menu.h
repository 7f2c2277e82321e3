#pragma once
// The main menu's own pieces: the title screen, the hot keys and the quit prompt. RunMainMenu
// itself is declared with the start-up sequence (frame/startup.h).
#include <cstdint>
#include <string_view>

#include "program/menu_layout.h"
#include "program/program.h"
#include "screen/screen.h"
#include "screen/title_curves.h"
#include "screen/widgets.h"

namespace tvx {

inline constexpr std::string_view kTitlePrompt = "Premete un tasto per proseguire &";
inline constexpr std::string_view kVersionLine = "Tensiovex Versione 2.20  (Italian) &";
inline constexpr std::string_view kMakerLine = "Edizione per Linux &";
inline constexpr int16_t kTitleTextX = 200;

inline constexpr TextBlock kQuitPrompt{
    39, 2, "Confermi l'uscita dal programma? (S/N) &Premi \"A\" per un altro utente&"};
// The prompt while the measurement in memory is not saved yet: the same question under a line
// that says so, since S then ends the program without it.
inline constexpr TextBlock kQuitPromptUnsaved{39, 3,
                                              "Attenzione! Misura non salvata.&Confermi l'uscita dal "
                                              "programma? (S/N) &Premi \"A\" per un altro utente&"};
inline constexpr uint16_t kQuitPromptLines = 2;
inline constexpr uint16_t kQuitPromptWidth = 39;

// The title animation's pace (its curves: screen/title_curves.h).
inline constexpr int16_t kTitleBeats = 4;
inline constexpr int16_t kTitleStepsPerHalfBeat = 10;
inline constexpr int16_t kTitlePulseStep = 4;  // pixels the pulse moves on per step

// Plays the beating heart and the pulse trace; returns the number of beats played (4 unless a
// key, which is consumed, or a closed window cut it short).
int PlayTitleAnimation(Screen& s);

// Initial-letter keys of the main menu's first five items: jumps there and chooses the item.
void ApplyHotKey(Program& p);

enum class QuitAnswer { Quit, Stay };
// The quit prompt: S quits; A drops the user selection (an unsaved measurement stays, for the
// user chosen next) and, like any other key, goes back to the menu with the screen restored. A
// closed window quits at once unless a measurement is unsaved, in which case the prompt asks
// first, saying that it is unsaved.
QuitAnswer AskQuit(Program& p);

}  // namespace tvx
