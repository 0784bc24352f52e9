#include "sim/bmic/bmic_replies.h"
#include "sim/bmic/drive_erase.h"
#include "sim/bmic/reply_record.h"

#include "commands/structures/physical_drive_structures.h"

namespace Sim {

namespace {

constexpr uint16_t kEraseFeature = 0x0001;

}  // namespace

// One erase word per physical drive and one per logical drive past the fixed structure, indexed
// by drive number, 0 where the controller keeps no erase state. Only a controller beyond 128
// physical (32 logical) drives keeps the words; the fixed structure has no room for them.
ControlOutcome senseDriveEraseProgress(Database& db, const ControllerRow& c, const BmicCommand&,
                                       std::vector<uint8_t>& bytes) {
    ReplyRecord<_ERASE_STATE> reply(bytes);
    auto& e = reply.head();
    e.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    e.wMaximumLogicalDevicesSupported = c.maxLogical;
    e.bSupportFlags = (c.features & kEraseFeature) ? 1 : 0;
    if (keepsPhysicalEraseWords(c)) {
        e.wOffsetToPhysicalDriveEraseState = reply.append(2 * size_t{c.maxPhysical});
        for (const DrivePlace& d : drivePlaces(db, c.configOwner))
            putLittleEndian(reply.at(e.wOffsetToPhysicalDriveEraseState + 2 * static_cast<uint32_t>(d.number)),
                            d.eraseWord);
    }
    if (keepsLogicalEraseWords(c)) {
        e.wOffsetToLogicalDriveEraseState = reply.append(2 * size_t{c.maxLogical});
        for (const LogicalDriveRow& ld : logicalDrives(db, c.configOwner))
            putLittleEndian(reply.at(e.wOffsetToLogicalDriveEraseState + 2 * static_cast<uint32_t>(ld.number)),
                            ld.eraseWord);
    }
    e.dwFixedStructureLength = sizeof(_ERASE_STATE);
    e.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

}  // namespace Sim
