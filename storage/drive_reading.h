// What the drive readers share: the bias of drive indices on controllers without SAS features,
// the erase word of a drive, the drives a logical drive rebuilds onto, and rebuild or expansion
// progress as a percentage text.
#pragma once

#include <cstdint>

#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "core/device.h"

namespace Operations {
namespace DriveReading {

// 0 when the first controller at or below `unit` (a storage system or controller) has SAS
// features, else 128: such controllers number their drives past their parallel buses.
unsigned short driveNumberBias(Common::shared_ptr<Core::Device> unit);

// A logical drive's reading names the physical drives it rebuilds onto. Which of the two readings
// runs first depends on where the drive hangs (a drive listed under its controller is read after
// the arrays), so the drive's own reading, coming second in the same re-enumeration, must not take
// the rebuild back; in the next re-enumeration the naming counts no more.
void publishRebuilding(Core::Device& drive);
// Shows the drive as rebuilding again when a logical drive's reading of the running
// re-enumeration named it so.
void keepRebuilding(Core::Device& drive);

// One drive's 16-bit erase word: state in bits 0-2, pattern in bits 5-7, percent in bits 8-14.
struct EraseWord {
    explicit EraseWord(uint16_t word) : m_word(word) {}
    unsigned int state() const { return m_word & 0x7u; }
    // Pattern and percentage mean something only while the drive is queued or being erased.
    bool inProgress() const { return state() == 1 || state() == 2; }
    const char* eraseStatus() const;  // the drive's ATTR_NAME_ERASE_STATUS value
    const char* erasePattern() const;
    unsigned char percentComplete() const { return static_cast<unsigned char>((m_word >> 8) & 0x7Fu); }

private:
    uint16_t m_word;
};

// The "%f" text of the share of `total` that is done when `left` blocks remain; more blocks
// left than the total count as none done, and a total of 0 as no progress.
Common::string progressText(unsigned long long total, unsigned long long left);

}  // namespace DriveReading
}  // namespace Operations
