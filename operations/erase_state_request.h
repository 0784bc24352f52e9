// One request in the controller's erase-state record: the record is read, every drive's word
// cleared and the one word of the drive set, so that a request names exactly one drive.
#pragma once

#include <cstdint>

#include "commands/ports/bmicdevice.h"
#include "core/device.h"
#include "core/operationreturn.h"

namespace Operations {
namespace EraseState {

// Request codes of the word's low bits.
constexpr uint16_t kStartErase = 1;
constexpr uint16_t kStopOrEnable = 2;

// Sends the word for the drive (a physical drive by its number, anything else as a logical
// drive). A failed read fails the request and so does a drive the record holds no word for:
// nothing is written then.
Core::OperationReturn sendRequest(Core::Device& drive, BMICDevice& bmic, uint16_t word);

// Refused where the controller's erase-state record keeps no word for the drive (only one of more
// than 128 physical or 32 logical drives keeps a word per drive): no request could name it.
const char* noWordReason(const Core::Device& drive);

// Refused while the drive's erase status is one that still runs or has completed.
const char* erasableStatusReason(const Core::Device& drive);

// The drive's last erase was stopped or failed: it may be erased again, though its status still
// tells of that erase.
bool endedUnfinished(const Core::Device& drive);

}  // namespace EraseState
}  // namespace Operations
