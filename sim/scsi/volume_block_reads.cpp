/*
 * Builds the reply as a block of zeros and copies the stored rows over it, so a block without a
 * row needs no special case.
 */
#include "sim/scsi/volume_block_reads.h"

#include "sim/base/configuration_area.h"
#include "sim/scsi/scsi_support.h"

#include <algorithm>

namespace Sim {

ControlOutcome answerLogicalDriveRead10(Database& db, int64_t volumeRow, const ScsiCall& call,
                                        std::vector<uint8_t>& reply) {
    reply.clear();
    const uint8_t* cdb = call.cdb;
    if (call.cdbLength != 10 || cdb[1] != 0 || cdb[6] != 0 || cdb[9] != 0) return invalidFieldInCdb();
    Statement size(db, "SELECT blocks FROM logical_drives WHERE id = ?");
    size.bind(1, volumeRow);
    if (!size.step()) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
    const uint64_t first = readBigEndian(&cdb[2], 4);
    const uint32_t count = readBigEndian(&cdb[7], 2);
    // The sum is made in 64 bits and cannot wrap. On a 100-block drive, first 98 with count 2
    // passes and first 99 with count 2 does not.
    if (first + count > static_cast<uint64_t>(size.integer(0)))
        return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscLbaOutOfRange);
    reply.assign(size_t(count) * kSimulatedBlockLength, 0);
    Statement blocks(
        db, "SELECT block, data FROM logical_drive_blocks WHERE logical_drive_id = ? AND block >= ? AND block < ?");
    blocks.bind(1, volumeRow).bind(2, static_cast<int64_t>(first)).bind(3, static_cast<int64_t>(first + count));
    while (blocks.step()) {
        const std::vector<uint8_t> data = blocks.blob(1);
        // Rows need no order, since each finds its own place: block 105 in a read from 100 lands
        // five blocks in.
        const size_t at = size_t(blocks.integer(0) - static_cast<int64_t>(first)) * kSimulatedBlockLength;
        std::copy_n(data.begin(), std::min<size_t>(data.size(), kSimulatedBlockLength), reply.begin() + at);
    }
    return {};
}

}  // namespace Sim
