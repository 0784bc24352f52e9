// Steps the BMIC and SCSI request caches share: which outcomes may be kept,
// and answering a request from a cached entry.
#pragma once

#include "common/ctlstring.h"

#include <cstdint>

namespace ControlRequestReplay {

// The controller's "data overrun" command status, reported when a cached
// entry holds more bytes than the request asked for.
constexpr uint16_t kCommandStatusOverrun = 3;

// Only a read that went well may be replayed: a failure kept in the cache
// would be answered again to every retry.
bool isStorable(uint8_t scsiStatus, uint16_t commandStatus);

// A cached entry answers a request that asks for no more data than it holds
// and offers as much sense room as it was read with; more room only when its
// sense was whole, since a sense cut to the earlier room lacks what more room
// would have brought.
bool answers(const Common::string& data, const Common::string& sense, bool senseWhole, uint32_t bufferLength,
             uint32_t senseLength);

// Fills the request's buffer, sense and status fields from the entry.
template <class Record, class Entry>
void replay(const Entry& entry, Record& record);

}  // namespace ControlRequestReplay

#include <cstring>

template <class Record, class Entry>
void ControlRequestReplay::replay(const Entry& entry, Record& record) {
    if (record.pBuffer && record.dwBufferLength) std::memcpy(record.pBuffer, entry.data.c_str(), record.dwBufferLength);
    if (entry.data.size() == record.dwBufferLength) {
        if (record.pSenseBuffer && entry.sense.size())
            std::memcpy(record.pSenseBuffer, entry.sense.c_str(), entry.sense.size());
        record.dwSenseLength = entry.sense.size();
        record.bScsiStatus = entry.scsiStatus;
        record.wCommandStatus = entry.commandStatus;
    } else {
        if (record.pSenseBuffer && record.dwSenseLength) std::memset(record.pSenseBuffer, 0, record.dwSenseLength);
        record.bScsiStatus = 0;
        record.wCommandStatus = kCommandStatusOverrun;
    }
}
