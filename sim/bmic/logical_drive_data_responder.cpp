/*
 * Moves single 512-byte blocks between commands and the logical_drive_blocks table, and carries
 * out configuration writes that create, change or delete a logical drive. The opcode picks the
 * path; direction, unit and size are checked before state is touched, and a failed check becomes a
 * check condition. Deletion is split into a question and an action that the erase code uses as
 * well: lastOnItsArray has to be asked first, because deleteLogicalDrive does not check the order
 * itself.
 */
#include "sim/bmic/logical_drive_data_responder.h"

#include "sim/state/host_volumes.h"
#include "sim/bmic/logical_drive_configuration_writes.h"
#include "sim/bmic/logical_drive_placement.h"

#include "commands/structures/logical_drive_structures.h"

#include <algorithm>
#include <cstring>

namespace Sim {

namespace {

constexpr uint8_t kReadBlock = 0x20;
constexpr uint8_t kWriteBlock = 0x30;
constexpr uint8_t kSetLogicalDriveConfiguration = 0x51;

constexpr size_t kBlockBytes = 512;
constexpr uint8_t kAscParameterListLength = 0x1A;
constexpr uint8_t kAscBlockOutOfRange = 0x21;
constexpr uint8_t kAscInvalidFieldInParameterList = 0x26;

ControlOutcome refuse(uint8_t asc) { return ControlOutcome::checkCondition(kSenseIllegalRequest, asc); }

// The logical drive the command's unit names, when the controller has it.
std::optional<LogicalDriveRow> addressedDrive(Database& db, const ControllerRow& c, const BmicCommand& command) {
    // The range test belongs to the addressed controller, while the lookup goes by configOwner,
    // under which the logical drives are stored.
    if (command.unit >= c.maxLogical) return std::nullopt;
    return logicalDriveByNumber(db, c.configOwner, command.unit);
}

// Blocks never written read as zeros.
ControlOutcome readBlock(Database& db, const LogicalDriveRow& drive, uint32_t block, std::vector<uint8_t>& reply) {
    // Zeroing the whole reply first covers both a block without a row and a stored blob shorter
    // than 512 bytes. The min() below keeps a longer blob from running past the reply.
    reply.assign(kBlockBytes, 0);
    Statement q(db, "SELECT data FROM logical_drive_blocks WHERE logical_drive_id = ? AND block = ?");
    q.bind(1, drive.id).bind(2, static_cast<int64_t>(block));
    if (q.step()) {
        const std::vector<uint8_t> stored = q.blob(0);
        std::memcpy(reply.data(), stored.data(), std::min(stored.size(), kBlockBytes));
    }
    return {};
}

ControlOutcome writeBlock(Database& db, const LogicalDriveRow& drive, uint32_t block,
                          const std::vector<uint8_t>& data) {
    // Exactly one block is stored: 511 bytes are refused, and of 1024 bytes the first 512 are kept
    // and the rest ignored.
    if (data.size() < kBlockBytes) return refuse(kAscParameterListLength);
    // The replacing works through a unique key over drive and block. readBlock takes the first row
    // it finds, so it relies on there being one row per block.
    Statement(db, "INSERT OR REPLACE INTO logical_drive_blocks(logical_drive_id, block, data) VALUES(?,?,?)")
        .bind(1, drive.id)
        .bind(2, static_cast<int64_t>(block))
        .bindBlob(3, std::vector<uint8_t>(data.begin(), data.begin() + kBlockBytes))
        .run();
    return {};
}

ControlOutcome blockTransfer(Database& db, const ControllerRow& c, const BmicCommand& command,
                             std::vector<uint8_t>& reply) {
    const bool read = command.opcode == kReadBlock;
    const uint32_t expected = read ? InfoMgr::kDirectionFromDevice : InfoMgr::kDirectionToDevice;
    if (command.direction != expected) return refuse(kAscInvalidField);
    auto drive = addressedDrive(db, c, command);
    if (!drive) return refuse(kAscInvalidField);
    // Block numbers start at 0: on a drive of 1000 blocks 999 is the last one accepted and 1000 is
    // refused.
    if (command.detail >= drive->blocks) return refuse(kAscBlockOutOfRange);
    return read ? readBlock(db, *drive, command.detail, reply)
                : writeBlock(db, *drive, command.detail, command.dataOut);
}

// A record without drives deletes the logical drive; one with drives creates it or changes
// its settings.
ControlOutcome setConfiguration(Database& db, const ControllerRow& c, const BmicCommand& command) {
    if (command.direction != InfoMgr::kDirectionToDevice) return refuse(kAscInvalidField);
    // Must precede the memcpy, which reads a whole record from the buffer.
    if (command.dataOut.size() < sizeof(_LOGICAL_DRIVE_CONFIG)) return refuse(kAscParameterListLength);
    // Tested here as well as in addressedDrive, because the creating path below never goes through
    // addressedDrive.
    if (command.unit >= c.maxLogical) return refuse(kAscInvalidField);
    _LOGICAL_DRIVE_CONFIG config;
    std::memcpy(&config, command.dataOut.data(), sizeof(config));
    // Branches off before the lookup: a unit without a logical drive is normal when one is being
    // created, but an error when one is to be deleted.
    if (config.wAssignedDrives != 0) return configureLogicalDrive(db, c, command);
    auto drive = addressedDrive(db, c, command);
    if (!drive) return refuse(kAscInvalidField);
    if (!lastOnItsArray(db, *drive)) return refuse(kAscInvalidFieldInParameterList);
    deleteLogicalDrive(db, c, *drive);
    return {};
}

}  // namespace

// A logical drive is deleted from the end of its array: no other one may lie
// behind it on the array's drives.
bool lastOnItsArray(Database& db, const LogicalDriveRow& drive) {
    // The comparison is strict, so the drive does not count itself. With drives at offsets 0, 1000
    // and 2000 only the one at 2000 passes, and the others become deletable as those behind them
    // go.
    Statement q(db, "SELECT count(*) FROM logical_drives WHERE array_id = ? AND data_offset > ?");
    q.bind(1, drive.arrayId).bind(2, static_cast<int64_t>(drive.dataOffset));
    q.step();
    return q.integer(0) == 0;
}

// The controller forgets the drive, though not the data on its disks (its
// blocks stay in the state, out of the controller's reach); an array left
// without logical drives ceases to exist, so its drives become unassigned.
void deleteLogicalDrive(Database& db, const ControllerRow& c, const LogicalDriveRow& drive) {
    // Called while the logical drive's row still exists; join in the join and split code keeps the
    // same order.
    keepVolumeUntilRescan(db, drive, c.configOwner);
    Statement(db, "DELETE FROM logical_drives WHERE id = ?").bind(1, drive.id).run();
    // Counted after the delete, so 0 means that the deleted drive was the array's last.
    Statement rest(db, "SELECT count(*) FROM logical_drives WHERE array_id = ?");
    rest.bind(1, drive.arrayId).step();
    if (rest.integer(0) != 0) {
        // The 0 and the empty list name no logical drive and no new drives, where join and split
        // pass theirs.
        regroupArrayDrives(db, c, drive.arrayId, 0, {});
        return;
    }
    // Membership rows go before the array row, so none is left pointing at an array that no longer
    // exists.
    Statement(db, "DELETE FROM array_drives WHERE array_id = ?").bind(1, drive.arrayId).run();
    Statement(db, "DELETE FROM arrays WHERE id = ?").bind(1, drive.arrayId).run();
}

std::optional<ControlOutcome> answerLogicalDriveData(Database& db, const ControllerRow& c, const BmicCommand& command,
                                                     std::vector<uint8_t>& reply) {
    switch (command.opcode) {
        case kReadBlock:
        case kWriteBlock:
            return blockTransfer(db, c, command, reply);
        case kSetLogicalDriveConfiguration:
            return setConfiguration(db, c, command);
        default:
            return std::nullopt;
    }
}

}  // namespace Sim
