/*
 * Represents an array controller in the device tree and turns its raw status bytes into attribute
 * values. Construction sets the type and cautious defaults for the feature flags, and
 * InitializeSupport then replaces the flags with what the identify record says. The static
 * functions keep no state: each maps a code to a named value and has a fallback for codes it does
 * not know. Identity rests on the unique id, which UpdateWith therefore leaves alone.
 */
#include "schema/arraycontroller.h"

namespace Schema {

namespace AC = Interface::StorageMod::ArrayController;

// Until InitializeSupport runs, RAID 5 and 6 count as allowed and the other features as absent.
// Code that reads the flags earlier sees these defaults, not the controller's answer.
ArrayController::ArrayController(void* const& handle, const bool& isRemote, const unsigned short& maxLogicalDrives,
                                 const unsigned short& maxPhysicalDrives, const Common::string& id)
    : ConcreteBMICDevice(handle, isRemote, maxLogicalDrives, maxPhysicalDrives),
      ConcreteZOLPDevice(handle),
      ConcreteSCSIDevice(handle),
      m_uniqueId(id),
      m_raid56Allowed(true),
      m_extendedDrivemap(false),
      m_over2TB(false),
      m_sasFeatures(false),
      m_smallDrivemap(false),
      m_splitMirror(false) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
}

// The flags are copied one by one, so a new flag has to be added here, in the other constructor
// and in UpdateWith.
ArrayController::ArrayController(const ArrayController& other)
    : KindBase(other),
      ConcreteBMICDevice(other),
      ConcreteZOLPDevice(other),
      ConcreteSCSIDevice(other),
      m_uniqueId(other.m_uniqueId),
      m_raid56Allowed(other.m_raid56Allowed),
      m_extendedDrivemap(other.m_extendedDrivemap),
      m_over2TB(other.m_over2TB),
      m_sasFeatures(other.m_sasFeatures),
      m_smallDrivemap(other.m_smallDrivemap),
      m_splitMirror(other.m_splitMirror) {}

ArrayController::~ArrayController() {}

// Only the unique id counts. Two objects for the same controller are equal even if their flags or
// handles differ.
bool ArrayController::operator==(const Core::Device& other) const {
    const ArrayController* controller = dynamic_cast<const ArrayController*>(&other);
    return controller != 0 && controller->m_uniqueId == m_uniqueId;
}

void ArrayController::UpdateWith(DevicePtr other) {
    const ArrayController* fresh = dynamic_cast<const ArrayController*>(other.get());
    // This test comes before the clearing, so a device of another kind cannot wipe the controller.
    if (fresh == 0) return;
    // A re-discovered controller carries only what was read this time.
    Clear();
    // The flags are members, not attributes, and so have to be carried over by hand. The unique id
    // and the handle are not taken from the other object.
    m_raid56Allowed = fresh->m_raid56Allowed;
    m_extendedDrivemap = fresh->m_extendedDrivemap;
    m_over2TB = fresh->m_over2TB;
    m_sasFeatures = fresh->m_sasFeatures;
    m_smallDrivemap = fresh->m_smallDrivemap;
    m_splitMirror = fresh->m_splitMirror;
}

// The record has to be filled before the call, since it is read without a test. Example: a second
// flag byte of 0xC0 has bits 0x80 and 0x40 set, so the extended drive map and volumes over 2 TB
// are supported, while SAS features and split mirror are not.
void ArrayController::InitializeSupport(const Common::copy_ptr<_IDENTIFY_CONTROLLER>& record) {
    const unsigned char controllerFlags = record->bControllerFlags;
    const unsigned char moreControllerFlags = record->bMoreControllerFlags;
    // The low byte of the flags that follow, as the controller sends them.
    const unsigned char yetMoreControllerFlags = static_cast<unsigned char>(record->dwYetMoreControllerFlags);
    // This bit works in reverse: set means that RAID 5 and 6 are not allowed. A low byte of 0x01
    // gives false, 0x00 gives true.
    m_raid56Allowed = (yetMoreControllerFlags & 0x01) == 0;
    m_extendedDrivemap = (moreControllerFlags & 0x40) != 0;
    m_over2TB = (moreControllerFlags & 0x80) != 0;
    m_sasFeatures = (moreControllerFlags & 0x20) != 0;
    // Also reversed: the small drive map applies when the top bit is clear. It comes from the
    // first flag byte, unlike its neighbours.
    m_smallDrivemap = (controllerFlags & 0x80) == 0;
    m_splitMirror = (moreControllerFlags & 0x10) != 0;
}

// Sets both attributes together, so that a bad status comes with the state that explains it.
void ArrayController::SetControllerStatusNotOk(const Common::string& state) {
    Receive(Core::Attribute(AC::ATTR_NAME_STATUS, AC::ATTR_VALUE_STATUS_NOT_OK));
    Receive(Core::Attribute(AC::ATTR_NAME_CONTROLLER_STATE, state));
}

// Codes 0 to 9 and 11 stand for temporary causes, 16 to 21 for permanent ones. The gaps, 10 and 12
// to 15, give unknown like any code above 21.
Common::string ArrayController::cacheDisableCode(const unsigned short& code) {
    switch (code) {
        case 0:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_CONFIG_SIGNATURE_MISMATCH;
        case 1:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_BATTERY_LOW_VOLTAGE;
        case 2:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_FLUSH_DISABLE_COMMAND;
        case 3:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_LOW_RESOURCES;
        case 4:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_ACCELERATOR_NOT_ATTACHED;
        case 5:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_EXPAND_OPERATION;
        case 6:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_SNAPSHOT_OPERATION;
        case 7:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_REDUNDANT_BATTERY_LOW_VOLTAGE;
        case 8:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_REDUNDANT_CACHE_SIZE_MISMATCH;
        case 9:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_REDUNDANT_CONTROLLER_CACHE_FAILURE;
        case 11:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_PENALIZE_CONFIGURED_AS_BOOT_CONTROLLER;
        case 16:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_MIRROR_COMPARE_TEST_FAILURE;
        case 17:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_CACHE_READ_ERROR;
        case 18:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_CACHE_WRITE_ERROR;
        case 19:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_DISABLED_UNTIL_NEXT_SET_CONFIG;
        case 20:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_ECC_ERROR_MAX_REACHED;
        case 21:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_ECC_ERRORS_DETECTED_AT_POST;
        default:
            return AC::ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN;
    }
}

// Codes 1 to 3 are active/standby variants and 4 is the active/active one; 5 and above give
// unknown.
Common::string ArrayController::devicePathSelectionMethod(const unsigned char& code) {
    switch (code) {
        case 0:
            return AC::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_AUTOMATIC;
        case 1:
            return AC::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_STANDBY_SHORTEST_PATH;
        case 2:
            return AC::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_STANDBY_LOAD_BALANCED;
        case 3:
            return AC::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_STANDBY_LONGEST_PATH;
        case 4:
            return AC::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_ACTIVE_LOAD_BALANCED;
        default:
            return AC::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_UNKNOWN;
    }
}

namespace {
// 0 LOW, 1 MEDIUM, 2 HIGH.
int priorityLevel(const unsigned short& logicalDriveCount, const unsigned char& priority) {
    // Comes first, so a controller without logical drives reports medium whatever priority byte it
    // holds, even 0.
    if (logicalDriveCount == 0) return 1;
    if (priority == 0) return 0;
    // The byte is split into ranges: 0 is low, 1 to 117 medium, 118 to 255 high. So 117 gives 1
    // and 118 gives 2.
    if (priority > 117) return 2;
    return 1;
}
}  // namespace

Common::string ArrayController::expandPriority(const unsigned short& logicalDriveCount, const unsigned char& priority) {
    // The order has to match the levels returned by priorityLevel, which are used directly as the
    // index. A priority of 200 with one logical drive gives level 2, the third entry.
    const char* const values[] = {AC::ATTR_VALUE_EXPAND_PRIORITY_LOW, AC::ATTR_VALUE_EXPAND_PRIORITY_MEDIUM,
                                  AC::ATTR_VALUE_EXPAND_PRIORITY_HIGH};
    return values[priorityLevel(logicalDriveCount, priority)];
}

Common::string ArrayController::rebuildPriority(const unsigned short& logicalDriveCount,
                                                const unsigned char& priority) {
    // Same indexing as for the expand priority, with the rebuild names; both lists need exactly
    // three entries in the order low, medium, high.
    const char* const values[] = {AC::ATTR_VALUE_REBUILD_PRIORITY_LOW, AC::ATTR_VALUE_REBUILD_PRIORITY_MEDIUM,
                                  AC::ATTR_VALUE_REBUILD_PRIORITY_HIGH};
    return values[priorityLevel(logicalDriveCount, priority)];
}

// From 3 on, each transfer speed has a pair of codes, disable first and enable second: 5 disables
// Ultra 2 and 6 enables it. Codes 0 and 2 have no case and fall to automatic detection, as does
// anything above 10.
Common::string ArrayController::forcedTransferMode(const unsigned char& code) {
    switch (code) {
        case 1:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_ASYNCHRONOUS;
        case 3:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_SCSI_DISABLE;
        case 4:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_SCSI_ENABLE;
        case 5:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_2_DISABLE;
        case 6:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_2_ENABLE;
        case 7:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_3_DISABLE;
        case 8:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_3_ENABLE;
        case 9:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_320_DISABLE;
        case 10:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_320_ENABLE;
        default:
            return AC::ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION;
    }
}

// Only 1 forces narrow transfers; each other value, 0 included, reads as automatic detection.
Common::string ArrayController::forcedTransferWidth(const unsigned char& code) {
    return code == 1 ? AC::ATTR_VALUE_FORCED_TRANSFER_WIDTH_NARROW
                     : AC::ATTR_VALUE_FORCED_TRANSFER_WIDTH_AUTOMATIC_DETECTION;
}

// Code 0 is the good case here, and 1 to 5 each name a reason why the drive does not qualify.
// Codes from 6 up give unknown, which is kept apart from the unrecognized drive of code 4.
Common::string ArrayController::gbxSupport(const unsigned char& code) {
    switch (code) {
        case 0:
            return AC::ATTR_VALUE_GBX_SUPPORT_DRIVE_SUPPORTED;
        case 1:
            return AC::ATTR_VALUE_GBX_SUPPORT_SINGLE_PORTED_DRIVE_NOT_SUPPORTED;
        case 2:
            return AC::ATTR_VALUE_GBX_SUPPORT_SATA_DRIVE_NOT_SUPPORTED;
        case 3:
            return AC::ATTR_VALUE_GBX_SUPPORT_SMALLER_CAPACITY_DRIVE_NOT_SUPPORTED;
        case 4:
            return AC::ATTR_VALUE_GBX_SUPPORT_UNRECOGNIZED_DRIVE;
        case 5:
            return AC::ATTR_VALUE_GBX_SUPPORT_UNSUPPORTED_CONFIGURATION_DATA_ON_DRIVE;
        default:
            return AC::ATTR_VALUE_GBX_SUPPORT_UNKNOWN;
    }
}

Common::string ArrayController::redundancyFailReason(const unsigned char& code) {
    switch (code) {
        case 0:
            return Common::string("");
        case 1:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_NOT_INSTALLED;
        case 2:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_MODEL_MISMATCH;
        case 3:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_ICL_NOT_ESTABLISHED;
        case 4:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_FIRMWARE_MISMATCH;
        case 5:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_CACHE_SIZE_MISMATCH;
        case 6:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_CACHE_FAILURE;
        // Two controller codes share one reason, so the original code cannot be recovered from the
        // text.
        case 7:
        case 8:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY;
        case 9:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_INVALID_DRIVE_FOR_REDUNDANCY;
        case 10:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_EXPANSION_IN_PROGRESS;
        default:
            return AC::ATTR_VALUE_REDUNDANCY_STATE_FAIL_UNKNOWN_REASON;
    }
}

// The last parameter is unnamed and has no influence on the result.
Common::string ArrayController::surfaceAnalysisPriority(const unsigned short& logicalDriveCount,
                                                        const unsigned int& delay, const unsigned short& priority,
                                                        const unsigned short&) {
    // Tested before the priority, so a delay of 0 gives idle even when the priority is 0, which
    // would otherwise read as disabled.
    if (logicalDriveCount == 0 || delay == 0) return AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE;
    // Exact values are matched here, not ranges as in priorityLevel: 118 is high, but 117 and 119
    // both fall to idle.
    switch (priority) {
        case 118:
            return AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH;
        case 64:
            return AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM;
        case 1:
            return AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW;
        case 0:
            return AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED;
        default:
            return AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE;
    }
}

// The key uses the same unique id as the equality test, so equal controllers give equal keys.
Common::string ArrayController::toStringImpl() const { return joinedKey({"AC:", m_uniqueId}); }

// Hands the controller to the visitor through the shared dispatch helper, which is told the
// visitor interface this kind of device needs.
Core::OperationReturn ArrayController::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorArrayController>(*this, visitor);
}

}  // namespace Schema
