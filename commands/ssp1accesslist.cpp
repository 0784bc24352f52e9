/*
 * Exchanges the first-generation access list as 40-byte descriptors behind a short header. The
 * report reads one answer of constant size, then fills the caller's flag and list; the manage
 * command builds header and descriptors from the caller's list and sends them in one write. Both
 * keep the caller's pointers, so flag and list must outlive the command, and a key has to be set
 * before the command runs to take effect.
 */
#include "commands/ssp1accesslist.h"

#include "commands/accesscontrolkey.h"
#include "common/clog.h"

#include <cstring>
#include <vector>

namespace {

const uint8_t kReport = 0x00;
const uint8_t kManage = 0x01;
// 8 header bytes plus 64 descriptors of 40 bytes: 8 + 2560 = 2568.
const uint32_t kReportLength = 2568;
const uint32_t kReportHeaderLength = 8;
const uint32_t kManageHeaderLength = 20;
const uint32_t kDescriptorLength = 40;
const uint8_t kEnable = 0x81;
const uint8_t kDisable = 0x82;

}  // namespace

SSP1ReportACL::SSP1ReportACL(bool* enabled, SSP1AccessList* entries) : m_pEnabled(enabled), m_pEntries(entries) {}

void SSP1ReportACL::SSPKeyIs(const Common::string& key) { m_key = key; }

bool SSP1ReportACL::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    // Cleared first, so a failed exchange leaves an empty list, while the enabled flag keeps its
    // old value.
    m_pEntries->clear();
    std::vector<uint8_t> answer(kReportLength, 0);
    uint8_t cdb[AccessControl::CDB_LENGTH];
    AccessControl::buildCdb(cdb, AccessControl::IN, kReport, &m_key, kReportLength);
    AccessControl::describeRequest(request, DATA_FROM_DEVICE, cdb, answer.data(), kReportLength);
    if (!exchange(device, request)) return false;
    Common::Logger().Log("Data Buffer: ");
    *m_pEnabled = (answer[1] & 1) != 0;
    uint32_t count = (uint32_t(answer[2]) << 8) | answer[3];
    // The device states the count; the cap keeps the reads inside the answer, as descriptor 63
    // starts at 2528 and ends at 2568.
    if (count > MOST_ENTRIES) count = MOST_ENTRIES;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* descriptor = &answer[kReportHeaderLength + i * kDescriptorLength];
        SSP1_ACLENTRY entry = {};
        // The second identifier comes first in the descriptor. The access flag is not read and
        // stays 0.
        std::memcpy(entry.bIdentifier2, descriptor + 24, 8);
        std::memcpy(entry.bIdentifier1, descriptor + 32, 8);
        m_pEntries->push_back(entry);
    }
    return true;
}

SSP1ManageACL::SSP1ManageACL(bool const& enable, SSP1AccessList* entries, Common::string const& newKey)
    : m_bEnable(enable), m_newKey(newKey), m_pEntries(entries) {}

void SSP1ManageACL::SSPKeyIs(const Common::string& key) { m_key = key; }

bool SSP1ManageACL::sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) {
    uint32_t entries = 0;
    for (auto it = m_pEntries->begin(); it != m_pEntries->end(); ++it)
        if (++entries > SSP1ReportACL::MOST_ENTRIES) return false;
    std::vector<uint8_t> data(kManageHeaderLength + entries * kDescriptorLength, 0);
    AccessControl::putKey(&data[0], m_key);
    AccessControl::putKey(&data[8], m_newKey);
    data[17] = m_bEnable ? kEnable : kDisable;
    uint8_t* descriptor = &data[kManageHeaderLength];
    for (auto it = m_pEntries->begin(); it != m_pEntries->end(); ++it, descriptor += kDescriptorLength) {
        descriptor[1] = 0x26;
        descriptor[2] = it->bAccessFlag & 1;
        descriptor[10] = 0x01;
        descriptor[11] = 0x1C;
        descriptor[12] = 0x03;
        std::memcpy(descriptor + 24, it->bIdentifier2, 8);
        std::memcpy(descriptor + 32, it->bIdentifier1, 8);
    }
    Common::Logger().Log("Data Buffer: ");
    uint8_t cdb[AccessControl::CDB_LENGTH];
    // No key goes into the CDB: the current and the new key travel in the data header.
    AccessControl::buildCdb(cdb, AccessControl::OUT, kManage, nullptr, static_cast<uint32_t>(data.size()));
    AccessControl::describeRequest(request, DATA_TO_DEVICE, cdb, data.data(), static_cast<uint32_t>(data.size()));
    return exchange(device, request);
}
