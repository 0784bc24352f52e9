#include "io/localarraycontrolleriterator.h"

#include "commands/structures/controller_parameter_structures.h"
#include "io/concretebmicdevice.h"
#include "io/handle_enumeration.h"
#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"

#include <cstring>

namespace {

constexpr uint8_t kSenseControllerParameters = 0x64;
constexpr uint16_t kProbeLogicalUnits = 32;
constexpr uint16_t kProbePhysicalUnits = 128;
constexpr unsigned kSenseBufferSize = 32;

// A controller is listed only when it answers this read; its access identifier comes with it.
bool senseControllerParameters(IMHANDLE handle, _CONTROLLER_PARAMETERS& parameters)
{
    ConcreteBMICDevice controller(handle, false, kProbeLogicalUnits, kProbePhysicalUnits);
    uint8_t sense[kSenseBufferSize] = {};
    BMICDevice::BMICRequest request;
    request.transferType = BMICDevice::BMICRequest::READ;
    request.command = kSenseControllerParameters;
    request.buffer = &parameters;
    request.bufferLength = sizeof(parameters);
    request.sense = sense;
    request.senseLength = sizeof(sense);
    return controller.sendBMICCommand(request);
}

}  // namespace

LocalArrayControllerIterator::LocalArrayControllerIterator()
{
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess)
        return;
    HandleEnumeration::ClassRoot root(InfoMgr::kClassLocalArrayControllers);
    if (!root.isOpen())
        return;
    HandleEnumeration::forEachChild(root.handle(), InfoMgr::kEnumHostDevices,
                                    [this](IMHANDLE child) { examine(child); });
}

void LocalArrayControllerIterator::examine(IMHANDLE child)
{
    _INFOMGR_HOST_DEVICE_INFO info{};
    uint32_t size = sizeof(info);
    if (InfoMgrGetObjectInfo2(child, InfoMgr::kInfoHostDevice, 0, &info, &size) != InfoMgr::kStatusSuccess)
        return;
    if (info.dwDeviceKind != InfoMgr::kDeviceKindArrayController || info.dwBoardId < kMinimumBoardIdentifier)
        return;
    _CONTROLLER_PARAMETERS parameters{};
    if (!senseControllerParameters(child, parameters))
        return;
    Insert(child);
    const char* accessId = parameters.sAccessID;
    m_accessIds[child] = Common::string(accessId, strnlen(accessId, sizeof(parameters.sAccessID)));
    m_hostDeviceInfo[child] = info;
}

Common::string LocalArrayControllerIterator::getAccessID(IMHANDLE handle)
{
    return m_accessIds[handle];
}

_INFOMGR_HOST_DEVICE_INFO LocalArrayControllerIterator::getHostDeviceInfo(IMHANDLE handle)
{
    return m_hostDeviceInfo[handle];
}
