/*
 * Picks the answer to a SCSI command by its opcode and fills the caller's reply buffer. Test unit
 * ready and standard inquiry are answered for any target, while four further opcodes go to
 * controllerCommand(), which first needs a controller row. Each of those tests the exact CDB
 * length before it reads its allocation length. Refusals come back as check conditions: an invalid
 * opcode when the device does not know the command, an invalid field when it does but the CDB is
 * wrong.
 */
#include "sim/scsi_responder.h"

#include "sim/controller_scsi_pages.h"
#include "sim/state_rows.h"
#include "sim/storage_system_scsi_pages.h"

#include <algorithm>
#include <cstring>

namespace Sim {

namespace {

constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kInquiryEvpd = 0x01;
constexpr uint8_t kControllerScan = 0x02;
constexpr uint8_t kReadBuffer = 0x3C;
constexpr uint8_t kSerialOutputMode = 0x05;
constexpr uint8_t kReportPhysicalLuns = 0xC3;
constexpr uint8_t kExtendedLunFormat = 0x02;
constexpr uint8_t kAccessControlIn = 0x86;
constexpr size_t kStandardInquiryLength = 36;
constexpr uint8_t kPeripheralDisk = 0x00;
constexpr uint8_t kPeripheralTape = 0x01;
constexpr uint8_t kPeripheralArrayController = 0x0C;
constexpr uint8_t kVersionSpc3 = 0x05;
constexpr uint8_t kResponseFormat = 0x02;

// Fills with spaces and adds no terminating zero; text longer than the field is cut at its width.
void pad(uint8_t* field, size_t width, const std::string& text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// A drive whose row is missing is still answered, with the default product text.
ControlOutcome standardInquiry(Database& db, const ObjectRef& target, std::vector<uint8_t>& reply) {
  reply.assign(kStandardInquiryLength, 0);
  std::string product = "LOGICAL VOLUME";
  switch (target.kind) {
    case ObjectKind::Controller: reply[0] = kPeripheralArrayController; product = "ARRAY CONTROLLER"; break;
    case ObjectKind::TapeDrive: {
      reply[0] = kPeripheralTape;
      Statement q(db, "SELECT model FROM tape_drives WHERE id = ?");
      q.bind(1, target.row);
      if (q.step()) product = q.text(0);
      break;
    }
    case ObjectKind::PhysicalDrive: {
      Statement q(db, "SELECT model FROM physical_drives WHERE id = ?");
      q.bind(1, target.row);
      if (q.step()) product = q.text(0);
      reply[0] = kPeripheralDisk;
      break;
    }
    default: reply[0] = kPeripheralDisk; break;
  }
  reply[2] = kVersionSpc3;
  reply[3] = kResponseFormat;
  // This byte counts what follows it: 36 bytes less the first five gives 31.
  reply[4] = static_cast<uint8_t>(kStandardInquiryLength - 5);
  pad(&reply[8], 8, "QV");
  pad(&reply[16], 16, product);
  pad(&reply[32], 4, "1.00");
  return {};
}

// The bytes 00 01 02 give 258. A count above 4 would shift the leading bytes out of the 32-bit
// result.
uint32_t bigEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// A device answers no more than the CDB's allocation length.
ControlOutcome limitedTo(uint32_t allocationLength, ControlOutcome outcome, std::vector<uint8_t>& reply) {
  // Only shortens: a smaller reply is not padded, and an allocation length of 0 leaves it empty.
  // Callers build the reply inside the argument list, so it is complete before this runs.
  if (reply.size() > allocationLength) reply.resize(allocationLength);
  return outcome;
}

// Vendor commands that only a controller answers.
ControlOutcome controllerCommand(Database& db, const ObjectRef& target, const uint8_t* cdb, uint8_t cdbLength,
                                 std::vector<uint8_t>& reply) {
  std::optional<ControllerRow> controller;
  if (target.kind == ObjectKind::Controller) controller = controllerRow(db, target.row);
  // Any other kind of target, or a controller without a row, gets the same answer as for an
  // unknown opcode.
  if (!controller) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
  switch (cdb[0]) {
    // Succeeds with the reply still empty as answerScsi() cleared it.
    case kControllerScan:
      if (cdbLength != 16) break;
      return {};
    case kReportPhysicalLuns:
      if (cdbLength != 12 || cdb[1] != kExtendedLunFormat) break;
      return limitedTo(bigEndian(&cdb[6], 4), physicalLunList(db, *controller, reply), reply);
    case kAccessControlIn:
      // A controller with storage system id 0 does not offer this command, and the refusal is an
      // invalid field.
      if (cdbLength != 16 || controller->storageSystemId == 0) break;
      return limitedTo(bigEndian(&cdb[10], 4),
                       storageSystemAccessControlIn(db, controller->storageSystemId, cdb[1] & 0x1F, reply), reply);
    case kReadBuffer:
      if (cdbLength != 10 || cdb[1] != kSerialOutputMode) break;
      // The allocation length has three bytes here, 6 to 8, where the other commands use four.
      return limitedTo(bigEndian(&cdb[6], 3), serialOutputBuffer(db, *controller, reply), reply);
  }
  return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidField);
}

}  // namespace

ControlOutcome answerScsi(Database& db, const ObjectRef& target, const ScsiCall& call, std::vector<uint8_t>& reply) {
  const uint8_t* cdb = call.cdb;
  const uint8_t cdbLength = call.cdbLength;
  reply.clear();
  // Six bytes are the shortest CDB accepted, which makes the opcode and byte 1 readable below.
  if (cdbLength < 6) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidField);
  switch (cdb[0]) {
    case kTestUnitReady: return {};
    case kInquiry:
      if (cdb[1] & kInquiryEvpd) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidField);
      return standardInquiry(db, target, reply);
    case kControllerScan:
    case kReportPhysicalLuns:
    case kAccessControlIn:
    case kReadBuffer: return controllerCommand(db, target, cdb, cdbLength, reply);
    default: return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
  }
}

}  // namespace Sim
