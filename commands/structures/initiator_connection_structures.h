// Controller wire structures: the host connections of a storage system.
#pragma once

#include "commands/structures/wire_layout.h"

// One row of the connection-name table: a name and the initiator it stands for.
#define KDX_WIRE_MEMBERS_CONNECTION_NAME_INITIATORID_PAIR(F, A) \
    A(0, bConnectionName, BYTE, 16)                             \
    A(16, initiatorID, BYTE, 16)
KDX_WIRE_STRUCTURE(CONNECTION_NAME_INITIATORID_PAIR, 32)

// Connection-name table (read 0xD7, write 0xD6): a row count and up to 63 rows.
#define KDX_WIRE_MEMBERS_CONNECTION_NAME_INTIATORID_ENTRIES(F, A)     \
    F(0, wNumberEntries, WORD)                                        \
    A(2, connectionNameWWNPair, CONNECTION_NAME_INITIATORID_PAIR, 63) \
    A(2018, reserved, RESERVED, 30)
KDX_WIRE_STRUCTURE(CONNECTION_NAME_INTIATORID_ENTRIES, 2048)

// Logged-in devices (0xD8): two counts, then one 16-byte entry per initiator, at most 127.
// The controller sends the counts big-endian.
#define KDX_WIRE_MEMBERS_LOGGED_IN_DEVICES_BUFFER(F, A) \
    F(0, dwInitiatorCount, DWORD)                       \
    F(4, dwListLength, DWORD)                           \
    A(8, initiatorID, BYTE, 2032)
KDX_WIRE_STRUCTURE(LOGGED_IN_DEVICES_BUFFER, 2040)
