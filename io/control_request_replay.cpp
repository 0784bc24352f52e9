/*
 * Decides which finished controller requests may be kept and when a kept one can serve a new
 * request.
 */
#include "io/control_request_replay.h"

bool ControlRequestReplay::isStorable(uint8_t scsiStatus, uint16_t commandStatus) {
    return scsiStatus == 0 && (commandStatus == 0 || commandStatus == 2 || commandStatus == 3);
}

bool ControlRequestReplay::answers(const Common::string& data, const Common::string& sense, bool senseWhole,
                                   uint32_t bufferLength, uint32_t senseLength) {
    // With 96 bytes held, a request for 64 passes the data test and one for 128 fails it.
    return data.size() >= bufferLength && (sense.size() == senseLength || (senseWhole && sense.size() < senseLength));
}
