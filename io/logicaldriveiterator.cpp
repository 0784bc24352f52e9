#include "io/logicaldriveiterator.h"

#include "io/handle_enumeration.h"
#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"

#include <cstring>

namespace {

constexpr uint8_t kInUseByHost = 0x01;

}  // namespace

LogicalDriveIterator::LogicalDriveIterator(IMHANDLE controllerHandle) {
    HandleEnumeration::touchClassRoots();
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess) return;
    HandleEnumeration::forEachChild(controllerHandle, InfoMgr::kEnumLogicalDrives,
                                    [this](IMHANDLE child) { examine(child); });
}

// A drive whose host access cannot be read is still listed, with default facts.
void LogicalDriveIterator::examine(IMHANDLE child) {
    _INFOMGR_LOGICAL_DRIVE_ADDRESS address{};
    uint32_t addressSize = sizeof(address);
    if (InfoMgrGetObjectInfo2(child, InfoMgr::kInfoLogicalDriveAddress, 0, &address, &addressSize) !=
        InfoMgr::kStatusSuccess)
        return;
    Insert(child);
    _INFOMGR_LOGICAL_DRIVE_HOST_ACCESS access{};
    uint32_t accessSize = sizeof(access);
    if (InfoMgrGetObjectInfo2(child, InfoMgr::kInfoLogicalDriveHostAccess, 0, &access, &accessSize) !=
        InfoMgr::kStatusSuccess)
        return;
    _LOGICAL_DRIVE_INFO& info = m_driveInfo[child];
    info.number = address.bLogicalDriveNumber;
    info.inUse = (access.bFlags & kInUseByHost) != 0;
    info.accessName.assign(access.sAccessName, strnlen(access.sAccessName, sizeof(access.sAccessName)));
}

uint16_t LogicalDriveIterator::getLogicalDriveNumber(IMHANDLE handle) { return m_driveInfo[handle].number; }

bool LogicalDriveIterator::isLogicalDriveInUse(IMHANDLE handle) { return m_driveInfo[handle].inUse; }

Common::string LogicalDriveIterator::getDriveAccessName(IMHANDLE handle) { return m_driveInfo[handle].accessName; }
