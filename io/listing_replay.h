// Repeated enumerations answered from the handle lists. Discovery walks the same list of a parent
// from index 0 once per object that needs it (the logical drives once per array, the drives once
// per drive box); while a parent's list holds a complete walk of one enumeration code, made in the
// re-enumeration still running, and nothing has emptied the parent's caches since, the walk's
// answers are given again without asking the library. Outside a re-enumeration, after any other
// answer, for another code or a walk out of order, the library answers.
#pragma once

#include "io/infomgr_abi.h"

namespace ListingReplay {

// True when the answer to this enumeration comes from the kept walk; it is then in the two outputs.
bool answer(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMHANDLE* outChild, IMSTATUS* status);
// The library's answer to an enumeration, which extends, completes or ends the parent's kept walk.
void note(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMSTATUS status);
// A number for the walk of the code that would answer for the parent now, 0 when none would: two
// equal numbers mean one kept walk, made in one re-enumeration, stood the whole time between them.
unsigned long standingWalk(IMHANDLE parent, uint32_t enumerationCode);
// The parent's caches were emptied: its next walk asks the library.
void forget(IMHANDLE parent);
// Every kept walk is forgotten, for when what the library lists may have changed.
void forgetAll();

}  // namespace ListingReplay
