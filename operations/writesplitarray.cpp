/*
 * Offers and carries out the split of an array's mirrored logical drives. The filter decides
 * whether the array qualifies, getCapabilityPtr lists the mirror pairs to choose from, and visit
 * takes the unique ids of the chosen drives and sends one split command for each logical drive in
 * the array's map. Those commands share two maps built beforehand: the drives to keep, the same
 * for each command, and the logical drive numbers in use, which grows with each number handed out.
 * The filter's count check matters to visit, because visit takes new numbers without testing
 * whether one was left.
 */
#include "operations/writesplitarray.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "commands/drive_map_bindings.h"
#include "operations/join_split_support.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/raid_levels.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace TreeSearch;
using namespace JoinSplitSupport;
using CapabilityNodes::instance;
using LogicalDriveRecord::Record;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace SS = Interface::StorageMod::StorageSystem;
namespace OR = Interface::KELMMod::OperationReturn;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
const char* const TYPE = Interface::KELMMod::Device::ATTR_NAME_TYPE;
const unsigned short kStriping = 0;
const unsigned char kSplit = 1;

typedef Common::copy_ptr<_MIRROR_DRIVE_PAIR_INFO> PairTable;

// The type is asked for along with the number, so that a device of another kind carrying the same
// number is not taken for the drive.
DevicePtr physicalDriveNumbered(const DevicePtr& unit, unsigned int number) {
    Core::DeviceFinder finder(unit);
    finder.AddAttribute(Core::Attribute(TYPE, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    finder.AddAttribute(Core::Attribute(PD::ATTR_NAME_DEVICE_NUMBER, Conversion::toString(number)));
    return finder.find(Core::DeviceFinder::DOWN);
}

// Every logical drive of the unit needs a number of its own after the split.
Core::FilterReturn roomForSecondVolumes(const DevicePtr& array) {
    const DevicePtr unit = storageSystemFinder(array);
    const BMICDevice* bmic = dynamic_cast<const BMICDevice*>(unit.get());
    // Without a controller interface the limit is 0, so any array that has logical drives is
    // refused below.
    const unsigned int most = bmic != nullptr ? bmic->maxLogicalUnits() : 0;
    // An unknown count is replaced by one more than the limit, which makes the sum below fail
    // instead of letting the split through on a guess.
    const unsigned int present = unit.get() != nullptr && unit->hasAttribute(SS::ATTR_NAME_LOGICAL_DRIVE_COUNT)
                                     ? numberOf<unsigned int>(*unit, SS::ATTR_NAME_LOGICAL_DRIVE_COUNT)
                                     : most + 1;
    const unsigned int splitting = countOfType(array, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    if (splitting == 0) return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED);
    // Each split adds one logical drive, so the present count grows by the number being split.
    // With a limit of 64 and 62 present, splitting 2 gives 64 and passes, while splitting 3 gives
    // 65 and is refused. The sum is widened so that it cannot wrap.
    if (static_cast<unsigned long long>(present) + splitting > most)
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED);
    return Core::FilterReturn();
}

// The lowest number the map leaves free, marked taken; the map's size when none is free.
unsigned short takeFreeNumber(LogicalDriveMap& used) {
    // With 0, 1 and 3 taken, the first call returns 2 and marks it, and the next returns 4.
    // Marking here is what keeps two splits of one visit from getting the same number.
    unsigned int number = 0;
    while (number < used.size() && used.test(number)) ++number;
    if (number < used.size()) used.set(number, true);
    return static_cast<unsigned short>(number);
}

}  // namespace

WriteSplitArray::WriteSplitArray() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteSplitArray::~WriteSplitArray() {}

Core::OperationReturn WriteSplitArray::visit(Schema::Array& array) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr unit = storageSystemFinder(array.getDevicePtr());
    BMICDevice& bmic = array;
    LogicalDriveMap used(bmic);
    // Numbers are collected from the whole storage system, not just this array, since a second
    // volume must not collide with a logical drive of another array.
    const Core::DeviceList present = devicesOfType(unit, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    for (Core::DeviceList::const_iterator it = present.begin(); it != present.end(); ++it)
        used.set(numberOf<unsigned short>(**it, LD::ATTR_NAME_DRIVE_NUMBER), true);
    PhysicalDriveMap kept(bmic);
    // An id that finds no device, or one without a drive number, is recorded as an invalid
    // argument in the result. The loop below tests the result before its first command, so a bad
    // id stops the operation before anything is sent.
    ConfigurationSupport::forEachSetArgument(*this, UNIQUE_ID, [&](const Common::string& id) {
        const DevicePtr device = ConfigurationSupport::deviceWithUniqueId(unit, id);
        if (device.get() == nullptr || !device->hasAttribute(PD::ATTR_NAME_DEVICE_NUMBER))
            DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, UNIQUE_ID, result);
        else
            kept.set(numberOf<unsigned short>(*device, PD::ATTR_NAME_DEVICE_NUMBER), true);
    });

    const LogicalDriveMap& mirrors = array.logicalDriveMap();
    // Left empty on purpose: it is written into each record so that the split is requested without
    // spares.
    const PhysicalDriveMap noSpares(bmic);
    for (unsigned int n = 0; result && n < mirrors.size(); ++n) {
        if (!mirrors.test(n)) continue;
        const bool sent = sendJoinSplit(
            bmic, static_cast<unsigned short>(n),
            [&](Record& record) {
                // The number is drawn while the record is filled in, so each logical drive split
                // gets the next free one.
                record->wOtherVolumeDriveNumber = takeFreeNumber(used);
                record->wFaultToleranceMode = kStriping;
                // Must agree with the assigned drive map written next, so both come from the same
                // map. Keeping one drive from each of four pairs gives 4.
                record->wAssignedDrives = static_cast<unsigned short>(kept.count());
                if (!AssignedDriveMap(bmic, kept).WriteTo(record)) return false;
                if (!SpareDriveMap(bmic, noSpares).WriteTo(record)) return false;
                record->bBreakUpFlags = kSplit;
                unsigned int signature = 0;
                Schema::LogicalDrive::GenerateSignature(signature);
                record->dwOtherVolumeSignature = signature;
                return true;
            },
            result);
        // A failed command ends the loop. Splits sent earlier in this visit are not undone here.
        if (!sent) break;
    }
    return result;
}

Common::shared_ptr<Core::Capability> WriteSplitArray::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr root(new Core::Capability());
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    const DevicePtr first = firstOfType(device, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    Schema::LogicalDrive* logicalDrive = dynamic_cast<Schema::LogicalDrive*>(first.get());
    if (array == nullptr || logicalDrive == nullptr) return root;
    // The pairs are read through the array's first logical drive and then applied to all data
    // drives of the array.
    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> read(logicalDrive->logicalDriveNumber(), 0, 0);
    BMICDevice& bmic = *logicalDrive;
    if (!read(bmic)) return root;
    const PairTable table = read.result();
    const PairedDrives partners(bmic, table);
    // A table that does not hold its pairs where it says names no pair.
    if (!partners.ReadFrom(table)) return root;

    const DevicePtr unit = storageSystemFinder(device);
    // A working copy, since bits are cleared as pairs are found and the array's own map has to
    // stay intact.
    PhysicalDriveMap remaining(array->dataDriveList());
    for (unsigned int i = 0; i < remaining.size(); ++i) {
        if (!remaining.test(i)) continue;
        // Numbers are walked upwards, so i is the lower one of a pair not yet seen. If 0 is paired
        // with 4, both bits are cleared at 0 and the loop passes over 4 later; otherwise the pair
        // would be offered twice.
        const unsigned int j = *partners[i];
        remaining.set(i, false);
        remaining.set(j, false);
        const DevicePtr drive = physicalDriveNumbered(unit, i);
        const DevicePtr partner = physicalDriveNumbered(unit, j);
        // Bits are already cleared at this point, so a pair with a drive absent from the tree is
        // left out as a whole.
        if (drive.get() == nullptr || partner.get() == nullptr) continue;
        const CapabilityPtr pair = deviceChoice();
        CapabilityPublisher::Publish(*pair, instance(drive->getValueFor(UNIQUE_ID), true, false));
        CapabilityPublisher::Publish(*pair, instance(partner->getValueFor(UNIQUE_ID), false, false));
        CapabilityPublisher::Publish(*root, pair);
    }
    return root;
}

Common::shared_ptr<Core::Filter> WriteSplitArray::pFilterImpl() const {
    return Core::makeVerdictFilter([](const DevicePtr& device) {
        if (dynamic_cast<const Schema::Array*>(device.get()) == nullptr) return TransformationSupport::refusedUnknown();
        return Core::firstRefusal(
            [&] { return mirrorPreconditions(device); }, [&] { return roomForSecondVolumes(device); },
            [&] {
                return logicalDrivesAt(device, Schema::isPlainMirror,
                                       Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_1_OR_RAID_10);
            });
    });
}

}  // namespace Operations
