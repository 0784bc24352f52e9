// What one re-enumeration reads once for every drive cage of a controller (the drive listing with
// each drive's device index, the enclosure processors with their identify replies) is kept for the
// later cages only when every read behind it succeeded. A read that fails while an earlier cage is
// read is asked again by the next one, so the drives and processors of the later cages are whole.
#include <set>
#include <string>
#include <vector>

#include "io/concretescsidevice.h"
#include "tests/operations/configured_controller.h"

namespace sim_kept_discovery_readings_test {

// The controller in slot 4 of the config topology has two cages: drives 0 to 11 in box 1 (port
// 1I), drives 12 to 15 in box 2 (port 2I), and an enclosure processor in each, 128 and 129.
const unsigned short kDrives = 16;

class SimKeptDiscoveryReadings : public ConfiguredController {
protected:
    // The controller's state, read through the command cache as the program reads it.
    void SetUp() override {
        ConfiguredController::SetUp();
        useTopologyFile(shippedTopology("config.json"));
        useCommandCache();
    }
    void discoverController() { ASSERT_NE(discover("KDXC30001").get(), nullptr); }
    // The library handle of each drive, empty for a drive not found.
    std::vector<IMHANDLE> driveHandles() const {
        std::vector<IMHANDLE> handles;
        for (unsigned short number = 0; number < kDrives; ++number) {
            const DevicePtr drive = driveNumbered(number);
            const auto* scsi = dynamic_cast<const ConcreteSCSIDevice*>(drive.get());
            handles.push_back(scsi != nullptr ? scsi->handle() : nullptr);
        }
        return handles;
    }
    // The enclosure processors as "number below enclosure key".
    std::set<std::string> processors() const {
        std::set<std::string> found;
        for (const std::string& key : keysOfType("ATTR_VALUE_TYPE_SEP")) {
            const DevicePtr sep = keyed(key);
            found.insert(HandBuiltTree::text(sep->getValueFor("ATTR_NAME_DEVICE_NUMBER")) + " below " +
                         HandBuiltTree::text(sep->pParent()->toString()));
        }
        return found;
    }
};

// The drive listing is read for the controller and then for its first cage. When, in both of those
// reads, drive 13's (box 2) index read fails or answers short of its four bytes, or the listing
// fails at its index, the reading is not given to box 2's cage, which reads the listing again: every
// drive gets a handle of its own.
class SimKeptDriveListing : public SimKeptDiscoveryReadings, public ::testing::WithParamInterface<const char*> {};

TEST_P(SimKeptDriveListing, AReadingWithAFailureIsNotGivenToTheNextCage) {
    ASSERT_EQ(simulatorTool(GetParam()), 0);
    discoverController();
    const std::vector<IMHANDLE> handles = driveHandles();
    for (IMHANDLE handle : handles) EXPECT_NE(handle, nullptr);
    EXPECT_EQ(std::set<IMHANDLE>(handles.begin(), handles.end()).size(), kDrives) << "one handle per drive";
}

INSTANTIATE_TEST_SUITE_P(IndexOrListing, SimKeptDriveListing,
                         ::testing::Values("fault info 11 2 drive=13 status=0x80000001",
                                           "fault info 11 2 drive=13 reply=short length=0",
                                           "fault enum 0x8005 2 controller=KDXC30001 index=13 status=0x80000001"));

// In a re-enumeration after the cache was emptied, processor 129's identify fails for the
// controller and for the first box: the second box reads the processors again and identifies it,
// and each box holds its own processor.
TEST_F(SimKeptDiscoveryReadings, AnEnclosureProcessorWhoseIdentifyFailedIsReadAgainForTheNextBox) {
    discoverController();
    QRMCommon::ClearCacheModCache(controller);
    ASSERT_EQ(simulatorTool("fault bmic 0x15 2 drive=129 status=0x80000001"), 0);
    rescan();
    ASSERT_EQ(requestLog("call = 'bmic' AND opcode = 21 AND result <> 0").size(), 2u) << "the failed identifies";
    const std::vector<std::string> boxes = keysOfType("ATTR_VALUE_TYPE_STORAGE_ENCLOSURE");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(processors(), (std::set<std::string>{"128 below " + boxes[0], "129 below " + boxes[1]}));
}

}  // namespace sim_kept_discovery_readings_test
