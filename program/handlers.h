#pragma once
// The operations one subsystem calls in another. Each is defined in its own subsystem's folder.
#include <cstdint>

#include "program/program.h"

namespace tvx {

// Program frame (frame/)
uint8_t PollMenuKey(Program& p);  // never waits; returns the character code of the key taken
// PollMenuKey until it takes a key, sleeping on the host's event source in between (the clock box
// keeps running, virtual time passes in a script's "wait"); returns the key's character code with
// MenuInput updated as PollMenuKey does. A sub-menu loop that has nothing else to do between keys
// calls this; a loop that polls itself must call p.host.IdleWait() whenever PollMenuKey took no
// key (p.frame.keyTaken false), or it spins. A closed window reads as ESC in every menu.
uint8_t WaitMenuKey(Program& p);
void ShowHelp(Program& p);
void PrintScreen(Program& p);  // prints the whole screen with the configured driver; beeps on failure

// Measurement (measure/)
void MeasureMenu(Program& p);

// Results display (results/)
void ShowResults(Program& p);  // draws the results screen when MeasurementValid is set
void NextBeat(Program& p);
void PreviousBeat(Program& p);

// Trend (trend/)
void RunTrend(Program& p);

// Users and storage (users/)
void OpenUserList(Program& p);
void RunUserMenu(Program& p);
void RunSave(Program& p);
void RunRegistra(Program& p);
void SaveUserRange(Program& p);
void ShowUserName(Program& p);  // the name line: the current user's name or "**Nome Utente**"
void ResetUserSelection(Program& p);

}  // namespace tvx
