/*
 * Builds the reply bytes for three access-control reports: the access list, the host modes and the
 * host attributes. A reply starts as an eight-byte zero header, gets one fixed-length record per
 * host mode or initiator, and has its header filled in last, when the size is known. The host
 * modes come from a constant table, the other two from the initiators table. Any other service
 * action ends in a check condition.
 */
#include "sim/storage_system_scsi_pages.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Sim {

namespace {

constexpr uint8_t kAccessList = 0x00;
constexpr uint8_t kHostModes = 0x18;
constexpr uint8_t kHostAttributes = 0x19;
constexpr uint32_t kGeneration = 1;
constexpr size_t kAnswerHeaderLength = 8;
constexpr size_t kAccessEntryLength = 32;
constexpr uint8_t kGrantAll = 1;
constexpr uint8_t kTransportIdentifier = 1;
constexpr size_t kFibreChannelNameOffset = 16;
constexpr size_t kModeDescriptorLength = 20;
constexpr size_t kAttributeDescriptorLength = 40;

// The host modes every simulated storage system offers.
const char* const kHostModeNames[] = {"Default", "Windows", "Linux", "OpenVMS", "Tru64", "Solaris", "Netware"};

// Writes the highest byte first: 0x90 becomes 00 00 00 90. The vector must already reach four
// bytes past the offset.
void putBigEndian32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The number is the name's index in kHostModeNames, the same one the host-mode report puts in byte
// 0, so reordering the table changes both reports together. A name not in the table, or spelled in
// another case, gives 0, "Default".
uint8_t hostModeNumber(const std::string& name) {
  for (size_t i = 0; i < sizeof(kHostModeNames) / sizeof(kHostModeNames[0]); ++i)
    if (name == kHostModeNames[i]) return static_cast<uint8_t>(i);
  return 0;
}

// Header of every report: length after the first four bytes, then the generation number.
void finish(std::vector<uint8_t>& reply) {
  // Has to run after the last record is appended. Seven host modes make 8 + 7 * 20 = 148 bytes, so
  // the length field says 144.
  putBigEndian32(reply, 0, static_cast<uint32_t>(reply.size() - 4));
  putBigEndian32(reply, 4, kGeneration);
}

}  // namespace

ControlOutcome storageSystemAccessControlIn(Database& db, int64_t storageSystem, uint8_t serviceAction,
                                            std::vector<uint8_t>& reply) {
  // Drops whatever the caller left in the buffer and makes room for the header that finish()
  // writes into.
  reply.assign(kAnswerHeaderLength, 0);
  if (serviceAction == kHostModes) {
    for (size_t i = 0; i < sizeof(kHostModeNames) / sizeof(kHostModeNames[0]); ++i) {
      std::vector<uint8_t> d(kModeDescriptorLength, 0);
      d[0] = static_cast<uint8_t>(i);
      // The name field is bytes 4 to 19, the rest of the 20-byte descriptor. Shorter names keep
      // the zeros behind them as padding.
      std::memcpy(&d[4], kHostModeNames[i], std::min<size_t>(16, std::strlen(kHostModeNames[i])));
      reply.insert(reply.end(), d.begin(), d.end());
    }
    finish(reply);
    return {};
  }
  if (serviceAction != kAccessList && serviceAction != kHostAttributes)
    return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidField);

  Statement q(db, "SELECT wwpn, connection_name, host_mode FROM initiators WHERE storage_system_id = ? ORDER BY id");
  q.bind(1, storageSystem);
  while (q.step()) {
    std::vector<uint8_t> wwpn = q.blob(0);
    // Forces a recorded name to eight bytes, cut or padded with zeros, so that the copies below
    // fill exactly their field.
    wwpn.resize(8, 0);
    if (serviceAction == kAccessList) {
      // No restriction is recorded: every known initiator sees every logical drive.
      std::vector<uint8_t> e(kAccessEntryLength, 0);
      e[0] = kGrantAll;
      // 28 and the 24 below are what is left of the 32-byte entry after its first four and first
      // eight bytes; both depend on kAccessEntryLength.
      e[3] = 28;
      e[5] = kTransportIdentifier;
      e[7] = 24;
      std::copy(wwpn.begin(), wwpn.end(), e.begin() + kFibreChannelNameOffset);
      reply.insert(reply.end(), e.begin(), e.end());
    } else {
      std::vector<uint8_t> d(kAttributeDescriptorLength, 0);
      d[0] = hostModeNumber(q.text(2));
      std::copy(wwpn.begin(), wwpn.end(), d.begin() + 8);
      const std::string alias = q.text(1);
      // The alias takes bytes 16 to 31, cut at 16 characters; bytes 32 to 39 stay zero.
      std::memcpy(&d[16], alias.data(), std::min<size_t>(16, alias.size()));
      reply.insert(reply.end(), d.begin(), d.end());
    }
  }
  // Without any initiator the reply is the bare header, with a length of 4.
  finish(reply);
  return {};
}

}  // namespace Sim
