// The array accelerator per logical drive and the bootable logical drives: the map and flags
// written, set, add and remove entries, an unknown drive refused before anything is written,
// the trees and availability rules.
#include "operations/writemanagearrayaccelerator.h"
#include "operations/writesetdevicebootable.h"
#include "tests/operations/settings_controller.h"

namespace {

using namespace SettingsTesting;
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace Dev = Interface::KELMMod::Device;
using Numbers = std::vector<unsigned int>;

// Four logical drives ld-0 .. ld-3 on one array of a controller.
struct Accelerated {
    // The ids follow the logical drive numbers, so an entry naming ld-2 stands for bit 2 of the
    // cache map.
    Accelerated() {
        const DevicePtr array = controller.addArray({0, 1, 2});
        for (unsigned short n = 0; n < 4; ++n) {
            drives.push_back(ScriptedController::addLogicalDrive(array, n));
            set(drives.back(), Dev::ATTR_NAME_UNIQUE_ID, "ld-" + std::to_string(n));
        }
    }
    // The controller reports the cache enabled for these drives.
    void enabledNow(Numbers enabled) {
        // A set bit means the cache is off for that drive. The map therefore starts with all 32
        // bits set and loses one bit per enabled drive: {0, 1} gives 0xFFFFFFFC. Drive numbers
        // must stay below 32, the width of the shifted value.
        uint32_t disabled = 0xFFFFFFFF;
        for (unsigned int n : enabled) disabled &= ~(1u << n);
        put(controller.record(0xC1).data(), 0, disabled, 4);
        // Byte 8 flags the whole cache as off. It is 1 only for an empty list, which keeps it in
        // step with a map of 0xFFFFFFFF.
        controller.record(0xC1)[8] = enabled.empty() ? 1 : 0;
    }
    Core::OperationReturn perform(std::vector<std::pair<Core::DeviceOperation::EnAction, std::string>> entries) {
        Operations::WriteManageArrayAccelerator operation;
        for (const auto& entry : entries) setArgument(operation, Dev::ATTR_NAME_UNIQUE_ID, entry.second, entry.first);
        return operation.visit(*controller.unitPtr, controller.unit());
    }
    // The drives the written map leaves the cache for, and the disable flag.
    Numbers kept(unsigned int& flag) {
        // The 0xC0 write is read with the same layout that enabledNow() gives the 0xC1 record: the
        // map in bytes 0 to 3, the flag in byte 8.
        const std::vector<unsigned char>& sent = controller.command(0xC0).bytes;
        flag = sent[8];
        Numbers enabled;
        // A clear bit means the drive keeps the cache, so 0xFFFFFFF6 gives {0, 3}. The numbers
        // come out ascending, and the expected lists must be written that way too.
        for (unsigned int n = 0; n < 32; ++n)
            if ((field(sent, 0, 4) & (1u << n)) == 0) enabled.push_back(n);
        return enabled;
    }
    ScriptedController controller;
    std::vector<DevicePtr> drives;
};

// With only SET or REPLACE entries the reported drives are dropped: {1, 2} with SET ld-0 and SET
// ld-3 ends as {0, 3}. One REMOVE beside a SET makes the list a change to the reported set: {1, 2}
// with SET ld-3 and REMOVE ld-1 ends as {2, 3}, not {3}. Removing the last drive must also raise
// the disable flag.
TEST(ManageArrayAccelerator, SetEntriesNameTheWholeSetAndAddOrRemoveChangeTheReportedOne) {
    using E = Core::DeviceOperation;
    struct Case {
        Numbers enabledNow;
        std::vector<std::pair<E::EnAction, std::string>> entries;
        Numbers kept;
        unsigned int flag;
    };
    const Case cases[] = {
        {{0, 1}, {{E::ACTION_ADD, "ld-2"}}, {0, 1, 2}, 0},
        {{3}, {{E::ACTION_REMOVE, "ld-3"}}, {}, 1},
        {{1, 2}, {{E::ACTION_SET, "ld-0"}, {E::ACTION_SET, "ld-3"}}, {0, 3}, 0},
        {{1, 2}, {{E::ACTION_REPLACE, "ld-3"}}, {3}, 0},
        {{1, 2}, {{E::ACTION_SET, "ld-3"}, {E::ACTION_REMOVE, "ld-1"}}, {2, 3}, 0},
        // A controller that reports its whole cache off has no drive to keep.
        {{}, {{E::ACTION_ADD, "ld-1"}}, {1}, 0},
    };
    for (const Case& c : cases) {
        // A new box per case keeps the recorded opcodes and the written map free of earlier cases.
        Accelerated box;
        box.enabledNow(c.enabledNow);
        ASSERT_TRUE(box.perform(c.entries));
        EXPECT_EQ(box.controller.opcodes(), (Numbers{0xC1, 0xC0}));
        // 9 is neither flag value, so the check below can pass only after kept() has filled it in;
        // kept() must therefore run first.
        unsigned int flag = 9;
        EXPECT_EQ(box.kept(flag), c.kept);
        EXPECT_EQ(flag, c.flag);
    }
}

TEST(ManageArrayAccelerator, ADriveThatIsNotThereIsRefusedAndTheCacheMapIsNotWritten) {
    Accelerated box;
    box.enabledNow({0, 1, 2, 3});
    const Core::OperationReturn result = box.perform({{Core::DeviceOperation::ACTION_SET, "ld-9"}});
    EXPECT_EQ(status(result), OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
    EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_ARGUMENT_NAME)), Dev::ATTR_NAME_UNIQUE_ID);
    // The 0xC1 read has gone out and no 0xC0 follows, so an unknown id leaves the controller's map
    // as it was.
    EXPECT_EQ(box.controller.opcodes(), Numbers{0xC1});
}

// Drives 1 and 3 never get the accelerator attribute and so are missing from the list. Drive 2
// reports the cache disabled: it is still offered as a default, but not marked as current.
TEST(ManageArrayAccelerator, TheTreeListsTheDrivesThatReportTheSettingAllDefaultTheEnabledCurrent) {
    Accelerated box;
    set(box.drives[0], LD::ATTR_NAME_ARRAY_ACCELERATOR, LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED);
    set(box.drives[2], LD::ATTR_NAME_ARRAY_ACCELERATOR, LD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED);
    const Common::shared_ptr<Core::Capability> drives = classFor(
        Operations::WriteManageArrayAccelerator().getCapabilityPtr(box.controller.unitPtr), Dev::ATTR_NAME_UNIQUE_ID);
    EXPECT_EQ(offered(drives), (std::vector<std::string>{"ld-0*!", "ld-2*"}));
    EXPECT_EQ(text(drives->getValueFor(CAP::ATTR_NAME_ACTION)), CAP::ATTR_VALUE_ACTION_BOTH);
}

// The unit collects several obstacles at once, and the reason returned shows which test runs
// first. Reordering the filter's tests would change these answers even where the operation stays
// unavailable.
TEST(ManageArrayAccelerator, TheCacheBoardIsAskedForBeforeTheLocation) {
    Accelerated box;
    const DevicePtr unit = box.controller.unitPtr;
    const Common::shared_ptr<Core::Filter> filter = Operations::WriteManageArrayAccelerator().pFilter();
    set(unit, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_CACHE_BOARD_NOT_PRESENT");
    set(unit, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE);
    set(unit, AC::ATTR_NAME_CACHE_STATE, AC::ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED);
    // The location is still remote here, so the cache state must be judged before it.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_BATTERY_WAS_HOT_REMOVED");
    // With the cache state gone, the remote location is the obstacle that is left to report.
    unit->Clear(Common::string(AC::ATTR_NAME_CACHE_STATE));
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    set(unit, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL);
    configure(unit);
    EXPECT_EQ(reasonOf(filter->apply(unit)), "available");
}

// Logical drives 0 to 2 whose configuration reads carry a recognisable record.
struct Bootable {
    Bootable(std::vector<bool> bootableNow) {
        array = controller.addArray({0, 1});
        set(array, A::ATTR_NAME_STATUS, A::ATTR_VALUE_STATUS_OK);
        for (unsigned short n = 0; n < bootableNow.size(); ++n) {
            const DevicePtr drive = ScriptedController::addLogicalDrive(array, n);
            set(drive, Dev::ATTR_NAME_UNIQUE_ID, "ld-" + std::to_string(n));
            set(drive, LD::ATTR_NAME_BOOT_SUPPORT,
                bootableNow[n] ? LD::ATTR_VALUE_BOOT_SUPPORT_ENABLED : LD::ATTR_VALUE_BOOT_SUPPORT_DISABLED);
        }
        // Byte 73 starts with its low bit clear and its high bits set, so a write of 0xF1 shows
        // that only the low bit was changed. The mark in bytes 0 to 3 shows that the write was
        // built from the record read.
        std::vector<unsigned char>& config = controller.record(0x50);
        config[73] = 0xF0;
        put(config.data(), 0, 0xA0001234, 4);
    }
    Core::OperationReturn perform(std::vector<std::string> named) {
        Operations::WriteSetDeviceBootable operation;
        for (const std::string& id : named) setArgument(operation, Dev::ATTR_NAME_UNIQUE_ID, id);
        return operation.visit(*controller.unitPtr, controller.unit());
    }
    // Each write as (logical drive, BIOS-disable byte).
    std::vector<std::pair<unsigned int, unsigned int>> writes() {
        // Writes are kept in sending order, because the cases also check that a drive is made
        // bootable before another one loses the flag.
        std::vector<std::pair<unsigned int, unsigned int>> found;
        for (const SentBmicRequest& sent : controller.sent())
            if (sent.command == 0x51) found.push_back({sent.unit, sent.bytes.at(73)});
        return found;
    }
    ScriptedController controller;
    DevicePtr array;
};

// An empty list takes the flag from each bootable drive, and a drive already in the wanted state
// gets no write. In the last case ld-1 is named twice but written once, and the unknown ld-9 is
// passed over without failing the operation.
TEST(SetDeviceBootable, ExactlyTheNamedDrivesEndBootableAndOnlyChangedDrivesAreWritten) {
    using Writes = std::vector<std::pair<unsigned int, unsigned int>>;
    struct Case {
        std::vector<bool> bootableNow;
        std::vector<std::string> named;
        Writes writes;
    };
    const Case cases[] = {
        {{true, false, true}, {}, {{0, 0xF1}, {2, 0xF1}}},
        {{true, false, false}, {"ld-0"}, {}},
        {{true, false, false}, {"ld-1"}, {{1, 0xF0}, {0, 0xF1}}},
        {{false, false, true}, {"ld-1", "ld-1", "ld-9"}, {{1, 0xF0}, {2, 0xF1}}},
    };
    for (const Case& c : cases) {
        Bootable box(c.bootableNow);
        ASSERT_TRUE(box.perform(c.named));
        EXPECT_EQ(box.writes(), c.writes);
        for (const SentBmicRequest& sent : box.controller.sent())
            if (sent.command == 0x51) {
                EXPECT_EQ(field(sent.bytes, 0, 4), 0xA0001234u);
            }
    }
}

// Drives 0 and 1 would both have to lose the flag. The single 0x50 shows that the first failed
// read ends the work, with no write and no read for the second drive.
TEST(SetDeviceBootable, AFailedReadStopsEveryLaterChange) {
    Bootable box({true, true, false});
    box.controller.fail(0x50);
    EXPECT_FALSE(box.perform({}));
    EXPECT_EQ(box.controller.opcodes(), Numbers{0x50});
}

TEST(SetDeviceBootable, TheTreeAndTheRuleConcernControllersAndStorageSystemsWithHealthyArrays) {
    Bootable box({true, false});
    const DevicePtr unit = box.controller.unitPtr;
    Operations::WriteSetDeviceBootable operation;
    EXPECT_EQ(offered(classFor(operation.getCapabilityPtr(unit), Dev::ATTR_NAME_UNIQUE_ID)),
              (std::vector<std::string>{"ld-0*!", "ld-1*"}));
    // The array gets an empty tree although the filter below finds the operation available on it,
    // so availability alone does not promise any choices.
    EXPECT_EQ(classNames(operation.getCapabilityPtr(box.array)), std::vector<std::string>{});
    const Common::shared_ptr<Core::Filter> filter = operation.pFilter();
    EXPECT_EQ(reasonOf(filter->apply(box.array)), "available");
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK");
    configure(unit);
    EXPECT_EQ(reasonOf(filter->apply(unit)), "available");
    set(box.array, A::ATTR_NAME_IS_ARRAY_TRANSFORMING, A::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE);
    // One transforming array is enough to block the operation for the whole unit.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING");
    set(unit, AC::ATTR_NAME_BUS_TYPE, AC::ATTR_VALUE_BUS_TYPE_FIBRE);
    // The array is still transforming, so the bus type must be tested ahead of it.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
}

}  // namespace
