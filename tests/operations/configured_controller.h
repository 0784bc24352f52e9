// A controller of the simulated library discovered the way start-up finds it, with every
// operation the modules bind, and the means to look at the tree and the requests it sent.
#pragma once

#include <string>
#include <vector>

#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "io/cache_control_entries.h"
#include "modules/qrmcommon.h"
#include "schema/array.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "storage/defaultreenumeratepredicate.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

class ConfiguredController : public SimulatedStateFixture {
protected:
    using DevicePtr = HandBuiltTree::DevicePtr;

    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }
    void TearDown() override {
        if (m_commandCache) {
            _INFOMGR_CACHE_POLICY off{InfoMgr::kCacheOff, InfoMgr::kCacheOff, InfoMgr::kCacheOff, InfoMgr::kCacheOff};
            EXPECT_EQ(InfoMgrCachePolicy(&off), 0u);
        }
        SimulatedStateFixture::TearDown();
    }

    // Repeated reads are answered from the command cache, as the program answers them from its
    // start; the cache goes off again after the test.
    void useCommandCache() {
        root->Refresh();
        ASSERT_TRUE(root->hasOperation("OPERATION_WRITE_CACHE_SETTINGS"));
        QRMCommon::EnableCacheMod(root);
        m_commandCache = true;
    }

    // Discovers the controllers and re-enumerates the one with the serial number in full, as
    // start-up does; empty when there is no such controller.
    DevicePtr discover(const std::string& serial) {
        Interface::StorageMod::DefaultReenumeratePredicate shallow(root);
        root->Reenumerate(shallow);
        controller = HandBuiltTree::childKeyedAs(root, "AC:" + serial);
        if (controller.get() != nullptr) rescan();
        return controller;
    }

    // What the program does after a configuration change: everything below the controller
    // read again.
    void rescan() {
        const Core::ReenumeratePredicate everything;
        controller->Reenumerate(everything);
    }

    // The device below the controller with the identity key, or an empty pointer.
    DevicePtr keyed(const std::string& key) const { return keyedBelow(controller, key); }

    // The identity keys of the devices of one type below the controller, in tree order.
    std::vector<std::string> keysOfType(const char* type) const {
        std::vector<std::string> keys;
        collect(controller, type, keys);
        return keys;
    }

    // The physical drive of the controller's number, wherever it hangs below the controller.
    DevicePtr driveNumbered(unsigned short number) const {
        Core::DeviceFinder finder(controller);
        finder.AddAttribute(
            Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, "ATTR_VALUE_TYPE_PHYSICAL_DRIVE"));
        Core::DeviceList drives;
        finder.find(drives, Core::DeviceFinder::DOWN);
        for (Core::DeviceIterator it = drives.begin(); it != drives.end(); ++it) {
            const Schema::PhysicalDrive* drive = dynamic_cast<const Schema::PhysicalDrive*>((*it).get());
            if (drive != nullptr && drive->physicalDriveNumber() == number) return *it;
        }
        return DevicePtr();
    }

    // The array whose data drives include the drive, wherever discovery numbered it.
    DevicePtr arrayHolding(unsigned short number) const {
        for (const std::string& key : keysOfType("ATTR_VALUE_TYPE_ARRAY")) {
            const DevicePtr array = keyed(key);
            const Schema::Array* kind = dynamic_cast<const Schema::Array*>(array.get());
            if (kind != nullptr && kind->dataDriveList().test(number)) return array;
        }
        return DevicePtr();
    }

    // Offered, or the reason the device records for leaving the operation out.
    static std::string offer(const DevicePtr& device, const char* operation) {
        if (device->hasOperation(operation)) return "offered";
        if (!device->hasUnavailableOperationReason(operation)) return "(no reason)";
        return HandBuiltTree::text(device->getUnavailableOperationReason(operation)->getValueFor(
            Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
    }

    // Performs the operation the device offers, with the given set arguments.
    static Core::OperationReturn perform(const DevicePtr& device, const char* operation,
                                         const std::vector<std::pair<std::string, std::string>>& arguments = {}) {
        Common::shared_ptr<Core::DeviceOperation> op = device->getOperation(operation);
        if (op.get() == nullptr) return Core::OperationReturn("ATTR_VALUE_STATUS_NOT_OFFERED");
        op->ClearArgumentList();
        for (const auto& argument : arguments)
            op->SetArgument(Core::DeviceOperation::Argument(
                Core::DeviceOperation::ACTION_SET,
                Core::Attribute(argument.first.c_str(), Core::AttributeValue(argument.second.c_str()))));
        return device->perform(op);
    }

    static std::string statusOf(const Core::OperationReturn& result) {
        return HandBuiltTree::text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_STATUS));
    }

    // The units of the logical-drive configuration writes, in the order they were sent.
    std::vector<unsigned int> configurationWrites() {
        std::vector<unsigned int> units;
        for (const LoggedRequest& request : requestLog("call = 'bmic' AND opcode = 81")) units.push_back(request.unit);
        return units;
    }

    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    DevicePtr controller;

private:
    bool m_commandCache = false;

    static DevicePtr keyedBelow(const DevicePtr& device, const std::string& key) {
        for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) {
            if (HandBuiltTree::text((*it)->toString()) == key) return *it;
            DevicePtr found = keyedBelow(*it, key);
            if (found.get() != nullptr) return found;
        }
        return DevicePtr();
    }
    static void collect(const DevicePtr& device, const char* type, std::vector<std::string>& keys) {
        for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) {
            if (HandBuiltTree::text((*it)->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE)) == type)
                keys.push_back(HandBuiltTree::text((*it)->toString()));
            collect(*it, type, keys);
        }
    }
};
