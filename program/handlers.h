#pragma once
// The menu keyboard and the help pages, which every menu of every subsystem uses. Each subsystem
// declares its own entry points in its own folder; the main menu above them calls those.
#include <cstdint>

#include "program/program.h"

namespace tvx {

uint8_t PollMenuKey(Program& p);  // never waits; returns the character code of the key taken
// PollMenuKey until it takes a key, sleeping on the host's event source in between (the clock box
// keeps running, virtual time passes in a script's "wait"); returns the key's character code with
// MenuInput updated as PollMenuKey does. A sub-menu loop that has nothing else to do between keys
// calls this; a loop that polls itself must call p.host.IdleWait() whenever PollMenuKey took no
// key (p.frame.keyTaken false), or it spins. A closed window reads as ESC in every menu.
uint8_t WaitMenuKey(Program& p);
void ShowHelp(Program& p);

}  // namespace tvx
