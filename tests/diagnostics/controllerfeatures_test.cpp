// What the diagnostic reads ask of the controller behind a device: SAS features of the first
// controller, the host-mode and second-generation SSP models, and the drive-number rule.
#include "tests/diagnostics/diagnostic_fixture.h"

#include "diagnostics/controllerfeatures.h"
#include "schema/storagemodnames.h"

namespace {

namespace SM = Interface::StorageMod;
namespace AC = SM::ArrayController;

class ControllerFeaturesTest : public DiagnosticTest {
protected:
    // A null model leaves the attribute off the device, which is not the same as an empty name.
    // The system joins the tree before it is returned, so controllers can be added to it
    // afterwards.
    Schema::DevicePtr system(const char* model) {
        Schema::DevicePtr made(new ScriptedStorageSystem(script, "KDXS-" + std::to_string(++count)));
        if (model) made->Receive(Core::Attribute(SM::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, model));
        rootPtr->receive(made);
        return made;
    }
    // The order of the calls matters: the first controller added under a parent is the one the
    // tests expect to be asked. A null model or firmware leaves that attribute off.
    Schema::DevicePtr controllerIn(Schema::DevicePtr parent, const char* model, const char* firmware,
                                   bool sas = false) {
        Schema::DevicePtr made(new ScriptedController(script, "KDXC-" + std::to_string(++count), sas));
        if (model) made->Receive(Core::Attribute(AC::ATTR_NAME_CONTROLLER_NAME, model));
        if (firmware) made->Receive(Core::Attribute(AC::ATTR_NAME_FIRMWARE_VERSION, firmware));
        parent->receive(made);
        return made;
    }
    // Shared by both helpers and raised before use, so no two devices of a test get the same name.
    int count = 0;
};

struct HostModeCase {
    const char* storageSystem;
    const char* controller;
    const char* firmware;
    bool offered;
};

TEST_F(ControllerFeaturesTest, HostModesGoByStorageSystemModelOrByControllerModelAndFirmware) {
    namespace SS = SM::StorageSystem;
    // On WESKIL the PARVISH_EL controller needs firmware 2.15 or later: 2.15 and 2.20 pass, while
    // 2.14, 2.1 and the non-numeric "KDX" do not. HOLVANE_SAS passes there with 1.00, but not when
    // the storage system has no name. On DESSOR the WESKIL controller passes with 1.00, yet fails
    // when it carries no firmware version.
    const HostModeCase cases[] = {
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL, AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "2.15", true},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL, AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "2.20", true},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL, AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "2.14", false},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL, AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "2.1", false},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL, AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, "KDX", false},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL, AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS, "1.00", true},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR, AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL, "1.00", true},
        {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR, AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL, nullptr, false},
        {nullptr, AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS, "1.00", false},
    };
    for (const HostModeCase& c : cases) {
        // The systems of earlier cases stay under the root, so the answer has to come from the
        // scope passed in and not from the whole tree.
        const Schema::DevicePtr scope = system(c.storageSystem);
        controllerIn(scope, c.controller, c.firmware);
        EXPECT_EQ(c.offered, ControllerFeatures::offersHostModes(scope))
            << (c.storageSystem ? c.storageSystem : "-") << " " << c.controller << " "
            << (c.firmware ? c.firmware : "-");
    }
    // A host controller is its own scope, without a storage-system name.
    const Schema::DevicePtr host = controllerIn(rootPtr, AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS, "9.00");
    EXPECT_FALSE(ControllerFeatures::offersHostModes(host));
    // A storage system without a controller under it is refused as well.
    EXPECT_FALSE(ControllerFeatures::offersHostModes(system(SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR)));
}

TEST_F(ControllerFeaturesTest, SecondGenerationSspGoesByTheFirstControllersModelWhenItNamesOne) {
    // A controller that carries no model name counts as offering the feature; only a name outside
    // the list rules it out.
    const Schema::DevicePtr unnamed = system(nullptr);
    controllerIn(unnamed, nullptr, nullptr);
    EXPECT_TRUE(ControllerFeatures::offersSecondGenerationSsp(unnamed));
    const Schema::DevicePtr listed = system(nullptr);
    controllerIn(listed, AC::ATTR_VALUE_CONTROLLER_NAME_FARLEN, nullptr);
    EXPECT_TRUE(ControllerFeatures::offersSecondGenerationSsp(listed));
    const Schema::DevicePtr other = system(nullptr);
    controllerIn(other, AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL, nullptr);
    // This second controller would qualify by its model, so a search that went past the first one
    // would wrongly answer true.
    controllerIn(other, AC::ATTR_VALUE_CONTROLLER_NAME_FARLEN, nullptr);
    EXPECT_FALSE(ControllerFeatures::offersSecondGenerationSsp(other)) << "only the first controller counts";
    EXPECT_FALSE(ControllerFeatures::offersSecondGenerationSsp(system(nullptr))) << "no controller";
    EXPECT_FALSE(ControllerFeatures::offersSecondGenerationSsp(Schema::DevicePtr()));
}

TEST_F(ControllerFeaturesTest, SasFeaturesAreTheFirstControllersAndDecideTheDriveNumber) {
    const Schema::DevicePtr scope = system(nullptr);
    const Schema::DevicePtr first = controllerIn(scope, nullptr, nullptr, false);
    // The second controller has SAS features and the first has none, so the result shows which of
    // them is asked.
    controllerIn(scope, nullptr, nullptr, true);
    EXPECT_FALSE(ControllerFeatures::hasSasFeatures(scope));
    Schema::DevicePtr drive(new Schema::PhysicalDrive(nullptr, 65500, Schema::PhysicalDrive::DATA));
    first->receive(drive);
    // Without SAS features 128 is added and the sum wraps at 16 bits: 65500 + 128 = 65628, and
    // 65628 - 65536 = 92.
    EXPECT_EQ(92, ControllerFeatures::controllerDriveNumber(*drive, 65500)) << "plus 128 in 16 bits";
    EXPECT_FALSE(ControllerFeatures::hasSasFeatures(drive)) << "searched from the drive down: no controller";

    const Schema::DevicePtr sasScope = system(nullptr);
    const Schema::DevicePtr sas = controllerIn(sasScope, nullptr, nullptr, true);
    Schema::DevicePtr sasDrive(new Schema::PhysicalDrive(nullptr, 7, Schema::PhysicalDrive::DATA));
    sas->receive(sasDrive);
    // Under a SAS controller the number stays as it is. Since hasSasFeatures finds no controller
    // when it starts at a drive, the number rule has to look above the drive for its controller.
    EXPECT_EQ(7, ControllerFeatures::controllerDriveNumber(*sasDrive, 7));
    // Without a controller to ask, the drive is treated like one on a controller without SAS
    // features: 7 + 128 = 135.
    Schema::PhysicalDrive loose(nullptr, 7, Schema::PhysicalDrive::DATA);
    EXPECT_EQ(135, ControllerFeatures::controllerDriveNumber(loose, 7)) << "a drive in no tree";
}

}  // namespace
