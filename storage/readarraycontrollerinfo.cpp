/*
 * Refreshes what is published about an array controller by sending it a series of sense commands
 * and turning each answer into attributes. The visit resets the status, identifies the controller,
 * checks the version of its logical drives and only then reads the settings, since the later
 * publishing steps need the identify record. A VisitReads object is shared by the reads and
 * carries the outcome of the visit. Status marks go on last in order of weight, so that the
 * firmware-upgrade state ends up on top.
 */
#include "storage/readarraycontrollerinfo.h"

#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "commands/sensecontrollercommand.h"
#include "core/kelmmod.h"
#include "schema/arraycontroller.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"
#include "storage/lookupbyteword.h"
#include "storage/readstoragesysteminfo.h"
#include "storage/reader_publishing.h"
#include "storage/visit_reads.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
using namespace ReaderPublishing;

// Models whose firmware 2.04 must be upgraded before the controller is configured.
const char* const kFirmwareUpgradeModels[] = {AC::ATTR_VALUE_CONTROLLER_NAME_WINTRAS,
                                              AC::ATTR_VALUE_CONTROLLER_NAME_TROMIL,
                                              AC::ATTR_VALUE_CONTROLLER_NAME_TOLVAST};
// Compared as whole text, so only exactly this version string matches.
const char kFirmwareNeedingUpgrade[] = "2.04";

// A controller without a location attribute matches no location, so it is treated as neither
// remote nor local.
bool isLocation(const Core::Device& controller, const char* location) {
    return controller.hasAttribute(AC::ATTR_NAME_LOCATION) &&
           controller.getValueFor(AC::ATTR_NAME_LOCATION) == location;
}

// Whether the controller is one of several in its storage system.
bool pairedInBox(const Schema::ArrayController& controller) {
    if (!controller.hasParent()) return false;
    const Common::shared_ptr<Core::Device> box = controller.pParent();
    // The count includes the controller itself, so a lone controller gives 1 and a pair gives 2.
    unsigned int controllers = 0;
    for (Core::DeviceIterator it = box->beginChild(); it != box->endChild(); ++it)
        if ((*it)->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) == AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
            ++controllers;
    return controllers > 1;
}

// Both conditions must hold: the exact version and one of the listed models. A controller with no
// firmware version published yet needs no upgrade by this test.
bool needsFirmwareUpgrade(const Core::Device& controller) {
    if (!controller.hasAttribute(AC::ATTR_NAME_FIRMWARE_VERSION) ||
        controller.getValueFor(AC::ATTR_NAME_FIRMWARE_VERSION) != kFirmwareNeedingUpgrade)
        return false;
    const Common::string name = controller.getValueFor(AC::ATTR_NAME_CONTROLLER_NAME);
    for (const char* model : kFirmwareUpgradeModels)
        if (name == model) return true;
    return false;
}

}  // namespace

const uint8_t ReadArrayControllerInfo::POST_PROMPT_TIMEOUT_MIN = 0;
const uint8_t ReadArrayControllerInfo::POST_PROMPT_TIMEOUT_MAX = 255;
const uint8_t ReadArrayControllerInfo::POST_PROMPT_TIMEOUT_DEFAULT = 15;
const uint16_t ReadArrayControllerInfo::MNP_DEFAULT = 60;
const uint8_t ReadArrayControllerInfo::SURFACE_ANALYSIS_DEFAULT = 3;
// The highest version still accepted: 9 passes and 10 makes the check fail.
const uint8_t ReadArrayControllerInfo::MAX_CONFIG_MOD_MAJOR_VERSION = 9;

ReadArrayControllerInfo::ReadArrayControllerInfo() : NamedOperation(TYPE_MODIFIER_ALL) {}

ReadArrayControllerInfo::~ReadArrayControllerInfo() {}

Common::shared_ptr<Core::Filter> ReadArrayControllerInfo::pFilterImpl() const {
    // A null return lets the device through and a text is the reason for refusal. A controller
    // with no state attribute passes.
    return Core::makeFilter([](Core::Device& device) -> const char* {
        if (device.hasAttribute(AC::ATTR_NAME_CONTROLLER_STATE) &&
            device.getValueFor(AC::ATTR_NAME_CONTROLLER_STATE) ==
                AC::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT)
            return Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
        return nullptr;
    });
}

Common::shared_ptr<Core::Capability> ReadArrayControllerInfo::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    // The tree is built only when the finder ends at an array controller, not at a storage system.
    // Otherwise the result is an empty capability, not a null pointer.
    Common::shared_ptr<Core::Device> unit = storageSystemFinder(device);
    if (unit.get() != 0 &&
        unit->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) == AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
        return ReadStorageSystemInfo::getRaidCapabilityPtr(device);
    return Common::shared_ptr<Core::Capability>(new Core::Capability());
}

Core::OperationReturn ReadArrayControllerInfo::visit(Schema::ArrayController& controller) {
    VisitReads reads;
    // The visit starts from a good status and no state, so marks left by an earlier read do not
    // survive. The steps below only add marks, which is why this must come first.
    publishText(controller, AC::ATTR_NAME_STATUS, AC::ATTR_VALUE_STATUS_OK);
    revokeAttribute(controller, AC::ATTR_NAME_CONTROLLER_STATE);
    // Judged on what discovery or the previous read left: this read's identify comes later.
    const bool upgrade = needsFirmwareUpgrade(controller);

    ConcreteBMICDevice& bmic = controller;
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    // Every other reading is composed with the identity, and the version check needs its count.
    if (reads.readNeeded(identify, bmic)) {
        // A count byte of 12 gives 12; a byte of 0xFF makes the count come from the 16-bit word,
        // for example 300.
        const unsigned short configured = ConfiguredLogicalDriveCount(identify.result());
        // If the check fails, neither identity nor settings are published in this visit, and the
        // controller keeps the mark the check gave it.
        if (checkConfigModMajorVersionInfo(controller, configured)) {
            publishIdentifyInfo(controller, identify.result());
            readSettings(controller, identify.result(), reads);
        }
        // The return value is not needed, as the check marks the controller itself. It runs even
        // when the version check failed.
        checkHBAAccessID(controller);
    }
    if (!reads.going())
        controller.SetControllerStatusNotOk(AC::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_COMMUNICATION_ERROR);
    // The upgrade state is what keeps a controller whose firmware risks data loss from being
    // configured: it outranks every other mark, a failed read's above all.
    if (upgrade)
        controller.SetControllerStatusNotOk(AC::ATTR_VALUE_CONTROLLER_STATE_MARNAVEL_204_FIRMWARE_NEEDS_UPGRADE);
    return reads.result();
}

void ReadArrayControllerInfo::readSettings(Schema::ArrayController& controller,
                                           const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify, VisitReads& reads) {
    ConcreteBMICDevice& bmic = controller;
    // There is no forget step for this read: the values it gives identify the controller, so
    // earlier ones stay when it fails.
    SenseControllerCommand<SenseSubsystemInformationTrait> subsystem(0, 0);
    if (reads.read(subsystem, bmic)) publishStorageSystemInfo(controller, subsystem.result());
    // The redundancy role is asked of remote controllers only.
    if (isLocation(controller, AC::ATTR_VALUE_LOCATION_REMOTE)) {
        SenseControllerCommand<SenseRedundantParameterTrait> redundant(0, 0);
        // Of two controllers in one box, only the role tells which one the box is reached by: without
        // it the standby would be listed as though active.
        const bool read =
            pairedInBox(controller)
                ? reads.readNeeded(redundant, bmic)
                : reads.readOrForget(redundant, bmic, [&] { forgetRedundantControllerParameters(controller); });
        if (read) publishRedundantControllerParameters(controller, redundant.result());
    }
    // The cache is read for remote and local controllers alike, so it has to stay above the return
    // for non-local ones.
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cache(0, 0);
    if (reads.readOrForget(cache, bmic, [&] { forgetAcceleratorInfo(controller); }))
        publishAcceleratorInfo(controller, cache.result(), identify);
    // Parameters, surface scan and MNP are read here for local controllers only; a remote one, or
    // one with no location, is finished at this point.
    if (!isLocation(controller, AC::ATTR_VALUE_LOCATION_LOCAL)) return;
    SenseControllerCommand<SenseControllerParametersTrait> parameters(0, 0);
    if (reads.readOrForget(parameters, bmic, [&] { forgetParameterInfo(controller); }))
        publishParameterInfo(controller, identify, parameters.result(), Common::string());
    SenseControllerCommand<SenseSurfaceStatusTrait> surface(0, 0);
    const bool surfaceRead = reads.readOrForget(surface, bmic, [&] { forgetSurfaceStatusInfo(controller); });
    if (surfaceRead) publishSurfaceStatusInfo(controller, identify, surface.result());
    // Both outcomes are recorded, so that a surface status that could not be read can be told from
    // one that was.
    DiscoverySupport::markRead(controller, DiscoverySupport::kSurfaceStatusUnread, surfaceRead);
    SenseControllerCommand<SenseMNPStatusTrait> mnp(0, 0);
    if (reads.readOrForget(mnp, bmic, [&] { forgetMNPStatusInfo(controller); }))
        publishMNPStatusInfo(controller, identify, mnp.result());
}

// Walks the drive numbers until `count` configured drives were seen or the numbers run out. With a
// count of 2 and drives at 0 and 3, it reads 0 to 3 and stops. A count of 0 reads nothing and
// returns true.
bool ReadArrayControllerInfo::checkConfigModMajorVersionInfo(Schema::ArrayController& controller,
                                                             unsigned short count) {
    ConcreteBMICDevice& bmic = controller;
    bool ok = true;
    unsigned short found = 0;
    // A number whose read fails, or whose drive is not configured, is not counted.
    for (unsigned short number = 0; number < bmic.maxLogicalUnits() && found < count; ++number) {
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> configuration(number, 0, 0);
        // Sent directly and not through VisitReads, so a failure here skips one number without
        // ending the visit.
        if (!configuration(bmic)) continue;
        const uint16_t assigned = configuration.result()->wAssignedDrives;
        // A number with no drives assigned is a gap; counting it would end the walk before the
        // last configured drive.
        if (assigned == 0) continue;
        ++found;
        if (configuration.result()->bConfigModMajorVer > MAX_CONFIG_MOD_MAJOR_VERSION) ok = false;
    }
    // Marked once after the walk, however many drives were too new.
    if (!ok) controller.SetControllerStatusNotOk(AC::ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION);
    return ok;
}

}  // namespace Operations
