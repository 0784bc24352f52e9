// Identifying a physical drive against the simulated library: the index
// form the controller's generation asks for, the record that comes back,
// and the failure a wrong index brings.
#include "tests/support/simulated_state_fixture.h"

#include <cstring>

#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "io/localarraycontrolleriterator.h"
#include "schema/arraycontroller.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"

namespace {

namespace OR = Interface::KELMMod::OperationReturn;

// Drive number 5 is the last of six here, at location 1:0:5 with serial P5, so a test that asks
// for it can tell the right record from its neighbours by the serial alone.
const char* const kParallelTopology = R"({
  "name": "parallel",
  "controllers": [{
    "slot": 1, "model_code": "0x4A2B1A7C", "serial": "PARCTRL", "sas": false,
    "physical_drives": [
      {"location": "1:0:0", "blocks": 1000000, "serial": "P0"}, {"location": "1:0:1", "blocks": 1000000, "serial": "P1"},
      {"location": "1:0:2", "blocks": 1000000, "serial": "P2"}, {"location": "1:0:3", "blocks": 1000000, "serial": "P3"},
      {"location": "1:0:4", "blocks": 1000000, "serial": "P4"}, {"location": "1:0:5", "blocks": 1000000, "serial": "P5"}]
  }]
})";

// Each test loads a topology, calls openController and then sends its identify requests through
// identifyCall, which reads the index that went out back from the request log. The topology must
// come first, because the controller is built from what the simulated library lists.
class SimPhysicalDriveIdentify : public SimulatedStateFixture {
protected:
    // The first local controller under a root; its support flags from its
    // identify data when `identified`.
    void openController(bool identified) {
        LocalArrayControllerIterator controllers;
        ASSERT_GT(controllers.count(), 0u);
        controller = Schema::DevicePtr(new Schema::ArrayController(*controllers.begin(), false, 32, 128, "SIM-AC"));
        root.getDevicePtr()->receive(controller);
        if (identified) {
            // The support flags come from the controller's own answer. A test that skips this step
            // gets the parallel index form even on a SAS controller.
            SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
            ASSERT_TRUE(identify(bmic()));
            bmic().InitializeSupport(identify.result());
        }
    }

    // Needs openController to have run, since it dereferences the pointer set there.
    Schema::ArrayController& bmic() { return static_cast<Schema::ArrayController&>(*controller); }

    // The identify request the call sent.
    LoggedRequest identifyCall(Schema::DevicePtr anchor, unsigned short number, Core::OperationReturn& result,
                               Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status) {
        // The size of the log stands for the last sequence number, so the query below leaves out
        // the requests that openController sent.
        const size_t mark = requestLog().size();
        result = Schema::PhysicalDrive::identifyPhysicalDrive(anchor, bmic(), number, status);
        const std::vector<LoggedRequest> sent = requestLog("seq > " + std::to_string(mark));
        EXPECT_EQ(1u, sent.size());
        // EXPECT lets the function run on after a failure, so an empty log gives -1 here and a
        // default request below instead of an index past the end.
        EXPECT_EQ(0x15, sent.empty() ? -1 : sent[0].opcode);
        return sent.empty() ? LoggedRequest() : sent[0];
    }

    static std::string serialOf(const Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status) {
        const char* serial = status->sDriveSerialNumber;
        // strnlen stops at the size of the field, so a serial that fills it without a terminating
        // null is not read past its end.
        return std::string(serial, strnlen(serial, sizeof(status->sDriveSerialNumber)));
    }

    Schema::ModRoot root;
    Schema::DevicePtr controller;
};

TEST_F(SimPhysicalDriveIdentify, SasControllerTakesTheDriveNumber) {
    useTopologyFile(shippedTopology("default.json"));
    openController(true);
    ASSERT_TRUE(bmic().sasFeatureSupport());
    Core::OperationReturn result;
    Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
    const LoggedRequest sent = identifyCall(controller, 5, result, status);
    // The index sits in the top byte of the detail: 5 shifted left by 24 bits is 0x05000000.
    EXPECT_EQ(0x05000000u, sent.detail);
    EXPECT_EQ(0u, sent.unit);
    EXPECT_TRUE(result);
    EXPECT_EQ("KXS00006", serialOf(status));
}

TEST_F(SimPhysicalDriveIdentify, AnchorAboveTheControllerDecidesByItsFirstController) {
    useTopologyFile(shippedTopology("default.json"));
    openController(true);
    Core::OperationReturn result;
    Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
    EXPECT_EQ(0x05000000u, identifyCall(root.getDevicePtr(), 5, result, status).detail);
    // Without an anchor there is no controller to ask, and the number goes out in the parallel
    // form, 128 + 5 = 133 or 0x85, although the controller that sends the request supports SAS.
    EXPECT_EQ(0x85000000u, identifyCall(Schema::DevicePtr(), 5, result, status).detail);
}

TEST_F(SimPhysicalDriveIdentify, ParallelControllerTakesTheNumberPastItsBuses) {
    useTopologyText(kParallelTopology);
    openController(true);
    ASSERT_FALSE(bmic().sasFeatureSupport());
    Core::OperationReturn result;
    Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
    EXPECT_EQ(0x85000000u, identifyCall(controller, 5, result, status).detail);  // index 133
    EXPECT_TRUE(result);
    EXPECT_EQ("P5", serialOf(status));
}

TEST_F(SimPhysicalDriveIdentify, WrongIndexFormFailsWithTheControllersStatus) {
    useTopologyFile(shippedTopology("default.json"));
    openController(false);  // support flags not read: taken for a parallel controller
    Core::OperationReturn result;
    Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
    EXPECT_EQ(0x85000000u, identifyCall(controller, 5, result, status).detail);
    EXPECT_FALSE(result);
    // SCSI status 2 is a check condition and sense key 5 an illegal request: the index was
    // refused, the command was not lost on the way.
    EXPECT_EQ(Common::string("2"), result.getValueFor(OR::ATTR_NAME_SCSI_STATUS));
    EXPECT_EQ(Common::string("5"), result.getValueFor(OR::ATTR_NAME_SCSI_SENSE_KEY));
    // The record is the command's buffer as it came back: nothing arrived.
    ASSERT_EQ(sizeof(_PHYSICAL_DRIVE_STATUS), status.size());
    EXPECT_EQ("", serialOf(status));
}

}  // namespace
