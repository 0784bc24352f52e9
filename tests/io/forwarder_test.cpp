// Requests from devices below a controller climb the tree to the nearest
// ancestor that takes them.
#include "tests/io/adapter_kinds.h"
#include "tests/io/scripted_library.h"

#include <gtest/gtest.h>

namespace forwarder_test {

using namespace AdapterKinds;

// Only the address matters: it gives the tests a distinct, non-null handle to find again in the
// recorded calls.
char controllerObject;
IMHANDLE const kController = &controllerObject;

// Builds root, controller AC:1, array A:1, enclosure E:1 and drive PD:1, each received by the one
// before. The array has a BMIC forwarder but no SCSI one and the enclosure has neither, so a
// request from the drive must get past both kinds of gap before the controller sends it.
class Forwarders : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted library is one shared instance, so controls recorded by an earlier test
        // would upset the size checks below.
        ScriptedLibrary::instance().reset();
        // The values true, 64 and 256 are what the drive later reports as isRemote,
        // maxLogicalUnits and maxPhysicalUnits.
        controller = DevicePtr(
            new Controller("AC:1", ConcreteSCSIDevice(kController), ConcreteBMICDevice(kController, true, 64, 256)));
        root->receive(controller);
        DevicePtr array(new Array("A:1", BMICForwardDevice()));
        controller->receive(array);
        DevicePtr enclosure(new Enclosure("E:1"));
        array->receive(enclosure);
        drive = DevicePtr(new Drive("PD:1", SCSIForwardDevice(), BMICForwardDevice()));
        enclosure->receive(drive);
    }

    DevicePtr root{new Root()};
    DevicePtr controller{nullptr};
    DevicePtr drive{nullptr};
};

TEST_F(Forwarders, BmicRequestClimbsPastDevicesWithoutAdaptersToTheController) {
    BMICDevice* bmic = dynamic_cast<BMICDevice*>(drive.get());
    ASSERT_NE(bmic, nullptr);
    EXPECT_TRUE(bmic->isRemote());
    EXPECT_EQ(bmic->maxLogicalUnits(), 64);
    EXPECT_EQ(bmic->maxPhysicalUnits(), 256);
    // Written through the drive and read at the controller, then the other way round: both ends
    // must use the controller's one cache.
    bmic->WriteSizeToCacheFor(0x11, 700);
    EXPECT_EQ(dynamic_cast<BMICDevice*>(controller.get())->readSizeFromCacheFor(0x11), 700u);
    EXPECT_EQ(bmic->readSizeFromCacheFor(0x11), 700u);

    BMICDevice::BMICRequest request;
    request.command = 0x12;
    request.unit = 3;
    EXPECT_TRUE(bmic->sendBMICCommand(request));
    // Exactly one control: the array's own forwarder on the way up must not send a second.
    ASSERT_EQ(ScriptedLibrary::instance().controls.size(), 1u);
    EXPECT_EQ(ScriptedLibrary::instance().controls[0].handle, kController);
    EXPECT_EQ(ScriptedLibrary::instance().controls[0].code, InfoMgr::kControlBmic);
}

TEST_F(Forwarders, ScsiRequestReachesTheControllersScsiSide) {
    SCSIDevice* scsi = dynamic_cast<SCSIDevice*>(drive.get());
    ASSERT_NE(scsi, nullptr);
    uint8_t cdb[6] = {0x00};
    SCSIDevice::SCSIRequest request;
    request.cdb = cdb;
    request.cdbLength = 6;
    request.transferType = 4;
    EXPECT_TRUE(scsi->sendSCSICommand(request));
    ASSERT_EQ(ScriptedLibrary::instance().controls.size(), 1u);
    EXPECT_EQ(ScriptedLibrary::instance().controls[0].handle, kController);
    EXPECT_EQ(ScriptedLibrary::instance().controls[0].code, InfoMgr::kControlScsi);
    EXPECT_EQ(scsi->bufferSizeLimit(), 0u);
}

TEST_F(Forwarders, WithoutAnAdapterAboveTheDefaultsComeBackAndNothingIsSent) {
    // Two ways to have no adapter above: the orphan has no parent, while underLoose has an array
    // whose forwarder finds nothing further up.
    DevicePtr orphan(new Drive("PD:9", SCSIForwardDevice(), BMICForwardDevice()));
    DevicePtr loose(new Array("A:9", BMICForwardDevice()));
    root->receive(loose);
    DevicePtr underLoose(new Drive("PD:8", SCSIForwardDevice(), BMICForwardDevice()));
    loose->receive(underLoose);
    for (const DevicePtr& device : {orphan, underLoose}) {
        BMICDevice* bmic = dynamic_cast<BMICDevice*>(device.get());
        SCSIDevice* scsi = dynamic_cast<SCSIDevice*>(device.get());
        BMICDevice::BMICRequest request;
        request.lowLevelStatus = 5;
        EXPECT_FALSE(bmic->sendBMICCommand(request));
        EXPECT_EQ(request.lowLevelStatus, 5) << "no status goes into the request";
        EXPECT_FALSE(bmic->isRemote());
        EXPECT_EQ(bmic->maxLogicalUnits(), 0);
        EXPECT_EQ(bmic->maxPhysicalUnits(), 0);
        // The write is dropped, so the read gives 0 and not 9.
        bmic->WriteSizeToCacheFor(0x11, 9);
        EXPECT_EQ(bmic->readSizeFromCacheFor(0x11), 0u);
        SCSIDevice::SCSIRequest scsiRequest;
        EXPECT_FALSE(scsi->sendSCSICommand(scsiRequest));
        EXPECT_FALSE(scsi->rescanScsiBus());
    }
    EXPECT_TRUE(ScriptedLibrary::instance().controls.empty());
}

TEST_F(Forwarders, AForwarderThatIsNotPartOfADeviceAnswersTheDefaults) {
    // With no device around it, the forwarder has no place in the tree to climb from and must
    // still answer.
    BMICForwardDevice bare;
    BMICDevice::BMICRequest request;
    EXPECT_FALSE(bare.sendBMICCommand(request));
    EXPECT_EQ(bare.maxLogicalUnits(), 0);
    EXPECT_TRUE(ScriptedLibrary::instance().controls.empty());
}

}  // namespace forwarder_test
