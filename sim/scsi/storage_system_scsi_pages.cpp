/*
 * Builds the answers to ACCESS CONTROL IN from the database. The service action and then the
 * management key are checked before any data is read out. Access lists in format 1 are written by
 * putFirstGenerationList and returned at once; the other answers start with an eight-byte header,
 * gather their descriptors behind it and are completed by finish, which needs the final size and
 * so must come last.
 */
#include "sim/scsi/storage_system_scsi_pages.h"

#include "sim/state/access_control_state.h"
#include "sim/scsi/access_list_layout.h"
#include "sim/state/host_modes.h"
#include "sim/scsi/scsi_support.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Sim {

namespace {

constexpr uint8_t kServiceActionMask = 0x1F;
constexpr uint8_t kAccessList = 0x00;
constexpr uint8_t kHostModes = 0x18;
constexpr uint8_t kHostAttributes = 0x19;
constexpr size_t kKeyOffset = 2;
constexpr size_t kAnswerHeaderLength = 8;
// Mode number in byte 0 and name from byte 4: 4 + 16 = 20.
constexpr size_t kModeDescriptorLength = 20;
constexpr size_t kModeNameLength = 16;

// Header of the second-generation answers: length after the first four bytes, then the generation number.
void finish(std::vector<uint8_t>& reply, uint32_t generation) {
    putBigEndian(&reply[0], 4, reply.size() - 4);
    putBigEndian(&reply[4], 4, generation);
}

// A mode's number is its position in the list of names, so reordering that list changes what hosts
// read. Names are padded with zeros or cut at 16 bytes, in which case no zero ends them.
void hostModes(std::vector<uint8_t>& reply) {
    const auto& names = hostModeNames();
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<uint8_t> d(kModeDescriptorLength, 0);
        d[0] = static_cast<uint8_t>(i);
        std::memcpy(&d[4], names[i].data(), std::min(kModeNameLength, names[i].size()));
        reply.insert(reply.end(), d.begin(), d.end());
    }
}

void hostAttributes(Database& db, int64_t storageSystem, std::vector<uint8_t>& reply) {
    Statement q(db, "SELECT wwpn, connection_name, host_mode FROM initiators WHERE storage_system_id = ? ORDER BY id");
    q.bind(1, storageSystem);
    while (q.step()) {
        std::vector<uint8_t> d(kHostAttributeLength, 0);
        d[0] = hostModeNumber(q.text(2));
        std::vector<uint8_t> wwpn = q.blob(0);
        // A shorter name leaves zeros behind it and a longer one is cut at eight bytes; the alias
        // below is bounded in the same way.
        std::copy_n(wwpn.begin(), std::min<size_t>(8, wwpn.size()), d.begin() + kHostAttributeWwpn);
        const std::string alias = q.text(1);
        std::memcpy(&d[kHostAttributeAlias], alias.data(), std::min(kHostAliasLength, alias.size()));
        reply.insert(reply.end(), d.begin(), d.end());
    }
}

}  // namespace

ControlOutcome storageSystemAccessControlIn(Database& db, int64_t storageSystem, const uint8_t* cdb,
                                            std::vector<uint8_t>& reply) {
    reply.clear();
    auto control = accessControl(db, storageSystem);
    // Only the low five bits count, so 0x38 also selects the host modes (0x18).
    const uint8_t serviceAction = cdb[1] & kServiceActionMask;
    if (!control || (serviceAction != kAccessList && serviceAction != kHostModes && serviceAction != kHostAttributes))
        return invalidFieldInCdb();
    if (!control->accepts(&cdb[kKeyOffset]))
        return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscAccessDenied, kAscqInvalidManagementKey);

    // The format matters only for the access list; host modes and host attributes have the same
    // layout in either case.
    if (serviceAction == kAccessList && control->format == 1) {
        putFirstGenerationList(control->enabled, accessEntries(db, storageSystem), reply);
        return {};
    }
    reply.assign(kAnswerHeaderLength, 0);
    if (serviceAction == kHostModes) {
        hostModes(reply);
    } else if (serviceAction == kHostAttributes) {
        hostAttributes(db, storageSystem, reply);
    } else if (control->enabled) {
        // With access control off the entries are left out and the answer is the header alone,
        // with a length of 4.
        for (const AccessEntryRow& entry : accessEntries(db, storageSystem)) putAccessEntry(entry, reply);
    }
    finish(reply, control->generation);
    return {};
}

}  // namespace Sim
