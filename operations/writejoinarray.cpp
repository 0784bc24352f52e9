/*
 * Joins two RAID 0 arrays into mirrors by sending one controller command per pair of logical
 * drives. getCapabilityPtr offers the partner arrays and their pairs, the choice comes back as
 * unique-ID arguments, and visit turns these into a partner and a set of drive numbers before it
 * sends anything. Both sides list their logical drives in data-offset order, and the position in
 * that order is what makes a pair. The filter reuses getCapabilityPtr, so an array with no partner
 * to publish is refused.
 */
#include "operations/writejoinarray.h"

#include "commands/devicecommandreturn.h"
#include "commands/drive_map_bindings.h"
#include "operations/join_split_support.h"
#include "schema/array.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace TreeSearch;
using namespace JoinSplitSupport;
using CapabilityNodes::instance;
using LogicalDriveRecord::Record;
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
const unsigned short kMirroring = 2;
const unsigned char kJoin = 2;

bool isRaid0(const Common::string& level) { return level == LD::ATTR_VALUE_RAID_0; }

// Both devices carry the attribute, with the same text.
bool sameText(const Core::Device& a, const Core::Device& b, const char* name) {
    // A missing attribute counts as a difference, so two drives that both lack a stripe size, say,
    // do not pair.
    return a.hasAttribute(name) && b.hasAttribute(name) && a.getValueFor(name) == b.getValueFor(name);
}

// Two logical drives at the same place that can form one mirror: both in good order, RAID 0,
// of one size, stripe, geometry, cache setting and data offset.
bool pairUp(const Core::Device& a, const Core::Device& b) {
    bool pairs = true;
    for (const Core::Device* drive : {&a, &b})
        pairs = pairs && hasText(*drive, LD::ATTR_NAME_STATUS, LD::ATTR_VALUE_STATUS_OK) &&
                hasText(*drive, LD::ATTR_NAME_RAID, LD::ATTR_VALUE_RAID_0);
    for (const char* name : {LD::ATTR_NAME_TOTAL_BLOCKS, LD::ATTR_NAME_STRIPE_SIZE, LD::ATTR_NAME_SECTORS,
                             LD::ATTR_NAME_ARRAY_ACCELERATOR, LD::ATTR_NAME_DATA_OFFSET})
        pairs = pairs && sameText(a, b, name);
    return pairs;
}

// Another array of the same drive interface whose logical drives pair with this array's, one
// for one in data-offset order.
bool isPartner(const DevicePtr& array, const DevicePtr& candidate) {
    // The candidates are searched from the storage system and can include the array itself; the
    // equal array number is what drops it. An array without a number is no partner either, since
    // the two could not be told apart.
    if (!array->hasAttribute(A::ATTR_NAME_ARRAY_NUMBER) || !candidate->hasAttribute(A::ATTR_NAME_ARRAY_NUMBER) ||
        array->getValueFor(A::ATTR_NAME_ARRAY_NUMBER) == candidate->getValueFor(A::ATTR_NAME_ARRAY_NUMBER) ||
        !sameText(*array, *candidate, A::ATTR_NAME_INTERFACE))
        return false;
    const Core::DeviceList own = logicalDrivesByOffset(array);
    const Core::DeviceList other = logicalDrivesByOffset(candidate);
    // Without the empty test, two arrays that have no logical drives would match, as the loop
    // would compare nothing. The sizes must agree because the loop tests just the end of own while
    // it advances both iterators.
    if (own.empty() || own.size() != other.size()) return false;
    for (Core::DeviceList::const_iterator a = own.begin(), b = other.begin(); a != own.end(); ++a, ++b)
        if (!pairUp(**a, **b)) return false;
    return true;
}

unsigned short numberOfDrive(const DevicePtr& logicalDrive) {
    return numberOf<unsigned short>(*logicalDrive, LD::ATTR_NAME_DRIVE_NUMBER);
}

// The partner and the logical drives that are to receive the command of their pair, as the
// arguments name them.
struct JoinChoice {
    DevicePtr partner;
    LogicalDriveMap commanded;
};

// Sorts the unique-ID arguments by what they name: an array becomes the partner, a logical drive
// adds its number to the commanded set, and anything else is recorded in result as an invalid
// argument. If two arrays are named, the later one replaces the earlier. The partner stays null
// when no array is named, so the caller has to test both it and result.
void readChoice(const Core::DeviceOperation& operation, const DevicePtr& unit, JoinChoice& choice,
                Core::OperationReturn& result) {
    ConfigurationSupport::forEachSetArgument(operation, UNIQUE_ID, [&](const Common::string& id) {
        const DevicePtr device = ConfigurationSupport::deviceWithUniqueId(unit, id);
        if (device.get() != nullptr && isOfType(*device, A::ATTR_VALUE_TYPE_ARRAY)) {
            choice.partner = device;
        } else if (device.get() != nullptr && device->hasAttribute(LD::ATTR_NAME_DRIVE_NUMBER)) {
            choice.commanded.set(numberOf<unsigned short>(*device, LD::ATTR_NAME_DRIVE_NUMBER), true);
        } else {
            DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, UNIQUE_ID, result);
        }
    });
}

}  // namespace

WriteJoinArray::WriteJoinArray() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteJoinArray::~WriteJoinArray() {}

Core::OperationReturn WriteJoinArray::visit(Schema::Array& array) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getDevicePtr();
    JoinChoice choice{DevicePtr(), LogicalDriveMap(static_cast<const BMICDevice&>(array))};
    readChoice(*this, storageSystemFinder(self), choice, result);
    const Core::DeviceList own = logicalDrivesByOffset(self);
    const Core::DeviceList other = logicalDrivesByOffset(choice.partner);
    // Pairs are taken position by position: a partner of another count of logical drives, or the
    // array itself, pairs nothing and is refused before anything is sent.
    const Schema::Array* partner = dynamic_cast<const Schema::Array*>(choice.partner.get());
    if (partner == nullptr || partner == &array || own.size() != other.size())
        DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, UNIQUE_ID, result);
    // Also catches the problems readChoice recorded, so one unknown ID refuses the whole request
    // before a command goes out.
    if (!result) return result;

    // Each mirror spans both arrays, so the record carries the union of their data drives: two
    // arrays of two separate drives each give a count of 4. The union is the same for each pair
    // and is built once.
    PhysicalDriveMap both(array.dataDriveList());
    both |= partner->dataDriveList();
    BMICDevice& bmic = array;
    for (Core::DeviceList::const_iterator a = own.begin(), b = other.begin(); a != own.end(); ++a, ++b) {
        // This array's drive takes the command if its number was named, and the partner's drive
        // takes it otherwise. For the pair 1 and 3, naming 1 sends the command to 1 with 3 as the
        // other volume; if 1 is not named, it goes to 3 with 1 as the other.
        const bool ownCommanded = choice.commanded.test(numberOfDrive(*a));
        const unsigned short commanded = numberOfDrive(ownCommanded ? *a : *b);
        const unsigned short otherNumber = numberOfDrive(ownCommanded ? *b : *a);
        const bool sent = sendJoinSplit(
            bmic, commanded,
            [&](Record& record) {
                record->wOtherVolumeDriveNumber = otherNumber;
                record->wFaultToleranceMode = kMirroring;
                record->wAssignedDrives = static_cast<unsigned short>(both.count());
                if (!AssignedDriveMap(bmic, both).WriteTo(record)) return false;
                record->bBreakUpFlags = kJoin;
                record->dwOtherVolumeSignature = 0;
                return true;
            },
            result);
        // Stops at the first pair that fails and leaves the later ones unsent. Pairs already sent
        // are not rolled back here.
        if (!sent) break;
    }
    return result;
}

Common::shared_ptr<Core::Capability> WriteJoinArray::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    const CapabilityPtr root(new Core::Capability());
    if (device.get() == nullptr) return root;
    const CapabilityPtr partners = deviceChoice();
    const Core::DeviceList own = logicalDrivesByOffset(device);
    const Core::DeviceList candidates = devicesOfType(storageSystemFinder(device), A::ATTR_VALUE_TYPE_ARRAY);
    for (Core::DeviceList::const_iterator it = candidates.begin(); it != candidates.end(); ++it) {
        if (!isPartner(device, *it)) continue;
        // Read before this partner is published below, so it is true just for the first match,
        // which becomes the default.
        const bool first = partners->beginChild() == partners->endChild();
        const CapabilityPtr partner = instance((*it)->getValueFor(UNIQUE_ID), first, false);
        const Core::DeviceList other = logicalDrivesByOffset(*it);
        // isPartner has already shown that both lists have the same length, so testing the end of
        // own is enough.
        for (Core::DeviceList::const_iterator a = own.begin(), b = other.begin(); a != own.end(); ++a, ++b) {
            const CapabilityPtr pair = deviceChoice();
            CapabilityPublisher::Publish(*pair, instance((*a)->getValueFor(UNIQUE_ID), true, false));
            CapabilityPublisher::Publish(*pair, instance((*b)->getValueFor(UNIQUE_ID), false, false));
            CapabilityPublisher::Publish(*partner, pair);
        }
        CapabilityPublisher::Publish(*partners, partner);
    }
    // An empty choice is left out, so a root without children means that no partner was found;
    // pFilterImpl relies on this.
    if (partners->beginChild() != partners->endChild()) CapabilityPublisher::Publish(*root, partners);
    return root;
}

Common::shared_ptr<Core::Filter> WriteJoinArray::pFilterImpl() const {
    // getCapabilityPtr is not const, hence the cast. The lambda keeps the plain pointer, so the
    // operation must outlive the use of the filter.
    WriteJoinArray* operation = const_cast<WriteJoinArray*>(this);
    return Core::makeVerdictFilter([operation](const DevicePtr& device) {
        const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
        if (array == nullptr) return TransformationSupport::refusedUnknown();
        return Core::firstRefusal(
            [&] { return mirrorPreconditions(device); },
            [&] {
                return array->logicalDriveMap().count() != 0
                           ? Core::FilterReturn()
                           : Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED);
            },
            [&] {
                return logicalDrivesAt(device, isRaid0, Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_0);
            },
            [&] {
                // Builds the full tree just to see whether it has a child, which keeps the filter
                // and the published choices on the same matching rules.
                const CapabilityPtr root = operation->getCapabilityPtr(device);
                return root->beginChild() != root->endChild()
                           ? Core::FilterReturn()
                           : Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_MATCHING_ARRAY_NOT_FOUND);
            });
    });
}

}  // namespace Operations
