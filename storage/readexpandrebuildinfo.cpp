/*
 * Refreshes the rebuild or expansion progress of one logical drive with a single status command,
 * without rereading its configuration. The filter admits a drive that already carries its status,
 * its sizes and a blocks-left figure, because the percentages are worked out against sizes
 * published earlier. The visit drops the old progress, reads and publishes the status, then
 * branches on the status text it reads back from the drive. Progress goes to both the drive and
 * the returned result.
 */
#include "storage/readexpandrebuildinfo.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "core/kelmmod.h"
#include "schema/logicaldrive.h"
#include "storage/drive_reading.h"
#include "storage/reader_publishing.h"

namespace Operations {

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;
using namespace ReaderPublishing;

// A 32-bit blocks-left field holding this value sends the visit to the 64-bit field.
constexpr uint32_t kBlocksLeftInBigField = 0xFFFFFFFF;
const char kNoProgress[] = "0.000000";

// Published on the drive, then the same into the return.
void publishBoth(Schema::LogicalDrive& drive, Core::OperationReturn& result, const char* name,
                 const Common::string& value) {
    publishText(drive, name, value);
    publishText(result, name, value);
}

}  // namespace

ReadExpandRebuildInfo::ReadExpandRebuildInfo() : NamedOperation(TYPE_MODIFIER_ON_REQUEST) {}

ReadExpandRebuildInfo::~ReadExpandRebuildInfo() {}

Common::shared_ptr<Core::Filter> ReadExpandRebuildInfo::pFilterImpl() const {
    return Core::makeFilter([](Core::Device& device) -> const char* {
        // Both sizes serve as totals in the visit: blocks per drive for a rebuild, useable blocks
        // for an expansion.
        const bool described = device.hasAttribute(LD::ATTR_NAME_STATUS) &&
                               device.hasAttribute(LD::ATTR_NAME_BLOCKS_PER_DRIVE) &&
                               device.hasAttribute(LD::ATTR_NAME_USEABLE_BLOCKS);
        const bool progressing = device.hasAttribute(LD::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND) ||
                                 device.hasAttribute(LD::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD);
        // A null reason means the operation is available.
        return described && progressing
                   ? nullptr
                   : Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
    });
}

Core::OperationReturn ReadExpandRebuildInfo::visit(Schema::LogicalDrive& drive) {
    // Dropped before the command is sent, so that neither a failed read nor a finished rebuild
    // leaves old progress on the drive.
    revokeAttribute(drive, LD::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND);
    revokeAttribute(drive, LD::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD);
    revokeAttribute(drive, LD::ATTR_NAME_EXPAND_PERCENT_COMPLETE);
    revokeAttribute(drive, LD::ATTR_NAME_REBUILD_PERCENT_COMPLETE);
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(drive.logicalDriveNumber(), 0, 0);
    // Straight from the controller; the cached copy takes only the fresh blocks-left fields.
    status.PassThrough(true);
    status.SelectiveCache(true);
    Core::OperationReturn result(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    BMICDevice& bmic = drive;
    if (!DeviceCommandReturn::executeCommand(status, bmic, result) || !result) return result;

    publishText(drive, LD::ATTR_NAME_STATUS, Schema::LogicalDrive::volumeStatus(status.result()));
    const uint32_t small = status.result()->dwBlocksLeftToRecover;
    const unsigned long long big = status.result()->qwBigBlocksLeftToRecover;
    // The 64-bit count counts only when the 32-bit field is full and the big one is filled:
    // 0xFFFFFFFF with 5000000000 gives 5000000000, 0xFFFFFFFF with 0 stays 4294967295, and 1000
    // stays 1000.
    const unsigned long long left = small == kBlocksLeftInBigField && big != 0 ? big : small;

    const Common::string state = drive.getValueFor(LD::ATTR_NAME_STATUS);
    const auto total = [&drive](const char* name) {
        return Conversion::toNumber<unsigned long long>(drive.getValueFor(name));
    };
    if (state == LD::ATTR_VALUE_STATUS_RECOVERING) {
        publishBoth(drive, result, LD::ATTR_NAME_REBUILD_PERCENT_COMPLETE,
                    DriveReading::progressText(total(LD::ATTR_NAME_BLOCKS_PER_DRIVE), left));
        publishBoth(drive, result, LD::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, decimal(left));
    } else if (state == LD::ATTR_VALUE_STATUS_READY_FOR_RECOVERY) {
        // A drive still waiting to start gets the fixed zero text; nothing is computed from the
        // blocks left.
        publishBoth(drive, result, LD::ATTR_NAME_REBUILD_PERCENT_COMPLETE, kNoProgress);
    } else if (state == LD::ATTR_VALUE_STATUS_EXPANDING) {
        publishBoth(drive, result, LD::ATTR_NAME_EXPAND_PERCENT_COMPLETE,
                    DriveReading::progressText(total(LD::ATTR_NAME_USEABLE_BLOCKS), left));
        publishBoth(drive, result, LD::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND, decimal(left));
    } else if (state == LD::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION) {
        publishBoth(drive, result, LD::ATTR_NAME_EXPAND_PERCENT_COMPLETE, kNoProgress);
    }
    return result;
}

}  // namespace Operations
