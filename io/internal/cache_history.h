// Snapshots of a handle's six caches, kept newest first next to each cache.
// A snapshot is a deep copy: it shares no bytes with the live cache, so the
// in-place updates of cached entries never reach it.
#pragma once

#include "io/internal/command_cache_state.h"
#include "io/infomgr_abi.h"

// Copies every entry of the source into the destination under the same key,
// with byte strings rebuilt from their bytes.
void Clone(const IMReadCache& source, IMReadCache& destination);
void Clone(const IMWriteCache& source, IMWriteCache& destination);
void Clone(const BMICReadCache& source, BMICReadCache& destination);
void Clone(const BMICWriteCache& source, BMICWriteCache& destination);
void Clone(const SCSIReadCache& source, SCSIReadCache& destination);
void Clone(const SCSIWriteCache& source, SCSIWriteCache& destination);

// Pushes a snapshot onto the handle (when its cache is on) and onto every
// handle listed under it, inheriting or not.
void AddCacheToHistory(IMHANDLE handle);
// Replaces the live caches by the newest snapshot and drops it, for the
// handle and every handle listed under it that has a snapshot.
void RemoveCacheFromHistory(IMHANDLE handle);

// The number of snapshots the handle holds.
uint32_t transactionDepthOf(const _CACHE_STATE& state);
