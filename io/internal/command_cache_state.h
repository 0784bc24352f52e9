// What the command cache keeps per library handle: two switches and six
// caches, each with a history of snapshots (newest first) for transactions.
// Byte strings are counted buffers of raw bytes whose copies share storage.
#pragma once

#include "common/ctllist.h"
#include "common/ctlstring.h"
#include "io/internal/command_cache_keys.h"

#include <cstdint>
#include <map>

// `senseWhole`: the sense fell short of the room the read offered, so it is all the controller had.
struct _BMIC_READ_CACHE {
    Common::string data;
    Common::string sense;
    uint32_t extra = 0;
    uint8_t scsiStatus = 0;
    uint16_t commandStatus = 0;
    bool senseWhole = false;
};

struct _SCSI_READ_CACHE {
    Common::string data;
    Common::string sense;
    uint8_t scsiStatus = 0;
    uint16_t commandStatus = 0;
    bool senseWhole = false;
};

// A staged write keeps the direction it was sent with, to be replayed alike.
struct _BMIC_WRITE_CACHE {
    Common::string data;
    uint32_t extra = 0;
    uint32_t direction = 2;
};

struct _SCSI_WRITE_CACHE {
    Common::string data;
    Common::string second;
};

struct _IM_READ_CACHE {
    Common::string data;
};

struct _IM_WRITE_CACHE {
    Common::string data;
};

// Kept in key order, as staged writes are committed in it. Searched as trees: a controller's
// handle collects a read of every drive and logical drive behind it, and each read looks the
// cache up, so a list searched from the front would cost the square of the drives.
typedef std::map<int32_t, _IM_READ_CACHE> IMReadCache;
typedef std::map<int32_t, _IM_WRITE_CACHE> IMWriteCache;
typedef std::map<BMIC_KEY, _BMIC_READ_CACHE> BMICReadCache;
typedef std::map<BMIC_KEY, _BMIC_WRITE_CACHE> BMICWriteCache;
typedef std::map<_SCSI_KEY, _SCSI_READ_CACHE> SCSIReadCache;
typedef std::map<_SCSI_KEY, _SCSI_WRITE_CACHE> SCSIWriteCache;

struct _CACHE_STATE {
    uint8_t cacheEnabled = 0;
    uint8_t inherited = 0;
    IMReadCache imReadCache;
    Common::list<IMReadCache> imReadHistory;
    IMWriteCache imWriteCache;
    Common::list<IMWriteCache> imWriteHistory;
    BMICReadCache bmicReadCache;
    Common::list<BMICReadCache> bmicReadHistory;
    BMICWriteCache bmicWriteCache;
    Common::list<BMICWriteCache> bmicWriteHistory;
    SCSIReadCache scsiReadCache;
    Common::list<SCSIReadCache> scsiReadHistory;
    SCSIWriteCache scsiWriteCache;
    Common::list<SCSIWriteCache> scsiWriteHistory;
};

// The bytes as a counted string; no bytes give the empty string.
Common::string cacheBytes(const void* bytes, uint32_t length);
