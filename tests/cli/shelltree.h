// A small device tree built by hand for the shell's tests: one host controller with two arrays,
// their logical drives, data, spare and unassigned drives and a tape drive, and controllers that
// target resolution must leave out or refuse.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/targets/targetfilter.h"

#include "common/ctlsharedptr.h"
#include "core/deviceassociation.h"
#include "modules/internal/fresh_reads.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/tapedrive.h"
#include "tests/support/hand_built_tree.h"
#include "text/keys.h"

namespace kdxtest {

using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;

inline void associate(const DevicePtr& from, const char* name, std::initializer_list<DevicePtr> to) {
    Common::shared_ptr<Core::DeviceAssociation> association(new Core::DeviceAssociation(name));
    for (const DevicePtr& device : to) association->receive(device);
    from->receive(association);
}

struct ShellTree {
    DevicePtr root{new Schema::ModRoot()};
    // The devices re-read, in order; a re-read also runs the hook and offers the writes whose
    // filters pass, as a re-enumeration does.
    std::vector<DevicePtr> refreshed;
    std::function<void(const DevicePtr&)> onReread;
    DevicePtr controller, arrayA, arrayB, ldA, ldB, dataA, dataB, spare, unassigned, tape;

    DevicePtr addController(const char* key, const char* slot, const char* serial) {
        const DevicePtr added = HandBuiltTree::adopt(root, HandBuiltTree::controller(key));
        set(added, ATTR_NAME_SLOT, slot);
        set(added, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, serial);
        set(added, ATTR_NAME_LOCATION, ATTR_VALUE_LOCATION_LOCAL);
        set(added, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_WESKIL);
        return added;
    }

    DevicePtr addDrive(unsigned short number, const char* bay, const char* driveType) {
        const DevicePtr drive = HandBuiltTree::adopt(controller, HandBuiltTree::physicalDrive(number));
        set(drive, ATTR_NAME_PORT, "1I");
        set(drive, ATTR_NAME_BOX, "1");
        set(drive, ATTR_NAME_BAY, bay);
        set(drive, ATTR_NAME_DRIVE_TYPE, driveType);
        return drive;
    }

    // The tree as the shell's device model; a re-read only records the device, and a reading
    // afresh counts for the rest of the command line, as the modules count it.
    TargetFilter::DeviceModel model() {
        TargetFilter::DeviceModel result;
        result.root = [this](bool) { return root; };
        result.reread = [this](const DevicePtr& device, const Core::Device::ReenumeratePredicate& predicate) {
            refreshed.push_back(device);
            Core::OperationReturnList returns;
            if (onReread) onReread(device);
            device->RegisterWriteOperations(returns, predicate);
            return returns;
        };
        result.readAfresh = [this, reread = result.reread](const DevicePtr& device,
                                                           const Core::Device::ReenumeratePredicate& predicate) {
            const Core::OperationReturnList returns = reread(device, predicate);
            FreshReads::record(device);
            return returns;
        };
        return result;
    }

    // Associations are recorded on both ends, so each end holds the other: undo them, or the
    // tree outlives the test.
    ~ShellTree() {
        for (const DevicePtr& device : {arrayA, arrayB, dataA, dataB, spare}) {
            while (device->beginAssociation() != device->endAssociation()) device->clear(*device->beginAssociation());
        }
    }
    ShellTree(const ShellTree&) = delete;
    ShellTree& operator=(const ShellTree&) = delete;

    ShellTree() {
        controller = addController("AC:KDXC00001", "1", "KDXC00001");
        arrayA = HandBuiltTree::adopt(controller, HandBuiltTree::array(0));
        arrayB = HandBuiltTree::adopt(controller, HandBuiltTree::array(1));
        set(arrayA, ATTR_NAME_ARRAY_LABEL, "A");
        set(arrayB, ATTR_NAME_ARRAY_LABEL, "B");
        ldA = HandBuiltTree::adopt(arrayA, DevicePtr(new Schema::LogicalDrive(0, nullptr, false, "")));
        ldB = HandBuiltTree::adopt(arrayB, DevicePtr(new Schema::LogicalDrive(1, nullptr, false, "")));
        dataA = addDrive(0, "1", ATTR_VALUE_DRIVE_TYPE_DATA);
        dataB = addDrive(1, "2", ATTR_VALUE_DRIVE_TYPE_DATA);
        spare = addDrive(2, "3", ATTR_VALUE_DRIVE_TYPE_SPARE);
        unassigned = addDrive(3, "4", ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
        tape = HandBuiltTree::adopt(controller, DevicePtr(new Schema::TapeDrive(nullptr, 4)));
        associate(dataA, ASSOCIATION_DATA_DRIVE, {arrayA});
        associate(dataB, ASSOCIATION_DATA_DRIVE, {arrayB});
        associate(spare, ASSOCIATION_SPARE_DRIVE, {arrayA, arrayB});
        associate(arrayA, ASSOCIATION_SPARE_DRIVE, {spare});
        associate(arrayB, ASSOCIATION_SPARE_DRIVE, {spare});
    }
};

}  // namespace kdxtest
