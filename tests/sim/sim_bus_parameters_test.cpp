// Sense bus parameters at every location a controller can be asked about: by box index on a SAS
// controller, by bus and target elsewhere (both halves of a duplex enclosure); and the external
// box record of a storage system.
#include "tests/sim/sim_fixture.h"

#include "commands/structures/enclosure_bus_inquiry_structures.h"

#include <cstddef>

namespace {

// Answers are read as raw bytes, so fields are found by their offset in the record structure.
#define AT(S, m) offsetof(S, m)
using S = _SENSE_BUS_PARAMETERS;

constexpr uint8_t kSenseBusParameters = 0x65;
constexpr uint8_t kSenseExternalBoxParameters = 0x67;

class SimBusParameters : public SimFixture {
protected:
    // Collects the set bits of the installed drive map in ascending order, so expected lists must
    // be sorted too. The loop covers numbers 0 to 127.
    std::vector<unsigned> drivesIn(const BmicAnswer& a) {
        std::vector<unsigned> drives;
        for (unsigned d = 0; d < 128; ++d)
            if (bitSet(a.data, AT(S, pbBigInstalledDriveMap), d)) drives.push_back(d);
        return drives;
    }
};

// The first box also holds the controller's tape (number 29, after its 29 disks) in its last bay.
TEST_F(SimBusParameters, ASasControllerAnswersEachBoxIndexWithItsEnclosure) {
    // The topology must be loaded before the controller is looked up by serial.
    useTopology("variety");
    IMHANDLE c = controllerWithSerial("KDXC10001");
    struct Case {
        uint32_t boxIndex;
        uint8_t box, bays;
        const char* port;
        const char* product;
        const char* serial;
        // The numbers of the enclosure processor and the expander; an expander of 0 stands for
        // none, and the expected count is derived from that.
        uint16_t sep, expander;
        uint8_t alarm, temperature, pathsPresent, pathsFailed;
        std::vector<unsigned> drives;
    };
    // The second box is the one with faults: a raised alarm byte and two redundant paths (0x3), of
    // which the second has failed (0x2). Box index and box number differ, as index 2 is box 4.
    const Case cases[] = {
        {0, 1, 8, "1I", "SERVENTA KX8    ", "KDXE10001", 128, 129, 0, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 29}},
        {1,
         2,
         12,
         "1E",
         "SERVENTA KXCE   ",
         "KDXE10002",
         130,
         0,
         0x10,
         0,
         0x3,
         0x2,
         {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {2, 4, 8, "2E", "SERVENTA KX8E   ", "KDXE10004", 131, 0, 0, 0x01, 0, 0, {19, 20, 21, 22, 23, 24, 25, 26}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.serial);
        // On this SAS controller the third argument is the box index.
        BmicAnswer a = bmic(c, kSenseBusParameters, k.boxIndex, 0, sizeof(S));
        ASSERT_EQ(a.record.bScsiStatus, 0);
        EXPECT_EQ(a.data[AT(S, bInquiryValid)], 1);
        // Standard SCSI inquiry data has the vendor in 8 bytes at offset 8 and the product in 16
        // bytes at offset 16, both padded with spaces, so the expected texts keep their padding.
        EXPECT_EQ(textAt(a.data, AT(S, boxInquiryData) + 8, 8), "QV      ");
        EXPECT_EQ(textAt(a.data, AT(S, boxInquiryData) + 16, 16), k.product);
        EXPECT_EQ(a.data[AT(S, bPhysicalBox)], k.box);
        EXPECT_EQ(a.data[AT(S, bBayCount)], k.bays);
        EXPECT_EQ(textAt(a.data, AT(S, sPhysicalPort), 2), k.port);
        EXPECT_EQ(textAt(a.data, AT(S, sChassisSerialNumber), 40), k.serial);
        EXPECT_EQ(a.data[AT(S, bSEPCount)], 1);
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, wSEPDeviceNumbers)), k.sep);
        EXPECT_EQ(a.data[AT(S, bExpanderCount)], k.expander ? 1 : 0);
        EXPECT_EQ(field<uint16_t>(a.data, AT(S, wExpanderDeviceNumbers)), k.expander);
        EXPECT_EQ(a.data[AT(S, alarmData)], k.alarm);
        EXPECT_EQ(a.data[AT(S, alarmData) + 1], k.temperature);
        EXPECT_EQ(a.data[AT(S, alarmData) + 2], 0x0B) << "fans, temperature and power are monitored";
        EXPECT_EQ(a.data[AT(S, bRedundantPathPresentMap)], k.pathsPresent);
        EXPECT_EQ(a.data[AT(S, bRedundantPathFailureMap)], k.pathsFailed);
        EXPECT_EQ(drivesIn(a), k.drives);
        EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwTotalStructureLength)), sizeof(S));
    }
    // Box index 1 is the box with two paths, so it is asked again for the port names of both.
    BmicAnswer paths = bmic(c, kSenseBusParameters, 1, 0, sizeof(S));
    EXPECT_EQ(textAt(paths.data, AT(S, sMultiPathPort1), 2), "1E");
    EXPECT_EQ(textAt(paths.data, AT(S, sMultiPathPort2), 2), "2E");
    EXPECT_EQ(paths.data[AT(S, bMultiPathBox2)], 2);

    // The backplane has no box index; past the last box there is nothing.
    for (uint32_t detail : {3u, 0xFFu, 0x100u, 0x10000u}) {
        // 0x100 and 0x10000 would turn into index 0 if the index were cut to 8 or 16 bits, and
        // would then wrongly find the first box. Status 2 with code 0x24 is the SCSI answer for an
        // invalid field in the command.
        BmicAnswer none = bmic(c, kSenseBusParameters, detail, 0, sizeof(S));
        EXPECT_EQ(none.record.bScsiStatus, 2) << detail;
        EXPECT_EQ(none.asc(), 0x24) << detail;
    }
}

// Boxes are asked for one after another; a change made between two of them, here by another
// connection, shows in the next answer: the drives a box holds, the box an enclosure is.
TEST_F(SimBusParameters, EachBoxAnswersWithTheDrivesTheStateHoldsWhenItIsAsked) {
    // The test changes the database between commands without reloading the topology, so an answer
    // built from a remembered drive list would fail here.
    useTopology("variety");
    IMHANDLE c = controllerWithSerial("KDXC10001");
    // Each call sends a new command; nothing is kept between calls.
    const auto box = [&](uint32_t boxIndex) { return bmic(c, kSenseBusParameters, boxIndex, 0, sizeof(S)); };
    // Restricts the updates to this controller, since other controllers in the topology may use
    // the same drive numbers.
    const std::string controller = "(SELECT id FROM controllers WHERE serial = 'KDXC10001')";
    EXPECT_EQ(drivesIn(box(0)), (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 29}));
    EXPECT_EQ(drivesIn(box(1)), (std::vector<unsigned>{7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));

    // Drive 7 moves from the second box to the first and the tape, number 29, goes the other way.
    // Both lists must change, and each drive must show up in one box only.
    query("UPDATE physical_drives SET box = 1 WHERE number = 7 AND controller_id = " + controller);
    query("UPDATE tape_drives SET box = 2 WHERE controller_id = " + controller);
    EXPECT_EQ(drivesIn(box(0)), (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(drivesIn(box(1)), (std::vector<unsigned>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 29}));

    // The enclosure at box index 1 now stands for a box no drive is in; its old box has none.
    query("UPDATE enclosures SET box = 9 WHERE serial = 'KDXE10002'");
    // One answer is kept for both checks, so the box number and the empty drive map come from the
    // same moment. The box index still selects the same enclosure after its box number changed.
    const BmicAnswer moved = box(1);
    EXPECT_EQ(moved.data[AT(S, bPhysicalBox)], 9);
    EXPECT_TRUE(drivesIn(moved).empty());
    EXPECT_EQ(drivesIn(box(0)), (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// One chassis answers on bus 0 and bus 1 with the same serial number and bay count; only the
// product text tells the halves apart.
TEST_F(SimBusParameters, ADuplexEnclosureAnswersOnBothBusesWithItsHalf) {
    useTopology("storage-system");
    IMHANDLE c = controllerWithSerial("KDXC00501");
    struct Case {
        uint32_t detail;  // target x 256 + bus
        bool found;
        const char* product;
    };
    // Target 0 is found on buses 0 and 1. 0x0100 and 0x0101 ask for target 1 on those buses and
    // 0x0002 for bus 2, and these three have nothing to answer.
    const Case cases[] = {{0x0000, true, "SERVENTA KXE  DT"},
                          {0x0001, true, "SERVENTA KXE  DB"},
                          {0x0100, false, ""},
                          {0x0101, false, ""},
                          {0x0002, false, ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.detail);
        BmicAnswer a = bmic(c, kSenseBusParameters, k.detail, 0, sizeof(S));
        ASSERT_EQ(a.record.bScsiStatus, k.found ? 0 : 2);
        // A refused command carries no record to check.
        if (!k.found) continue;
        EXPECT_EQ(textAt(a.data, AT(S, boxInquiryData) + 16, 16), k.product);
        EXPECT_EQ(textAt(a.data, AT(S, sChassisSerialNumber), 40), "KDXE00501");
        EXPECT_EQ(a.data[AT(S, bBayCount)], 14);
        EXPECT_EQ(a.data[AT(S, bSCSITargetID)], 0x0F);
    }
    // A parallel controller without enclosures answers no location.
    loadTopology("variety");
    // The controller is looked up again after the topology change, as the earlier handle belongs
    // to the previous one.
    EXPECT_EQ(bmic(controllerWithSerial("KDXC10002"), kSenseBusParameters, 0, 0, sizeof(S)).record.bScsiStatus, 2);
}

TEST_F(SimBusParameters, TheExternalBoxRecordIsTheStorageSystemsOwn) {
    useTopology("variety");
    using B = _EXTERNAL_BOX_PARAMETERS;
    // This controller belongs to a storage system, so it can report the box it sits in.
    BmicAnswer box = bmic(controllerWithSerial("KDXC10101"), kSenseExternalBoxParameters, 0, 0, sizeof(B));
    ASSERT_EQ(box.record.bScsiStatus, 0);
    EXPECT_EQ(textAt(box.data, AT(B, boxInquiryData) + 16, 16), "KDX SAS BOX 2000");
    // The revision takes 4 bytes at offset 32 of the inquiry data, right after the product.
    EXPECT_EQ(textAt(box.data, AT(B, boxInquiryData) + 32, 4), "1.50");
    EXPECT_EQ(box.data[AT(B, bFanStatus)], 0x60) << "installed, alarms on, no fault";
    EXPECT_EQ(box.data[AT(B, bPowerSupplyStatus)], 0x60);
    EXPECT_EQ(box.data[AT(B, bTemperatureTripPoint)], 65);
    // A controller outside a storage system refuses the command itself: code 0x20 is the SCSI
    // invalid operation code, unlike the 0x24 given for a wrong location.
    BmicAnswer local = bmic(controllerWithSerial("KDXC10001"), kSenseExternalBoxParameters, 0, 0, sizeof(B));
    EXPECT_EQ(local.record.bScsiStatus, 2);
    EXPECT_EQ(local.asc(), 0x20);
}

}  // namespace
