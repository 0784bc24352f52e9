/*
 * Routes a BMIC command to the function that answers it. answerBmic first offers the command to
 * the logical-drive data responder, and whatever that leaves alone is looked up by opcode in a
 * constant table. The table row also gives the direction the command must have and what it
 * addresses, so these checks are made once here and the handlers need not repeat them. The handler
 * then fills the reply, and its outcome is returned as it is.
 */
#include "sim/bmic/bmic_responder.h"

#include "sim/bmic/bmic_replies.h"
#include "sim/bmic/drive_erase.h"
#include "sim/bmic/logical_drive_data_responder.h"
#include "sim/bmic/logical_drive_join_split.h"
#include "sim/bmic/logical_drive_transformation.h"

#include <algorithm>
#include <iterator>

namespace Sim {

namespace {

// Which part of the request names what the command works on.
enum class Addressing { Controller, LogicalDrive, Device };

// One row of the dispatch table. A handler is called only when both opcode and direction match its
// row, so it can rely on them.
struct BmicReply {
    uint8_t opcode;
    uint32_t direction;
    Addressing addressing;
    BmicHandler answer;
};

constexpr uint32_t kRead = InfoMgr::kDirectionFromDevice;
constexpr uint32_t kWrite = InfoMgr::kDirectionToDevice;
constexpr uint32_t kNoData = InfoMgr::kDirectionNone;

// Each opcode has one row. The lookup stops at the first match, so a second row for the same
// opcode with another direction would never be reached. The rows are in opcode order for the
// reader; the linear search does not depend on it.
const BmicReply kReplies[] = {
    {0x10, kRead, Addressing::LogicalDrive, identifyLogicalDrive},
    {0x11, kRead, Addressing::Controller, identifyController},
    {0x12, kRead, Addressing::LogicalDrive, senseLogicalDriveStatus},
    {0x15, kRead, Addressing::Device, identifyPhysicalDrive},
    {0x16, kWrite, Addressing::Controller, setMaintenance},
    {0x17, kRead, Addressing::Controller, senseMaintenance},
    {0x43, kRead, Addressing::Controller, readLocalNvram},
    {0x50, kRead, Addressing::LogicalDrive, senseLogicalDriveConfiguration},
    {0x52, kNoData, Addressing::LogicalDrive, bypassVolumeState},
    {0x54, kWrite, Addressing::LogicalDrive, changeLogicalDriveConfiguration},
    {0x55, kRead, Addressing::LogicalDrive, senseOriginalLogicalDriveConfiguration},
    {0x56, kWrite, Addressing::Controller, reorderLogicalDrives},
    {0x57, kWrite, Addressing::LogicalDrive, labelLogicalDrive},
    {0x59, kRead, Addressing::Controller, senseExpansionAbility},
    {0x5D, kRead, Addressing::LogicalDrive, mirrorDrivePairInfo},
    {0x5E, kWrite, Addressing::LogicalDrive, joinOrSplitLogicalDrive},
    {0x60, kWrite, Addressing::Controller, setSurfaceStatus},
    {0x62, kWrite, Addressing::Controller, setMnpDelay},
    {0x63, kWrite, Addressing::Controller, setControllerParameters},
    {0x64, kRead, Addressing::Controller, senseControllerParameters},
    {0x65, kRead, Addressing::Controller, senseBusParameters},
    {0x66, kRead, Addressing::Controller, senseSubsystemInformation},
    {0x67, kRead, Addressing::Controller, senseExternalBoxParameters},
    {0x70, kRead, Addressing::Controller, senseSurfaceStatus},
    {0x72, kRead, Addressing::Controller, senseMnpStatus},
    {0x81, kWrite, Addressing::Controller, setRedundantParameters},
    {0x82, kRead, Addressing::Controller, senseRedundantParameters},
    {0x89, kNoData, Addressing::Controller, disableOtherController},
    {0x92, kRead, Addressing::Device, passThroughSpecialInquiry},
    {0xA0, kRead, Addressing::Device, senseMnpStatistics},
    {0xA3, kRead, Addressing::Controller, senseMnpViolations},
    {0xA4, kRead, Addressing::Device, mnpParameterControl},
    {0xA6, kRead, Addressing::Device, physicalDriveErrorLog},
    {0xAD, kRead, Addressing::LogicalDrive, readVolumeProfile},
    {0xC0, kWrite, Addressing::Controller, setCacheConfiguration},
    {0xC1, kRead, Addressing::Controller, senseCacheConfiguration},
    {0xC2, kWrite, Addressing::Controller, flushDisableCache},
    {0xD4, kRead, Addressing::Controller, lockManagement},
    {0xD6, kWrite, Addressing::Controller, writeServerNames},
    {0xD7, kRead, Addressing::Controller, readServerNames},
    {0xD8, kRead, Addressing::Controller, loggedInDevices},
    {0xE0, kNoData, Addressing::LogicalDrive, acceptMediaExchange},
    {0xE4, kWrite, Addressing::Controller, eraseDrives},
    {0xE5, kRead, Addressing::Controller, senseDriveEraseProgress},
    {0xF1, kWrite, Addressing::Controller, failPhysicalDrive},
};

}  // namespace

ControlOutcome answerBmic(Database& db, const ControllerRow& c, const BmicCommand& command,
                          std::vector<uint8_t>& reply) {
    // A value here means the command has been dealt with, whether it succeeded or was refused, and
    // the table is not consulted. Commands taken on this path therefore skip the direction and
    // unit checks below, and the responder has to make its own.
    if (auto outcome = answerLogicalDriveData(db, c, command, reply)) return *outcome;
    const BmicReply* found = std::find_if(std::begin(kReplies), std::end(kReplies),
                                          [&](const BmicReply& r) { return r.opcode == command.opcode; });
    // Unknown commands, and commands the controller cannot carry out (reshaping a volume's
    // layout among them), are refused rather than pretended.
    if (found == std::end(kReplies) || found->direction != command.direction) return invalidOpcode();
    // Logical drives count from zero: with a limit of 64, unit 63 passes and 64 is refused.
    // Passing does not mean that the drive is configured. Rows marked Device or Controller get no
    // address check here, so a device number has to be checked past this point, for instance
    // through addressedDevice.
    if (found->addressing == Addressing::LogicalDrive && command.unit >= c.maxLogical) return invalidField();
    return found->answer(db, c, command, reply);
}

}  // namespace Sim
