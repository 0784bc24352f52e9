// Transactions over the command cache: nested snapshots of a handle
// subtree's caches, the commit that sends a handle's staged writes, and the
// query for staged writes. All return 0 on success.
#pragma once

#include "io/infomgr_abi.h"

#include <cstdint>

namespace InfoMgr {
// A staged write that the library took but the controller answered with a
// failing SCSI or command status.
constexpr IMSTATUS kStatusCommitRejected = 0x80000000;
}  // namespace InfoMgr

// Pushes a snapshot of every cache of the handle and its subtree.
IMSTATUS InfoMgrBeginTransaction(IMHANDLE handle);
// Restores and drops the newest snapshot of the handle and its subtree.
IMSTATUS InfoMgrRollbackTransaction(IMHANDLE handle);
// The handle's number of snapshots into *count.
IMSTATUS InfoMgrTransactionCount(IMHANDLE handle, uint32_t* count);
// Sends the handle's staged writes in key order, stopping at the first
// failure, then empties the caches of its inheriting subtree.
IMSTATUS InfoMgrCommitUnsavedState(IMHANDLE handle);
// 1 into *result when the handle holds staged writes, else 0.
IMSTATUS InfoMgrHasUncommittedChanges(IMHANDLE handle, uint16_t* result);
