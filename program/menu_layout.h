#pragma once
// Where the main menu and its help box stand: the sub-menus that leave them visible grey them out
// in place.
#include <cstdint>

#include "screen/widgets.h"

namespace tvx {

// The six items of the main menu, each label 8 characters wide, and the help box beside it.
inline constexpr MenuBar kMainMenu{6, " Utente & Misura & Salva  & Trend  &Registra&Q-Uscita&"};
inline constexpr MenuBar kHelpMenu{1, "F1: HELP&"};
inline constexpr int16_t kMenuCentreX = 50;
inline constexpr int16_t kMainMenuTop = 70;
inline constexpr int16_t kHelpMenuTop = 180;

}  // namespace tvx
