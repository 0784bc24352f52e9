// Identify physical drive for every device behind a controller: disks as the topology lists
// them, their states, phys and paths, the enclosure processors and expanders the LUN report
// names, and tapes.
#include "tests/sim/sim_fixture.h"

#include "commands/structures/physical_drive_structures.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace {

// Checks what a simulated array controller answers when asked to identify a device, comparing raw
// bytes at the offsets of the identify structure with what the topology describes. SetUp loads one
// topology and keeps the controller whose device numbers the tests spell out. Reads that must
// succeed go through identify, while the tests of refusals send the command themselves. The
// expected values come from the topology's JSON, from tables of literal cases, and from other
// answers of the same controller, such as its LUN report and inquiry pages. One test changes the
// enclosures by SQL between reads and expects the next answers to follow.
#define AT(S, m) offsetof(S, m)
using S = _PHYSICAL_DRIVE_STATUS;
using nlohmann::json;

constexpr uint8_t kIdentifyPhysicalDrive = 0x15;
// Expected as a box index in two cases: the box is a backplane, or no enclosure of the holder has
// that box number.
constexpr uint8_t kNoBox = 0xFF;

class SimPhysicalDriveIdentity : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // The topology has to be in place before the lookup, because the serial is one of its
        // controllers.
        useTopology("variety");
        m_first = controllerWithSerial("KDXC10001");
    }

    // Asks for the whole structure and expects success at both levels, the call's own status and
    // the SCSI status in the record. The checks are not fatal, so the caller still gets the answer
    // and goes on comparing bytes. A request that should be refused has to call deviceBmic
    // directly, or these checks fail the test.
    BmicAnswer identify(IMHANDLE controller, uint32_t index, bool reversed = false) {
        BmicAnswer a = deviceBmic(controller, kIdentifyPhysicalDrive, index, sizeof(S), reversed);
        EXPECT_EQ(a.status, 0u);
        EXPECT_EQ(a.record.bScsiStatus, 0) << "device " << index;
        return a;
    }

    // The box index a controller gives each box: reported enclosures in their order.
    static std::map<int, uint8_t> boxIndexes(const json& holder) {
        std::map<int, uint8_t> indexes;
        uint8_t next = 0;
        // The counter moves on only for enclosures that are not backplanes, so a backplane leaves
        // no gap. Boxes 1 and 2 as cages, 3 as a backplane and 4 as a cage get 0, 1, 0xFF and 2.
        // An enclosure without a kind counts as a cage.
        for (const json& e : holder.value("enclosures", json::array()))
            indexes[e["box"].get<int>()] = e.value("kind", "cage") == "backplane" ? kNoBox : next++;
        return indexes;
    }

    // Each disk of `holder` answers with the identity, size, place and state the topology gives.
    void expectDisksOf(IMHANDLE controller, const json& holder, bool sas, bool remote) {
        const std::map<int, uint8_t> indexes = boxIndexes(holder);
        const json& disks = holder["physical_drives"];
        for (uint32_t n = 0; n < disks.size(); ++n) {
            const json& d = disks[n];
            const std::string location = d["location"];
            SCOPED_TRACE(location);
            // The position in the topology's list is the device number. Parallel controllers
            // address their disks from 128 up, so their third disk is 130 where a SAS controller's
            // is 2.
            BmicAnswer a = identify(controller, sas ? n : n + 128, remote);
            // A location reads port, box and bay between colons: "1E:2:5" gives port "1E", box 2
            // and bay 5. std::stoi stops at the first character that is not a digit, which is why
            // the box can be parsed from the rest of the string without cutting off the bay.
            const std::string port = location.substr(0, location.find(':'));
            const int box = std::stoi(location.substr(port.size() + 1));
            const int bay = std::stoi(location.substr(location.rfind(':') + 1));
            const uint64_t blocks = d["blocks"];
            EXPECT_EQ(textAt(a.data, AT(S, sDriveModel), 40), d["model"].get<std::string>());
            EXPECT_EQ(textAt(a.data, AT(S, sDriveSerialNumber), 40), d["serial"].get<std::string>());
            EXPECT_EQ(textAt(a.data, AT(S, sDriveFirmwareRevision), 8), d["firmware"].get<std::string>());
            EXPECT_EQ(field<uint64_t>(a.data, AT(S, qwBIGTotalBlockCount)), blocks);
            EXPECT_EQ(field<uint32_t>(a.data, AT(S, dwRPM)), d.value("rpm", 0u));
            EXPECT_EQ(textAt(a.data, AT(S, sPhysicalPort), 2), port);
            EXPECT_EQ(a.data[AT(S, bPhysicalBox)], box);
            EXPECT_EQ(a.data[AT(S, bPhysicalBay)], bay);
            const std::string interface = d.value("interface", "SAS");
            // A disk whose interface is not given counts as SAS and so expects 2; SATA expects 1
            // and anything else 0.
            EXPECT_EQ(a.data[AT(S, bDeviceType)], interface == "SAS" ? 2 : interface == "SATA" ? 1 : 0);
            // Bit 0 says the drive works. Only the status "failed" clears it, so a drive in any
            // other state must still have it set.
            EXPECT_EQ(a.data[AT(S, bDeviceFlags)] & 1, d.value("status", "ok") == "failed" ? 0 : 1);
            auto index = indexes.find(box);
            EXPECT_EQ(a.data[AT(S, bBoxIndex)], index == indexes.end() ? kNoBox : index->second);
            // The reserved area where the controller keeps the configuration lies inside the drive.
            const uint64_t ris = field<uint64_t>(a.data, AT(S, qwRISStartingLBA));
            const uint32_t risSize = field<uint32_t>(a.data, AT(S, dwRISSize));
            EXPECT_GT(risSize, 0u);
            // The sum is made in 64 bits because ris is 64 bits wide, so a start near the end of a
            // large drive does not wrap.
            EXPECT_LE(ris + risSize, blocks);
            EXPECT_GT(ris, 0u);
        }
    }

    // Controller KDXC10001 of the "variety" topology. The literal device numbers in the tests
    // below belong to it unless another controller is named, so reordering its disks in the
    // topology changes what they mean.
    IMHANDLE m_first = nullptr;
};

TEST_F(SimPhysicalDriveIdentity, EveryDiskIdentifiesAsTheTopologyDescribesIt) {
    const json topology = topologyJson("variety");
    for (const json& c : topology["controllers"]) {
        SCOPED_TRACE(c["serial"].get<std::string>());
        expectDisksOf(controllerWithSerial(c["serial"]), c, c.value("sas", true), false);
        for (const json& system : c.value("storage_systems", json::array())) {
            // The disks belong to the storage system and not to one of its controllers, so they
            // are read through the first controller only, with the request marked as reversed.
            const json& first = system["controllers"][0];
            SCOPED_TRACE(first["serial"].get<std::string>());
            expectDisksOf(controllerWithSerial(first["serial"]), system, first.value("sas", true), true);
        }
    }
}

TEST_F(SimPhysicalDriveIdentity, DriveStatesShowInTheirFlags) {
    // Each case compares one byte under a mask, so bits outside the mask may have any value. For
    // the 16-bit wExtraDeviceFlags that is its first byte.
    struct Case {
        const char* what;
        uint32_t index;
        size_t offset;
        uint8_t mask, expected;
    };
    // In bMoreDeviceFlags the mask 0x60 separates a data drive (0x20) from an active spare (0x40),
    // and 0x07 covers the predictive-failure bits. The unassigned drive is checked with 0x67, both
    // masks together, and must have none of them set.
    const Case cases[] = {
        {"a failed drive does not work", 1, AT(S, bDeviceFlags), 0x01, 0x00},
        {"a data drive", 0, AT(S, bMoreDeviceFlags), 0x60, 0x20},
        {"the active spare", 4, AT(S, bMoreDeviceFlags), 0x60, 0x40},
        {"predictive failure", 6, AT(S, bMoreDeviceFlags), 0x07, 0x07},
        {"an unassigned drive", 26, AT(S, bMoreDeviceFlags), 0x67, 0x00},
        {"an erasing drive keeps its erase state", 25, AT(S, wExtraDeviceFlags), 0x10, 0x10},
        {"a drive that is not erasing", 24, AT(S, wExtraDeviceFlags), 0x10, 0x00},
        {"a drive the controller cannot monitor", 26, AT(S, bGBXSupport), 0xFF, 0x01},
        {"NCQ capable and enabled", 18, AT(S, bEvenMoreDeviceFlags), 0xC0, 0xC0},
        {"a SAS drive without NCQ", 17, AT(S, bEvenMoreDeviceFlags), 0xC0, 0x00},
        {"a stamped drive", 0, AT(S, bTessalDriveStamped), 0xFF, 0x01},
    };
    for (const Case& c : cases) {
        BmicAnswer a = identify(m_first, c.index);
        EXPECT_EQ(a.data[c.offset] & c.mask, c.expected) << c.what;
    }
    // A parallel drive works at its transfer rates.
    BmicAnswer parallel = identify(controllerWithSerial("KDXC10002"), 128 + 2);
    // Here the whole byte is compared, unlike in the cases above, so a change to any flag of a
    // parallel drive shows. Its device number 130 less the offset of 128 is the SCSI ID 2 expected
    // below.
    EXPECT_EQ(parallel.data[AT(S, bDeviceFlags)], 0xCD);
    EXPECT_EQ(parallel.data[AT(S, bYetMoreDeviceFlags)] & 0x09, 0x09);
    EXPECT_EQ(parallel.data[AT(S, bSCSIBus)], 0);
    EXPECT_EQ(parallel.data[AT(S, bSCSIID)], 2);
    EXPECT_EQ(field<uint16_t>(parallel.data, AT(S, wPHYCount)), 0);
}

TEST_F(SimPhysicalDriveIdentity, PhysAndPathsLeadToTheExpanderOrTheController) {
    struct Phy {
        uint8_t type;
        uint16_t attached;
    };
    struct Case {
        const char* what;
        uint32_t index;
        std::vector<Phy> phys;
        // present and failed are bit maps with one bit per path, while active is a path number
        // counted from 0. Present 3 with failed 2 means two paths of which the second is down;
        // active 1 means the second path is in use. A single-path drive expects 0 in the present
        // map, not 1.
        uint8_t present, failed, active;
        std::vector<std::string> ports;
    };
    constexpr uint8_t kExpander = 5, kController = 7, kNothing = 0xFF;
    const Case cases[] = {
        {"a drive in the cage with the expander", 0, {{kExpander, 129}}, 0, 0, 0, {}},
        {"a drive on the controller's own backplane", 27, {{kExpander, 133}}, 0, 0, 0, {}},
        {"a single-path drive in an enclosure", 7, {{kController, 0xFFFF}}, 0, 0, 0, {}},
        {"a dual-path SAS drive on its second path",
         8,
         {{kController, 0xFFFF}, {kController, 0xFFFF}},
         3,
         0,
         1,
         {"1E", "2E"}},
        {"a SATA drive with a failed second path", 18, {{kController, 0xFFFF}}, 3, 2, 0, {"1E", "2E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmicAnswer a = identify(m_first, c.index);
        // Fatal, because the loop below takes the number of phys from the case and its entries
        // mean nothing if the record disagrees.
        ASSERT_EQ(field<uint16_t>(a.data, AT(S, wPHYCount)), c.phys.size());
        for (size_t p = 0; p < c.phys.size(); ++p) {
            // The per-phy arrays differ in stride: types and link rates take one byte per phy,
            // attached device numbers two. An expander is attached by its device number, the
            // controller as 0xFFFF.
            EXPECT_EQ(a.data[AT(S, bPHYConnectedDeviceType) + p], c.phys[p].type) << p;
            EXPECT_EQ(field<uint16_t>(a.data, AT(S, wPHYToAttachedDeviceIndex) + 2 * p), c.phys[p].attached) << p;
            EXPECT_EQ(a.data[AT(S, bNegotiatedLinkRate) + p], 9) << p;
        }
        // The entry just after the last phy must be zero, which catches a record that fills in
        // more phys than it counts.
        EXPECT_EQ(a.data[AT(S, bPHYConnectedDeviceType) + c.phys.size()], 0);
        EXPECT_EQ(a.data[AT(S, bRedundantPathPresentMap)], c.present);
        EXPECT_EQ(a.data[AT(S, bRedundantPathFailureMap)], c.failed);
        EXPECT_EQ(a.data[AT(S, bActivePathNumber)], c.active);
        for (size_t p = 0; p < c.ports.size(); ++p) {
            // Runs past the first field on purpose: the port names of the paths lie two bytes
            // apart and the boxes one byte apart, so p = 1 reads the second path's values.
            EXPECT_EQ(textAt(a.data, AT(S, sMultiPathPort1) + 2 * p, 2), c.ports[p]);
            EXPECT_EQ(a.data[AT(S, bMultiPathBox1) + p], 2);
        }
    }
    // A failed path leaves its phy with nothing attached.
    BmicAnswer sata = identify(m_first, 18);
    EXPECT_NE(sata.data[AT(S, bPHYConnectedDeviceType)], kNothing);
}

TEST_F(SimPhysicalDriveIdentity, ProcessorsIdentifyWithTheirBoxAndControllerLevelOnesWithNone) {
    struct Case {
        uint32_t number;
        uint8_t type, box, boxIndex;
        const char* serial;
    };
    // Type 6 is an enclosure processor and 5 an expander. An expander shares box and box index
    // with the processor of its enclosure, as 128 and 129 do. Box 3 is the backplane, so it has no
    // index and box 4 gets 2 instead of 3.
    const Case cases[] = {{128, 6, 1, 0, "KDXE10001"},      {129, 5, 1, 0, "KDX EXPANDER"},
                          {130, 6, 2, 1, "KDXE10002"},      {131, 6, 4, 2, "KDXE10004"},
                          {132, 6, 3, kNoBox, "KDXE10003"}, {133, 5, 3, kNoBox, "KDX EXPANDER"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        BmicAnswer a = identify(m_first, c.number);
        EXPECT_EQ(a.data[AT(S, bDeviceType)], c.type);
        EXPECT_EQ(a.data[AT(S, bDeviceFlags)] & 1, 1);
        EXPECT_EQ(a.data[AT(S, bPhysicalBox)], c.box);
        EXPECT_EQ(a.data[AT(S, bBoxIndex)], c.boxIndex);
        EXPECT_EQ(textAt(a.data, AT(S, sDriveSerialNumber), 40), c.serial);
    }
    // The model is the vendor padded to eight characters, followed by the product.
    EXPECT_EQ(textAt(identify(m_first, 128).data, AT(S, sDriveModel), 40), "QV      KDX SEP MODES");
    // The expander's phys lead to the seven disks of its box.
    BmicAnswer expander = identify(m_first, 129);
    // Phy p leads to disk p in bay p + 1: phy 0 to device 0 in bay 1, phy 6 to device 6 in bay 7.
    ASSERT_EQ(field<uint16_t>(expander.data, AT(S, wPHYCount)), 7);
    for (uint16_t p = 0; p < 7; ++p) {
        EXPECT_EQ(expander.data[AT(S, bPHYConnectedDeviceType) + p], 2);
        EXPECT_EQ(field<uint16_t>(expander.data, AT(S, wPHYToAttachedDeviceIndex) + 2 * p), p);
        EXPECT_EQ(expander.data[AT(S, bPHYToDriveBayNumber) + p], p + 1);
    }
    // A drive of the controller's own backplane has no box index either.
    EXPECT_EQ(identify(m_first, 27).data[AT(S, bBoxIndex)], kNoBox);
}

// Devices are identified one after another; an enclosure changed between two of them, here by
// another connection, shows in the next: the box a drive's index comes from, the processor and
// expander numbers, what a drive's phy leads to.
TEST_F(SimPhysicalDriveIdentity, EachDeviceIdentifiesWithTheEnclosuresTheStateHoldsWhenItIsAsked) {
    // The value 5 serves twice below: as what a phy is connected to and as the device type the
    // expander itself reports.
    constexpr uint8_t kToExpander = 5, kToController = 7;
    EXPECT_EQ(identify(m_first, 8).data[AT(S, bBoxIndex)], 1);
    EXPECT_EQ(identify(m_first, 130).data[AT(S, bPhysicalBox)], 2);
    EXPECT_EQ(identify(m_first, 0).data[AT(S, bPHYConnectedDeviceType)], kToExpander);
    EXPECT_EQ(identify(m_first, 129).data[AT(S, bDeviceType)], kToExpander);

    // Drive 8 stays in box 2, which no enclosure claims after this, so it loses its box index. The
    // enclosure keeps its place in the order, so its processor, now number 140, still has index 1
    // although its box is 9.
    query("UPDATE enclosures SET box = 9, sep_number = 140 WHERE serial = 'KDXE10002'");
    query("UPDATE enclosures SET expander_number = NULL WHERE serial = 'KDXE10001'");
    EXPECT_EQ(identify(m_first, 8).data[AT(S, bBoxIndex)], kNoBox);
    const BmicAnswer sep = identify(m_first, 140);
    EXPECT_EQ(sep.data[AT(S, bPhysicalBox)], 9);
    EXPECT_EQ(sep.data[AT(S, bBoxIndex)], 1);
    EXPECT_EQ(identify(m_first, 0).data[AT(S, bPHYConnectedDeviceType)], kToController);
    for (uint32_t gone : {130u, 129u}) {
        const BmicAnswer a = deviceBmic(m_first, kIdentifyPhysicalDrive, gone, sizeof(S));
        // Status 2 is a check condition and 0x24 the sense code for an invalid field: the command
        // is known, but the old device number names nothing.
        EXPECT_EQ(a.record.bScsiStatus, 2) << gone;
        EXPECT_EQ(a.asc(), 0x24) << gone;
    }
}

TEST_F(SimPhysicalDriveIdentity, ATapeIdentifiesAfterTheDisksAndNothingAnswersWhereNoDeviceIs) {
    // The disks take numbers 0 to 28, so the tape is 29 and 30 is the first number without a
    // device. Likewise the processors and expanders end at 133.
    BmicAnswer tape = identify(m_first, 29);
    EXPECT_EQ(textAt(tape.data, AT(S, sDriveModel), 40), "QV      TAPE LTO5");
    EXPECT_EQ(textAt(tape.data, AT(S, sDriveSerialNumber), 40), "TP10001");
    EXPECT_EQ(tape.data[AT(S, bPhysicalBox)], 1);
    EXPECT_EQ(tape.data[AT(S, bPhysicalBay)], 8);
    EXPECT_EQ(tape.data[AT(S, bBoxIndex)], 0);

    struct Case {
        const char* what;
        IMHANDLE controller;
        uint32_t index;
    };
    const Case refused[] = {{"past the last device", m_first, 30},
                            {"past the last processor", m_first, 134},
                            {"a parallel drive without its offset", controllerWithSerial("KDXC10002"), 2}};
    for (const Case& c : refused) {
        BmicAnswer a = deviceBmic(c.controller, kIdentifyPhysicalDrive, c.index, sizeof(S));
        EXPECT_EQ(a.record.bScsiStatus, 2) << c.what;
        EXPECT_EQ(a.asc(), 0x24) << c.what;
    }
}

// Every processor the physical LUN report lists identifies as that processor under the device
// number in the entry's bytes 6 and 7, and a pass-through to exactly that address reaches it.
TEST_F(SimPhysicalDriveIdentity, TheLunReportAndThePassThroughAgreeOnEveryProcessor) {
    // Bytes 6 to 9 hold the allocation length, high byte first: 0x00001000 is the 4096 bytes of
    // the buffer.
    const std::vector<uint8_t> report{0xC3, 0x02, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0};
    ScsiAnswer luns =
        scsi(m_first, InfoMgr::kControlScsi, report, InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(4096));
    ASSERT_EQ(luns.scsiStatus, 0);
    // The length is stored high byte first and leaves out the 8-byte header. The 36 devices
    // counted at the end make 36 * 24 = 864, stored as 0, 0, 3, 0x60, and the loop ends at 872.
    const uint32_t length =
        uint32_t{luns.data[0]} << 24 | uint32_t{luns.data[1]} << 16 | uint32_t{luns.data[2]} << 8 | luns.data[3];
    ASSERT_EQ(length % 24, 0u);
    std::map<uint8_t, int> kinds;
    for (size_t at = 8; at < 8 + length; at += 24) {
        const uint8_t* entry = &luns.data[at];
        const uint8_t type = entry[16];
        ++kinds[type];
        // The low six bits of byte 7 count from 1, so 1 with byte 6 = 129 is device 129, and 2
        // with byte 6 = 1 is 257.
        const uint32_t number = (uint32_t{entry[7] & 0x3Fu} - 1) * 256 + entry[6];
        SCOPED_TRACE(number);
        BmicAnswer a = identify(m_first, number);
        EXPECT_EQ(a.data[AT(S, bPhysicalBox)], entry[1]);
        const uint8_t identified = a.data[AT(S, bDeviceType)];
        // Only processors and expanders use the same type code in both answers. A disk is 0 in the
        // report but 2 or 1 in its identify record, so disks and tapes are compared by bay
        // instead.
        if (type == 6 || type == 5) {
            EXPECT_EQ(identified, type);
        } else {
            EXPECT_EQ(a.data[AT(S, bPhysicalBay)], entry[2]);
        }
        ScsiAnswer inquiry = scsi(m_first, InfoMgr::kControlPassThrough, {0x12, 0, 0, 0, 36, 0},
                                  InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(36), entry);
        // Of the listed devices only the enclosure processors answer a pass-through; disks, tapes
        // and expanders must refuse it.
        EXPECT_EQ(inquiry.scsiStatus, type == 6 ? 0 : 2);
        if (type == 6) {
            EXPECT_EQ(inquiry.data[0], 0x0D);
            // Another box byte names another device.
            uint8_t elsewhere[8];
            std::memcpy(elsewhere, entry, 8);
            // One flipped bit turns box 1 into 0x41 and leaves the device number alone, so a
            // lookup by number only would wrongly succeed here.
            elsewhere[1] ^= 0x40;
            EXPECT_EQ(scsi(m_first, InfoMgr::kControlPassThrough, {0x12, 0, 0, 0, 36, 0}, InfoMgr::kDirectionFromDevice,
                           std::vector<uint8_t>(36), elsewhere)
                          .scsiStatus,
                      2);
        }
    }
    // Without these counts a report that left devices out would pass, since the loop checks only
    // what is listed.
    EXPECT_EQ(kinds, (std::map<uint8_t, int>{{0, 29}, {1, 1}, {5, 2}, {6, 4}}));
}

// A device has one world-wide name: the identify record and the device's own identification
// page (to its handle, or by pass-through to an enclosure processor) carry the same eight bytes.
TEST_F(SimPhysicalDriveIdentity, EveryDeviceCarriesOneWorldWideNameInItsIdentifyAndItsInquiry) {
    const std::vector<uint8_t> page83{0x12, 0x01, 0x83, 0, 255, 0};
    // The page has a 4-byte header, so its first descriptor starts at byte 4: the low half of byte
    // 5 is the name's type, byte 7 its length, and the name itself fills bytes 8 to 15.
    const auto nameIn = [](const ScsiAnswer& page) {
        EXPECT_EQ(page.scsiStatus, 0);
        EXPECT_EQ(page.data[5] & 0x0F, 3) << "an NAA name first";
        EXPECT_EQ(page.data[7], 8);
        return std::vector<uint8_t>(page.data.begin() + 8, page.data.begin() + 16);
    };
    const auto wwidOf = [&](uint32_t index) {
        const BmicAnswer a = identify(m_first, index);
        return std::vector<uint8_t>(a.data.begin() + AT(S, bWWID), a.data.begin() + AT(S, bWWID) + 8);
    };
    std::vector<std::vector<uint8_t>> names;
    for (uint32_t kind : {InfoMgr::kEnumPhysicalDrives, InfoMgr::kEnumTapeDrives}) {
        for (IMHANDLE device : children(m_first, kind)) {
            _INFOMGR_DEVICE_INDEX index{};
            ASSERT_EQ(read(device, InfoMgr::kInfoDeviceIndex, index), 0u);
            SCOPED_TRACE(index.dwDeviceIndex);
            // Each device adds its name once, taken from the identify record, and the inquiry is
            // compared with that last entry. Adding the inquiry's name too would make the
            // duplicate check at the end fail.
            names.push_back(wwidOf(index.dwDeviceIndex));
            EXPECT_EQ(nameIn(scsi(device, InfoMgr::kControlScsi, page83, InfoMgr::kDirectionFromDevice,
                                  std::vector<uint8_t>(255))),
                      names.back());
        }
    }
    ScsiAnswer luns = scsi(m_first, InfoMgr::kControlScsi, {0xC3, 0x02, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0},
                           InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(4096));
    ASSERT_EQ(luns.scsiStatus, 0);
    const uint32_t length = uint32_t{luns.data[2]} << 8 | luns.data[3];
    size_t processors = 0;
    for (size_t at = 8; at < 8 + length; at += 24) {
        const uint8_t* entry = &luns.data[at];
        // Expanders refuse a pass-through, and disks and tapes were already asked through their
        // handles.
        if (entry[16] != 6) continue;
        ++processors;
        const uint32_t number = (uint32_t{entry[7] & 0x3Fu} - 1) * 256 + entry[6];
        SCOPED_TRACE(number);
        names.push_back(wwidOf(number));
        EXPECT_EQ(nameIn(scsi(m_first, InfoMgr::kControlPassThrough, page83, InfoMgr::kDirectionFromDevice,
                              std::vector<uint8_t>(255), entry)),
                  names.back());
    }
    EXPECT_EQ(processors, 4u);
    // adjacent_find compares neighbours only, so equal names have to be sorted next to each other
    // first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "one name per device";
}

}  // namespace
