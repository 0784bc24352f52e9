// Which drives the role links join to arrays and drive groups, which initiators to a storage
// system and its logical drives, and which spare the active-spare link joins to which data drive:
// the logical drives of the unit report each spare in use with the drive it stands in for, by
// their full device numbers.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/ctlmap.h"
#include "schema/drivegroup.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "storage/driveroleassociationpredicates.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;
typedef Common::map<unsigned short, unsigned short, Common::DefaultAllocator> SpareMap;

DevicePtr driveOf(const DevicePtr& unit, unsigned short number, const char* type) {
    DevicePtr drive = adopt(unit, physicalDrive(number));
    set(drive, "ATTR_NAME_DEVICE_NUMBER", std::to_string(number).c_str());
    set(drive, "ATTR_NAME_DRIVE_TYPE", type);
    return drive;
}

TEST(ActiveSparePredicate, LinksTheSpareToTheDriveALogicalDriveNamesByTheirWholeNumbers) {
    struct Case {
        unsigned short mapSpare, mapData;  // the logical drive's one entry
        unsigned short spare, data;        // the drives asked about
        bool linked;
    };
    const Case cases[] = {
        {9, 4, 9, 4, true}, {260, 300, 260, 300, true}, {4, 44, 260, 300, false},  // the same numbers modulo 256
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spare) + " for " + std::to_string(c.data));
        Schema::ModRoot rootDevice;
        const DevicePtr unit = adopt(rootDevice.getDevicePtr(),
                                     DevicePtr(new Schema::ArrayController(nullptr, false, 32, 512, "KDXC00080")));
        const DevicePtr volume = adopt(unit, DevicePtr(new Schema::LogicalDrive(0, nullptr, false, "")));
        SpareMap standsIn;
        standsIn[c.mapSpare] = c.mapData;
        volume->ReceivePrivateAttribute(
            Core::PrivateAttribute("ATTR_NAME_ACTIVE_SPARE_FOR_LIST", Common::Any(standsIn)));
        const DevicePtr spare = driveOf(unit, c.spare, "ATTR_VALUE_DRIVE_TYPE_SPARE");
        const DevicePtr data = driveOf(unit, c.data, "ATTR_VALUE_DRIVE_TYPE_DATA");
        const ActiveSparePredicate standsInFor("ASSOCIATION_ACTIVE_SPARE", AssociationPredicateBase::BOTH);
        EXPECT_EQ(standsInFor(spare, data), c.linked);
    }
}

PhysicalDriveMap mapOf(std::initializer_list<unsigned int> numbers) {
    PhysicalDriveMap map(128u);
    for (unsigned int n : numbers) map.set(n, true);
    return map;
}

Schema::DriveNumberList listOf(std::initializer_list<unsigned short> numbers) {
    Schema::DriveNumberList list;
    for (unsigned short n : numbers) list.push_back(n);
    return list;
}

// The drives of `numbers` a predicate links `from` to.
std::vector<unsigned short> linkedDrives(const AssociationPredicateBase& linked, const DevicePtr& from,
                                         const DevicePtr& unit, std::initializer_list<unsigned short> numbers) {
    std::vector<unsigned short> found;
    for (unsigned short n : numbers)
        if (linked(from, adopt(unit, physicalDrive(n)))) found.push_back(n);
    return found;
}

// The numbers a predicate names for a device, in the order it names them.
std::vector<unsigned int> namedNumbers(const DriveNumberPredicate& predicate, const Core::Device& device) {
    std::vector<unsigned int> numbers;
    predicate.numbersFor(device, numbers);
    return numbers;
}

// Each of the array's three maps links its own drives and no other: a drive past the 128-bit map
// (131, 168 and 255, each 128 past a drive the maps hold) is in none of them, and a device that is
// no array names none.
TEST(ArrayDrivePredicates, EachMapLinksItsOwnDrivesAndNoneBeyondIt) {
    Schema::ModRoot rootDevice;
    const DevicePtr unit = adopt(rootDevice.getDevicePtr(), controller("KDXC00081"));
    const DevicePtr array = adopt(unit, DevicePtr(new Schema::Array(0, LogicalDriveMap(), mapOf({3, 35}), mapOf({40}),
                                                                    mapOf({9, 127}), mapOf({}), mapOf({}))));
    const DevicePtr volume = adopt(unit, DevicePtr(new Schema::LogicalDrive(0, nullptr, false, "")));
    const std::initializer_list<unsigned short> asked = {3, 9, 35, 40, 127, 131, 168, 255};
    const struct {
        const char* name;
        std::shared_ptr<DriveNumberPredicate> predicate;
        std::vector<unsigned short> linked;
    } cases[] = {
        {"data",
         std::make_shared<DataDrivePredicate>("ASSOCIATION_DATA_DRIVE", AssociationPredicateBase::BOTH),
         {3, 35}},
        {"spare",
         std::make_shared<SpareDrivePredicate>("ASSOCIATION_SPARE_DRIVE", AssociationPredicateBase::BOTH),
         {9, 127}},
        {"transient",
         std::make_shared<TransientDataDrivePredicate>("ASSOCIATION_TRANSIENT_DATA_DRIVE",
                                                       AssociationPredicateBase::BOTH),
         {40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linkedDrives(*c.predicate, array, unit, asked), c.linked);
        EXPECT_EQ(namedNumbers(*c.predicate, *array), std::vector<unsigned int>(c.linked.begin(), c.linked.end()));
        EXPECT_EQ(linkedDrives(*c.predicate, volume, unit, asked), std::vector<unsigned short>{});
        EXPECT_EQ(namedNumbers(*c.predicate, *volume), std::vector<unsigned int>{});
    }
}

// A group links the drives its list names by their whole numbers (300 is not 44), and only a
// group of the predicate's own kind.
TEST(DriveGroupPredicates, EachGroupLinksTheDrivesItsListNamesByTheirWholeNumbers) {
    Schema::ModRoot rootDevice;
    const DevicePtr unit = adopt(rootDevice.getDevicePtr(), controller("KDXC00082"));
    const DevicePtr mirror = adopt(unit, DevicePtr(new Schema::MirrorGroup(0, listOf({1, 300}))));
    const DevicePtr parity = adopt(unit, DevicePtr(new Schema::ParityGroup(1, listOf({2, 44}))));
    const DataDriveMirrorGroupPredicate inMirror("ASSOCIATION_DATA_DRIVE", AssociationPredicateBase::BOTH);
    const DataDriveParityGroupPredicate inParity("ASSOCIATION_DATA_DRIVE", AssociationPredicateBase::BOTH);
    const std::initializer_list<unsigned short> asked = {1, 2, 44, 300, 556};
    EXPECT_EQ(linkedDrives(inMirror, mirror, unit, asked), (std::vector<unsigned short>{1, 300}));
    EXPECT_EQ(linkedDrives(inParity, parity, unit, asked), (std::vector<unsigned short>{2, 44}));
    EXPECT_EQ(linkedDrives(inMirror, parity, unit, asked), std::vector<unsigned short>{});
    EXPECT_EQ(linkedDrives(inParity, mirror, unit, asked), std::vector<unsigned short>{});
    EXPECT_EQ(namedNumbers(inMirror, *mirror), (std::vector<unsigned int>{1, 300}));
    EXPECT_EQ(namedNumbers(inParity, *parity), (std::vector<unsigned int>{2, 44}));
    EXPECT_EQ(namedNumbers(inMirror, *parity), std::vector<unsigned int>{});
}

// An access list of a grant-all entry for A and an entry for B on logical drive 2: A reaches the
// storage system and no logical drive, B logical drive 2 alone; identifiers compare exactly.
TEST(InitiatorAccessPredicates, AGrantAllEntryLinksTheStorageSystemAndANumberedOneItsLogicalDrive) {
    Schema::ModRoot rootDevice;
    const DevicePtr box = adopt(rootDevice.getDevicePtr(), storageSystem("KDXS00083"));
    Schema::StorageSystem& storage = dynamic_cast<Schema::StorageSystem&>(*box);
    storage.AddACLEntry(Schema::StorageSystem::ACLEntry(0xFFFF, "502AB5D40000000A"));
    storage.AddACLEntry(Schema::StorageSystem::ACLEntry(2, "502AB5D40000000B"));
    const DevicePtr second = adopt(box, DevicePtr(new Schema::LogicalDrive(2, nullptr, false, "")));
    const DevicePtr third = adopt(box, DevicePtr(new Schema::LogicalDrive(3, nullptr, false, "")));
    const DevicePtr a = adopt(box, DevicePtr(new Schema::Initiator("502AB5D40000000A")));
    const DevicePtr b = adopt(box, DevicePtr(new Schema::Initiator("502AB5D40000000B")));
    const DevicePtr lowerCase = adopt(box, DevicePtr(new Schema::Initiator("502ab5d40000000a")));
    const InitiatorWithAccessPredicate reachesBox("ASSOCIATION_INITIATOR_WITH_ACCESS", AssociationPredicateBase::BOTH);
    const LunInitiatorWithAccessPredicate reachesDrive("ASSOCIATION_INITIATOR_WITH_ACCESS",
                                                       AssociationPredicateBase::BOTH);
    const struct {
        const char* name;
        const AssociationPredicateBase& predicate;
        DevicePtr from, to;
        bool linked;
    } cases[] = {
        {"A to the box", reachesBox, box, a, true},
        {"B to the box", reachesBox, box, b, false},
        {"a to the box", reachesBox, box, lowerCase, false},
        {"A to logical drive 2", reachesDrive, second, a, false},
        {"B to logical drive 2", reachesDrive, second, b, true},
        {"B to logical drive 3", reachesDrive, third, b, false},
        {"A to logical drive 3", reachesDrive, third, a, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.predicate(c.from, c.to), c.linked) << c.name;
}

}  // namespace
