// The shell's tests against the simulated library: a device tree of the test's own, discovered
// from the topology as start-up discovers it and read in full below each unit.
#pragma once

#include <string>

#include "cli/model/cmfacade.h"
#include "core/devicefinder.h"
#include "modules/qrmcommon.h"
#include "schema/modroot.h"
#include "storage/defaultreenumeratepredicate.h"
#include "tests/support/simulated_state_fixture.h"
#include "text/keys.h"

class SimDiscoveredTree : public SimulatedStateFixture {
protected:
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }

    // A fresh tree, discovered from what the controllers hold now. The old tree's devices link
    // each other both ways: the links go first, or the old tree would never be freed.
    void discover() {
        dropLinks(root);
        while (root->beginChild() != root->endChild()) root->clear(*root->beginChild());
        Interface::StorageMod::DefaultReenumeratePredicate shallow(root);
        root->Reenumerate(shallow);
        const Core::ReenumeratePredicate everything;
        for (Core::DeviceIterator it = root->beginChild(); it != root->endChild(); ++it) (*it)->Reenumerate(everything);
    }
    static void dropLinks(const DevicePtr& device) {
        Core::OperationReturnList none;
        device->DeleteAssociations(none);
        for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) dropLinks(*it);
    }
    DevicePtr find(const char* name, const std::string& value) const {
        Core::DeviceFinder finder(root);
        finder.Add(Core::Attribute(name, value.c_str()));
        return finder.find(Core::DeviceFinder::DOWN);
    }
    DevicePtr find(const std::string& uniqueId) const { return find(ATTR_NAME_UNIQUE_ID, uniqueId); }

    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};
