// Start-up's use of the cache module: declaring and binding its operation.
// Switching the command cache on and emptying it are QRMCommon's (qrmcommon.h).
#pragma once

// The cache module's part of operation registration: its declarations, then
// the one binding the program offers, the cache settings on the mod root,
// the storage system and the array controller.
void RegisterCacheModOperations();
