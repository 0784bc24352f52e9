// The configuration-data read: where each present drive keeps its area, the blocks read from it,
// drives grouped by equal content, and when the read is offered.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/readconfigurationdata.h"
#include "schema/storagemodnames.h"

namespace {

namespace SM = Interface::StorageMod;

// What a scripted drive status reports about one drive. A default Area is all zeros, which stands
// for a drive that reports no area.
struct Area {
    uint32_t start = 0;   // qwRISStartingLBA
    uint32_t blocks = 0;  // dwRISSize
    uint32_t total = 0;
    uint32_t reserved = 0;
};

// Writes the value least significant byte first: 1000 (0x3E8) is stored as E8 03 00 00. The index
// is not checked, so `at + 3` must lie inside the vector.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads the block address of a READ(10) command, which holds it in bytes 2 to 5 with the most
// significant byte first, the reverse of put32.
uint32_t lbaOf(const SCSIDevice::SCSIRequest& request) {
    return (uint32_t(request.cdb[2]) << 24) | (uint32_t(request.cdb[3]) << 16) | (uint32_t(request.cdb[4]) << 8) |
           request.cdb[5];
}

class ConfigurationData : public DiagnosticTest {
protected:
    void SetUp() override {
        DiagnosticTest::SetUp();
        controller = Schema::DevicePtr(new ScriptedController(script, "KDXC-1", true));
        rootPtr->receive(controller);
        // The identify reply marks present drives in a bitmap that starts at byte 54, one bit per
        // drive: drive 9 sets bit 1 of byte 55. The handler captures `this` and reads `present`
        // when the request arrives, so drives added after SetUp are included.
        script.onBmic(0x11, [this](BMICDevice::BMICRequest& request) {
            std::vector<uint8_t> identify(512, 0);
            for (unsigned short n : present) identify[54 + n / 8] |= static_cast<uint8_t>(1u << (n % 8));
            return DeviceScript::reply(request, identify);
        });
        script.onBmic(0x15, [this](BMICDevice::BMICRequest& request) {
            // The drive number arrives in two parts: its low byte in the top byte of `detail`, its
            // high byte in bits 8 to 15 of `unit`.
            const unsigned short number = static_cast<unsigned short>((request.detail >> 24) | (request.unit & 0xFF00));
            auto found = areas.find(number);
            // A number without an entry in `areas` has its status refused. Tests use this for a
            // drive whose identify fails.
            if (found == areas.end()) return DeviceScript::refuse(request);
            std::vector<uint8_t> status(2048, 0);
            put32(status, 4, found->second.total);
            put32(status, 8, found->second.reserved);
            // The starting address field is eight bytes wide, from 130 up to the size at 138. Only
            // its low half is written; the high half stays zero from the vector's initialisation.
            put32(status, 130, found->second.start);
            put32(status, 138, found->second.blocks);
            return DeviceScript::reply(request, status);
        });
    }

    // A drive in the tree whose blocks `content` fills (a block it refuses: false).
    void addDrive(unsigned short number, const Area& area,
                  std::function<bool(uint32_t lba, std::vector<uint8_t>& block)> content) {
        // The name ties the drive in the tree to its scripted reads, and lbasReadFrom finds the
        // log entries by the same name.
        const std::string name = "PD" + std::to_string(number);
        controller->receive(
            Schema::DevicePtr(new ScriptedPhysicalDrive(script, name, nullptr, number, Schema::PhysicalDrive::DATA)));
        // The presence bit and the area are recorded separately, so a test can push a number into
        // `present` without a drive, or erase an area and keep the drive.
        present.push_back(number);
        areas[number] = area;
        // `content` is captured by value because the handler runs during read(), long after this
        // call has returned. Each reply holds one 512-byte block, zero wherever `content` writes
        // nothing.
        script.onScsi(name, 0x28, [content](SCSIDevice::SCSIRequest& request) {
            std::vector<uint8_t> block(512, 0);
            if (!content(lbaOf(request), block)) return DeviceScript::refuse(request);
            return DeviceScript::reply(request, block);
        });
    }

    Core::OperationReturn read() {
        return controller->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadConfigurationData()));
    }

    // Each group's drive numbers and area size, as the report lists them.
    static std::string groups(const Core::OperationReturn& result) {
        const DiagnosticTree::NodePtr reportRoot =
            result.getPublicValueFor("ATTR_NAME_DIAGNOSTIC_DATA").any().value<DiagnosticTree::NodePtr>();
        // A failed read carries no report, and the value then comes back as a null node. This text
        // keeps that case apart from a report without groups, which gives an empty string.
        if (reportRoot.get() == nullptr) return "(no report)";
        std::string out;
        for (auto group = reportRoot->beginChild(); group != reportRoot->endChild(); ++group) {
            // Both composites are dereferenced without a check, so each group under the root must
            // hold a wDeviceNumber and a bBuffer member.
            const DiagnosticTree::ValueMap numbers =
                DiagnosticTree::valuesOf(*DiagnosticTree::findComposite(*group, "wDeviceNumber"));
            const DiagnosticTree::ValueMap area =
                DiagnosticTree::valuesOf(*DiagnosticTree::findComposite(*group, "bBuffer"));
            out += text(numbers.find("ATTR_NAME_VALUE")->second) + " / " + text(area.find("ATTR_NAME_SIZE")->second) +
                   "\n";
        }
        return out;
    }

    std::vector<uint32_t> lbasReadFrom(const std::string& device) {
        std::vector<uint32_t> lbas;
        for (const SentRequest& sent : script.log)
            if (!sent.bmic && sent.device == device) {
                // Checked here so that each test that asks for the addresses also confirms that
                // the drive was read past the cache and by pass-through.
                EXPECT_TRUE(sent.noCache && sent.passThrough);
                lbas.push_back((uint32_t(sent.cdb[2]) << 24) | (uint32_t(sent.cdb[3]) << 16) |
                               (uint32_t(sent.cdb[4]) << 8) | sent.cdb[5]);
            }
        return lbas;
    }

    Schema::DevicePtr controller;
    std::vector<unsigned short> present;
    std::map<unsigned short, Area> areas;
};

// Leaves `total` and `reserved` at zero, so a test using it depends on the reported start and size
// alone.
Area reported(uint32_t start, uint32_t blocks) {
    Area area;
    area.start = start;
    area.blocks = blocks;
    return area;
}

// Fills byte i with the low byte of lba + i, so neighbouring blocks differ: block 1000 starts with
// 0xE8 and block 1001 with 0xE9. It returns true so that a content function can end with it.
bool pattern(uint32_t lba, std::vector<uint8_t>& block) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(lba + i);
    return true;
}

TEST_F(ConfigurationData, DrivesWhoseAreasDifferOnlyInTheirFirstAndLastTwoBytesFormOneGroup) {
    for (unsigned short n = 0; n < 3; ++n) addDrive(n, reported(1000, 2), pattern);
    // Drive 3 differs in byte 0 of the first block and in bytes 510 and 511 of the second, which
    // are the first byte and the last two bytes of the 1024-byte area. A difference anywhere else
    // would put it in a group of its own.
    addDrive(3, reported(1000, 2), [](uint32_t lba, std::vector<uint8_t>& block) {
        pattern(lba, block);
        if (lba == 1000) block[0] ^= 0xFF;
        if (lba == 1001) block[510] = block[511] = 0x55;
        return true;
    });
    const Core::OperationReturn result = read();
    EXPECT_TRUE(result);
    EXPECT_EQ("0x0003 0x0002 0x0001 0x0000 / 1024\n", groups(result));
    const std::string dump = dumpReport(result);
    // The buffer is printed from its last byte down to its first. The two leading 0x00 are the
    // blanked last bytes; next comes byte 1021, which is byte 509 of block 1001: 1001 + 509 = 1510
    // = 0x5E6, shown as 0xE6. The member size of 8 is four drive numbers of two bytes.
    EXPECT_EQ(0u, dump.find("DIAGNOSTIC_DATA\n"
                            "  STRUCTURE NAME=\"CONFIGURATION_DATA\"\n"
                            "    MEMBER NAME=\"wDeviceNumber\" SIZE=u32:8 TYPE=\"WORD []\" "
                            "VALUE=\"0x0003 0x0002 0x0001 0x0000\"\n"
                            "    MEMBER NAME=\"bBuffer\" SIZE=u32:1024 TYPE=\"BYTE []\" VALUE=\"0x00 0x00 0xE6 0xE5"));
    EXPECT_NE(std::string::npos, dump.find("0xEB 0xEA 0xE9 0x00\"\n"));  // the zeroed first byte comes last
}

TEST_F(ConfigurationData, TheGroupWhoseLowestDriveIsHighestComesFirst) {
    // Drives 0 and 1 share their content, while block 2000 starts with 0xD0 instead of 0xE8. The
    // lowest numbers of the two groups are therefore 0 and 2, and the group of drive 2 is listed
    // first.
    addDrive(0, reported(1000, 1), pattern);
    addDrive(1, reported(1000, 1), pattern);
    addDrive(2, reported(2000, 1), pattern);
    EXPECT_EQ("0x0002 / 512\n0x0001 0x0000 / 512\n", groups(read()));
}

TEST_F(ConfigurationData, AReportedAreaIsReadBlockByBlockPastTheCacheWhateverTheModel) {
    // The controller is given a model name so that the test shows the reported start and size
    // being used in spite of it.
    controller->Receive(Core::Attribute(SM::ArrayController::ATTR_NAME_CONTROLLER_NAME,
                                        SM::ArrayController::ATTR_VALUE_CONTROLLER_NAME_QUARVEL));
    addDrive(5, reported(1000, 16), pattern);
    read();
    std::vector<uint32_t> expected;
    for (uint32_t lba = 1000; lba < 1016; ++lba) expected.push_back(lba);
    EXPECT_EQ(expected, lbasReadFrom("PD5"));
}

TEST_F(ConfigurationData, AFailedBlockEndsTheDrivesReadingAndTheRestStaysZero) {
    addDrive(0, reported(10, 3), pattern);
    // Block 10 succeeds and block 11 is refused. `&&` skips the pattern for a refused block, and
    // the handler then sends no data.
    addDrive(1, reported(10, 3),
             [](uint32_t lba, std::vector<uint8_t>& block) { return lba < 11 && pattern(lba, block); });
    addDrive(2, reported(10, 3), [](uint32_t lba, std::vector<uint8_t>& block) {
        if (lba < 11) return pattern(lba, block);
        return true;  // zeros after the first block, as a failed read leaves them
    });
    // Drive 1 keeps its first block and zeros for the other two, which equals what drive 2 really
    // returned, so they share a group. The size stays 3 * 512 = 1536 even though the reading
    // stopped early.
    EXPECT_EQ("0x0002 0x0001 / 1536\n0x0000 / 1536\n", groups(read()));
    // Block 11 is the refused attempt; block 12 must not be requested after it.
    EXPECT_EQ((std::vector<uint32_t>{10, 11}), lbasReadFrom("PD1"));
}

TEST_F(ConfigurationData, DrivesThatCannotBeReadJoinTheGroupOfTheEmptyText) {
    addDrive(0, reported(100, 1), pattern);
    addDrive(1, Area(), pattern);                // no area reported, no model to place one
    addDrive(2, reported(100, 70000), pattern);  // an area too large to read
    present.push_back(9);                        // present, but not in the tree
    addDrive(4, reported(100, 1), pattern);
    // Has to follow addDrive, which enters the area. The drive stays present and in the tree, but
    // its status request is now refused.
    areas.erase(4);  // its identify is refused
    const Core::OperationReturn result = read();
    // The unreadable drives are kept in the report, in one group of size 0. Its lowest drive is 1,
    // so it precedes the group of drive 0.
    EXPECT_EQ("0x0009 0x0004 0x0002 0x0001 / 0\n0x0000 / 512\n", groups(result));
    EXPECT_TRUE(lbasReadFrom("PD1").empty());
    EXPECT_TRUE(lbasReadFrom("PD2").empty());
    EXPECT_NE(std::string::npos,
              dumpReport(result).find("MEMBER NAME=\"bBuffer\" SIZE=u32:0 TYPE=\"BYTE []\" VALUE=\"\"\n"));
}

TEST_F(ConfigurationData, AHostControllerOutsideTheModelTableWithoutReportedAreasPutsEveryDriveInTheEmptyGroup) {
    controller->Receive(Core::Attribute(SM::ArrayController::ATTR_NAME_CONTROLLER_NAME,
                                        SM::ArrayController::ATTR_VALUE_CONTROLLER_NAME_WESKIL));
    // With `total` and `reserved` zero as well, the status gives nothing from which an area could
    // be worked out.
    for (unsigned short n = 0; n < 3; ++n) addDrive(n, Area(), pattern);
    EXPECT_EQ("0x0002 0x0001 0x0000 / 0\n", groups(read()));
}

TEST_F(ConfigurationData, AFailedControllerIdentifyFailsTheReadAndLeavesNoReport) {
    addDrive(0, reported(100, 1), pattern);
    // Takes the place of the identify handler installed by SetUp, so it has to be registered after
    // SetUp and before read().
    script.onBmic(0x11, [](BMICDevice::BMICRequest& request) { return DeviceScript::refuse(request); });
    const Core::OperationReturn result = read();
    EXPECT_FALSE(result);
    EXPECT_EQ("(no report)", groups(result));
    EXPECT_EQ("32", text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_SCSI_ASC)));
    // The refused identify is the only request in the log: no drive status and no block is asked
    // for once it fails.
    EXPECT_EQ(1u, script.log.size());
}

struct PlaceCase {
    const char* storageSystemName;  // null: not carried
    const char* controllerName;     // null: not carried
    Area area;
    unsigned int location;
    unsigned int size;
};

TEST(ConfigurationDataPlace, TheFirstRuleThatAppliesPlacesTheArea) {
    namespace SS = SM::StorageSystem;
    namespace AC = SM::ArrayController;
    // The two totals differ so that the expected location shows which one was used: 807 is 7 above
    // the total of 800, and 207 is 7 above the reserved 200.
    Area unreported;
    unreported.total = 800;
    unreported.reserved = 200;
    Area reportedArea = unreported;
    reportedArea.start = 1000;
    reportedArea.blocks = 16;
    // A reported area wins over the model, as the first two rows show for the same storage system.
    // Where the storage system name places nothing, the controller name can: FARLEN alone gives 0
    // and 0, but with TROMIL beside it the result is 145 and 62. Without either name both
    // functions return 0.
    const PlaceCase cases[] = {
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR, nullptr, reportedArea, 1000, 16},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR, nullptr, unreported, 807, 84},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_EL, nullptr, unreported, 207, 84},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_SFF, nullptr, unreported, 207, 84},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR, nullptr, unreported, 207, 111},
        {nullptr, AC::ATTR_VALUE_CONTROLLER_NAME_TROMIL, unreported, 145, 62},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN, AC::ATTR_VALUE_CONTROLLER_NAME_TROMIL, unreported, 145, 62},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN, nullptr, unreported, 0, 0},
        {nullptr, nullptr, unreported, 0, 0},
    };
    for (const PlaceCase& c : cases) {
        DeviceScript script;
        // Each case needs a new scope, because a name received for one row would still be on the
        // device for the next.
        Schema::DevicePtr scope(new ScriptedController(script, "KDXC-1", true));
        if (c.storageSystemName)
            scope->Receive(Core::Attribute(SS::ATTR_NAME_STORAGE_SYSTEM_NAME, c.storageSystemName));
        if (c.controllerName) scope->Receive(Core::Attribute(AC::ATTR_NAME_CONTROLLER_NAME, c.controllerName));
        std::vector<uint8_t> bytes(2048, 0);
        put32(bytes, 4, c.area.total);
        put32(bytes, 8, c.area.reserved);
        put32(bytes, 130, c.area.start);
        put32(bytes, 138, c.area.blocks);
        Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
        // Copies all 2048 bytes over the structure, which must be at least that large. The offsets
        // are the ones the fixture's drive status uses.
        std::memcpy(status.get(), bytes.data(), bytes.size());
        const std::string label = std::string(c.storageSystemName ? c.storageSystemName : "-") + " " +
                                  (c.controllerName ? c.controllerName : "-");
        EXPECT_EQ(c.location, Operations::ReadConfigurationData::getDataLocation(status, scope)) << label;
        EXPECT_EQ(c.size, Operations::ReadConfigurationData::getDataSize(status, scope)) << label;
    }
}

struct OfferCase {
    const char* location;
    const char* storageSystemName;
    const char* driveCount;
    const char* reason;  // null: offered
};

TEST(ConfigurationDataOffer, NotOfferedRemotelyOnEnclosureModelsOrWithoutDrives) {
    namespace SS = SM::StorageSystem;
    const char* const notApplicable = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
    // A missing drive count and a count of 0 give different reasons. 65536 must give the same
    // reason as 0, which is what remains of it in 16 bits. Several storage systems that
    // getDataLocation can place, such as DESSOR, are still not offered here.
    const OfferCase cases[] = {
        {nullptr, nullptr, "4", nullptr},
        {"ATTR_VALUE_LOCATION_LOCAL", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR, "4", nullptr},
        {"ATTR_VALUE_LOCATION_REMOTE", nullptr, "4", notApplicable},
        {nullptr, SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR, "4", notApplicable},
        {nullptr, SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL, "4", notApplicable},
        {nullptr, SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_CL, "4", notApplicable},
        {nullptr, nullptr, nullptr, notApplicable},
        {nullptr, nullptr, "0", "ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_COUNT_ZERO"},
        {nullptr, nullptr, "65536", "ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_COUNT_ZERO"},
    };
    Operations::ReadConfigurationData operation;
    EXPECT_EQ("OPERATION_READ_CONFIGURATION_DATA", text(operation.name()));
    EXPECT_EQ(Core::DeviceOperation::TYPE_READ, operation.eType());
    EXPECT_EQ(Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST, operation.typeModifier());
    for (const OfferCase& c : cases) {
        DeviceScript script;
        Schema::DevicePtr device(new ScriptedStorageSystem(script, "KDXS-1"));
        if (c.location) device->Receive(Core::Attribute(SM::ArrayController::ATTR_NAME_LOCATION, c.location));
        if (c.storageSystemName)
            device->Receive(Core::Attribute(SS::ATTR_NAME_STORAGE_SYSTEM_NAME, c.storageSystemName));
        if (c.driveCount) device->Receive(Core::Attribute(SS::ATTR_NAME_PHYSICAL_DRIVE_COUNT, c.driveCount));
        // The verdict serves both as a yes or no and as the carrier of the reason, so the reason
        // is only compared when the case expects a refusal.
        const Core::FilterReturn verdict = operation.pFilter()->apply(device);
        EXPECT_EQ(c.reason == nullptr, bool(verdict)) << (c.reason ? c.reason : "offered");
        if (c.reason) {
            EXPECT_EQ(c.reason, text(verdict.getValueFor("ATTR_NAME_UNAVAILABLE_REASON")));
        }
    }
}

}  // namespace
