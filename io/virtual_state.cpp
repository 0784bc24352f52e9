#include "io/internal/virtual_state.h"

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/surface_maintenance_structures.h"
#include "io/bounded_wire_fields.h"
#include "io/command_cache.h"
#include "io/infomgr_binding.h"
#include "io/transaction_entries.h"
#include "io/internal/virtual_state_simulations.h"

namespace {

enum class StagedUnder { RequestDetailAndUnit, ControllerWide };

struct SimulatedWrite {
    uint8_t opcode;
    StagedUnder key;
    // Bytes the request's buffer must hold for the simulation's fields.
    uint32_t minimumLength;
    void (*simulate)(_CACHE_STATE&, _INFOMGR_BMIC_REQUEST&);
};

// Creating, deleting, joining and splitting logical drives are missing on
// purpose: their effect on the cached reads cannot be simulated, so they are
// refused rather than reported as done and never sent.
const SimulatedWrite kSimulatedWrites[] = {
    {0x30, StagedUnder::RequestDetailAndUnit, 0, bmic30},
    {0x52, StagedUnder::RequestDetailAndUnit, 0, bmic52},
    {0x54, StagedUnder::RequestDetailAndUnit, WIRE_END(_LOGICAL_DRIVE_CONFIG, wMaximumPhysicalDevicesSupported),
     bmic54},
    {0x57, StagedUnder::RequestDetailAndUnit, WIRE_END(_LABEL_LOGICAL_DRIVE, pbLogicalDriveLabel), bmic57},
    {0x60, StagedUnder::ControllerWide, WIRE_END(_SURFACE_DELAY, wDelay), bmic60},
    {0x62, StagedUnder::ControllerWide, WIRE_END(_MNP_DELAY, wDelay), bmic62},
    {0x63, StagedUnder::ControllerWide, 0, bmic63},
    {0x81, StagedUnder::ControllerWide, 0, bmic81},
    {0xC0, StagedUnder::ControllerWide, WIRE_END(_CACHE_CONFIG_STATUS, bPercentWriteCache), bmicC0},
    {0xD6, StagedUnder::ControllerWide, 0, bmicD6},
    {0xE0, StagedUnder::RequestDetailAndUnit, 0, bmicE0},
};

// Commands that still reach the controller, but only while nothing is staged.
const uint8_t kPassedWhileNothingStaged[] = {0x40, 0x56, 0x89, 0x98, 0x99, 0xC2, 0xD2, 0xD3, 0xF1, 0xF7, 0xE4};

const SimulatedWrite* simulationOf(uint8_t opcode) {
    for (const SimulatedWrite& write : kSimulatedWrites)
        if (write.opcode == opcode) return &write;
    return nullptr;
}

bool passedWhileNothingStaged(uint8_t opcode) {
    for (uint8_t passed : kPassedWhileNothingStaged)
        if (passed == opcode) return true;
    return false;
}

// Stored from the buffer as the caller built it, before any simulation
// rewrites fields of that buffer; replaces an earlier write under the key.
void stage(_CACHE_STATE& state, const SimulatedWrite& write, uint32_t direction, const _INFOMGR_BMIC_REQUEST& request) {
    const bool controllerWide = write.key == StagedUnder::ControllerWide;
    BMIC_KEY key;
    MAKE_BMIC_KEY(key, write.opcode, controllerWide ? 0 : request.dwDetail, controllerWide ? 0 : request.wUnit);
    _BMIC_WRITE_CACHE staged;
    staged.data = cacheBytes(requestBytes(request), requestLength(request));
    staged.extra = request.dwExtra;
    staged.direction = direction;
    state.bmicWriteCache[key] = staged;
}

bool nothingStaged(IMHANDLE handle) {
    uint16_t uncommitted = 1;
    return InfoMgrHasUncommittedChanges(handle, &uncommitted) == InfoMgr::kStatusSuccess && uncommitted == 0;
}

}  // namespace

IMSTATUS SimulateBMICWrite(IMHANDLE handle, _CACHE_STATE& state, uint32_t direction, _INFOMGR_BMIC_REQUEST& request,
                           uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2) {
    if (const SimulatedWrite* write = simulationOf(request.bOpcode)) {
        if (requestLength(request) < write->minimumLength) return InfoMgr::kStatusNotBound;
        stage(state, *write, direction, request);
        write->simulate(state, request);
        return InfoMgr::kStatusSuccess;
    }
    if (passedWhileNothingStaged(request.bOpcode) && nothingStaged(handle)) {
        // Like any write that reaches the controller, it makes cached reads stale.
        invalidateBeforeWrite(handle);
        return InfoMgrControlObject(handle, InfoMgr::kControlBmic, direction, &request, inOutRecordSize, reserved1,
                                    reserved2);
    }
    return InfoMgr::kStatusNotBound;
}
