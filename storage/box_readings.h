// What one reading of the hardware learns of the boxes behind a controller: every discovery that
// asks about a location (the storage systems a remote controller belongs to, the enclosures, their
// cages, the drives, tapes and processors that sit in them) gets the answer the first ask was
// given, failed or not, so that no two of them see two different boxes. The reading lasts for one
// command line until a write goes to the unit's hardware (a read afresh of the unit within the
// line, or a write to another unit that empties its cached answers, asks nothing again), or, with
// the cache off, for one re-enumeration; the next reading of the hardware asks again.
#pragma once

#include <cstdint>
#include <memory>

#include "commands/ports/bmicdevice.h"
#include "commands/sensecontrollercommand.h"
#include "commands/sensephysicaldrivecommand.h"
#include "common/ctlcopyptr.h"
#include "core/device.h"
#include "io/infomgr_abi.h"

namespace BoxReadings {

// One read as the controller answered it.
template <class Structure>
struct Reading {
    // The reply came whole and passed its checks; `reply` holds it.
    bool answered = false;
    // The read failed without the answer of an empty location (the controller carried the command
    // out and the target reported its status): what the location holds was not read.
    bool unread = false;
    Common::copy_ptr<Structure> reply;
};
template <class Structure>
using ReadingPtr = std::shared_ptr<const Reading<Structure>>;

// A new command line begins: every box is read afresh, whatever the cache still holds of it.
void forgetAll();

// The library handle of the unit a device's box reads belong to: its storage system's, else its
// local controller's; null when it has none, and its reads are then never shared.
IMHANDLE unitOf(const Core::Device& device);

namespace Kept {
// The answer this reading of the unit holds for the opcode at the location, or null.
std::shared_ptr<const void> find(IMHANDLE unit, uint8_t opcode, uint32_t location);
// Holds the answer for the rest of the unit's reading; nothing when no reading can hold it.
void keep(IMHANDLE unit, uint8_t opcode, uint32_t location, const std::shared_ptr<const void>& answer);
}  // namespace Kept

// The answer to the read `build` makes, sent the first time the unit's reading asks for the opcode
// at this location.
template <class Trait, class Build>
ReadingPtr<typename Trait::Structure> readOnce(IMHANDLE unit, uint32_t location, BMICDevice& bmic, Build build) {
    typedef Reading<typename Trait::Structure> Answer;
    const uint8_t opcode = Trait::command();
    if (const std::shared_ptr<const void> kept = Kept::find(unit, opcode, location))
        return std::static_pointer_cast<const Answer>(kept);
    auto command = build();
    const std::shared_ptr<Answer> answer = std::make_shared<Answer>();
    answer->answered = command(bmic);
    answer->unread = !answer->answered &&
                     (command.i32LowLevelStatus() != 0 || command.wCommandStatus() != 0 || command.bScsiStatus() == 0);
    answer->reply = command.result();
    Kept::keep(unit, opcode, location, answer);
    return answer;
}

// A controller read of the location the detail names (a box index, or target x 256 + bus).
template <class Trait>
ReadingPtr<typename Trait::Structure> sense(IMHANDLE unit, BMICDevice& bmic, uint32_t detail) {
    return readOnce<Trait>(unit, detail, bmic, [detail] { return SenseControllerCommand<Trait>(detail, 0); });
}

// A read addressed to the device at a drive number.
template <class Trait>
ReadingPtr<typename Trait::Structure> senseDevice(IMHANDLE unit, BMICDevice& bmic, unsigned short number) {
    return readOnce<Trait>(unit, number, bmic, [number] { return SensePhysicalDriveCommand<Trait, false>(number, 0); });
}

}  // namespace BoxReadings
