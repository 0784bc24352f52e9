// A whole controller re-enumerated against the simulated library: the tree below it (keys, kinds,
// parents) and its association lists, and the same tree again on a second re-enumeration.
#include <string>
#include <vector>

#include "core/deviceassociation.h"
#include "core/kelmmod.h"
#include "modules/qrmcommon.h"
#include "schema/drivegroup.h"
#include "schema/modroot.h"
#include "storage/associationoperations.h"
#include "storage/defaultreenumeratepredicate.h"
#include "storage/discovermirrorgroup.h"
#include "storage/discoverparitygroup.h"
#include "tests/support/hand_built_tree.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

using namespace HandBuiltTree;

// One host SAS controller without enclosures, so every drive hangs under the controller: a RAID
// 1 array, an array of a RAID 5 and a RAID 1+0 with a spare, and one unassigned drive. Each
// simulated disk reports one phy.
const char* const kTopology = R"({"name": "tree", "controllers": [{
    "slot": 3, "model_code": "0x4A2B1A7C", "firmware": "2.50", "serial": "KDXC00301", "sas": true,
    "features": ["split_mirror_legacy"],
    "physical_drives": [
      {"location": "1I:1:1", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00001"},
      {"location": "1I:1:2", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00002"},
      {"location": "1I:1:3", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00003"},
      {"location": "1I:1:4", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00004"},
      {"location": "1I:1:5", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00005"},
      {"location": "1I:1:6", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00006"},
      {"location": "1I:1:7", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00007"},
      {"location": "1I:1:8", "blocks": 585871964, "model": "QV      KX0300SAS15", "serial": "KXT00008"}],
    "arrays": [
      {"drives": ["1I:1:1", "1I:1:2"],
       "logical_drives": [{"raid": "1", "blocks": 2097152, "label": "system",
                           "extents": [{"start": 2048, "blocks": 4096, "mount": "/boot"}]}]},
      {"drives": ["1I:1:3", "1I:1:4", "1I:1:5", "1I:1:6"], "spares": ["1I:1:7"],
       "logical_drives": [{"raid": "5", "blocks": 4194304}, {"raid": "1+0", "blocks": 4194304}]}]}]})";

// A device's association lists as " NAME=key,key".
std::string associationsOf(const DevicePtr& device) {
    std::string line;
    for (Core::AssociationIterator a = device->beginAssociation(); a != device->endAssociation(); ++a) {
        line += " " + text((*a)->name()) + "=";
        bool first = true;
        for (Core::DeviceIterator m = (*a)->beginDevice(); m != (*a)->endDevice(); ++m, first = false)
            line += (first ? "" : ",") + text((*m)->toString());
    }
    return line;
}

// Every device below `device`, one line each: its key, its parent's key and its associations.
void dump(const DevicePtr& device, std::vector<std::string>& lines) {
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) {
        lines.push_back(text((*it)->toString()) + " <- " + text(device->toString()) + associationsOf(*it));
        dump(*it, lines);
    }
}

class SimDiscoveryTree : public SimulatedStateFixture {
protected:
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }

    // The controllers as start-up finds them, each marked in good order as its information read
    // would mark it.
    DevicePtr discoverController() {
        Interface::StorageMod::DefaultReenumeratePredicate shallow(root);
        root->Reenumerate(shallow);
        if (root->beginChild() == root->endChild()) return DevicePtr();
        DevicePtr controller;
        for (Core::DeviceIterator it = root->beginChild(); it != root->endChild(); ++it)
            if (text((*it)->toString()) == "AC:KDXC00301") controller = *it;
        if (controller.get() != nullptr) set(controller, "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
        return controller;
    }

    std::vector<std::string> reenumerated(const DevicePtr& controller) {
        const Core::ReenumeratePredicate everything;
        controller->Reenumerate(everything);
        std::vector<std::string> lines{text(controller->toString()) + associationsOf(controller)};
        dump(controller, lines);
        return lines;
    }

    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

const char* const kData = "ASSOCIATION_DATA_DRIVE";
const char* const kSpare = "ASSOCIATION_SPARE_DRIVE";

const std::vector<std::string> kExpectedTree = {
    "AC:KDXC00301 ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE=AC:KDXC00301,PD:7 "
    "ASSOCIATION_PREFERRED_PATH=AC:KDXC00301,LD:0,AC:KDXC00301,LD:1,AC:KDXC00301,LD:2",
    std::string("AC:KDXC00301,A:0 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,PD:0,AC:KDXC00301,PD:1",
    "AC:KDXC00301,LD:0 <- AC:KDXC00301,A:0 ASSOCIATION_PREFERRED_PATH=AC:KDXC00301",
    "AC:KDXC00301,LD:0,DE:0 <- AC:KDXC00301,LD:0",
    std::string("AC:KDXC00301,A:1 <- AC:KDXC00301 ") + kData +
        "=AC:KDXC00301,PD:2,AC:KDXC00301,PD:3,AC:KDXC00301,PD:4,AC:KDXC00301,PD:5 " + kSpare + "=AC:KDXC00301,PD:6",
    "AC:KDXC00301,LD:1 <- AC:KDXC00301,A:1 ASSOCIATION_PREFERRED_PATH=AC:KDXC00301",
    "AC:KDXC00301,LD:2 <- AC:KDXC00301,A:1 ASSOCIATION_PREFERRED_PATH=AC:KDXC00301",
    std::string("AC:KDXC00301,PD:0 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:0",
    "AC:KDXC00301,PD:0,PY:0 <- AC:KDXC00301,PD:0",
    std::string("AC:KDXC00301,PD:1 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:0",
    "AC:KDXC00301,PD:1,PY:0 <- AC:KDXC00301,PD:1",
    std::string("AC:KDXC00301,PD:2 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:2,PY:0 <- AC:KDXC00301,PD:2",
    std::string("AC:KDXC00301,PD:3 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:3,PY:0 <- AC:KDXC00301,PD:3",
    std::string("AC:KDXC00301,PD:4 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:4,PY:0 <- AC:KDXC00301,PD:4",
    std::string("AC:KDXC00301,PD:5 <- AC:KDXC00301 ") + kData + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:5,PY:0 <- AC:KDXC00301,PD:5",
    std::string("AC:KDXC00301,PD:6 <- AC:KDXC00301 ") + kSpare + "=AC:KDXC00301,A:1",
    "AC:KDXC00301,PD:6,PY:0 <- AC:KDXC00301,PD:6",
    "AC:KDXC00301,PD:7 <- AC:KDXC00301",
    "AC:KDXC00301,PD:7,PY:0 <- AC:KDXC00301,PD:7",
};

TEST_F(SimDiscoveryTree, AHostControllerHoldsItsArraysVolumesExtentsAndDrivesWithTheirRoleLinks) {
    useTopologyText(kTopology);
    DevicePtr controller = discoverController();
    ASSERT_NE(controller.get(), nullptr);
    EXPECT_EQ(reenumerated(controller), kExpectedTree);
}

TEST_F(SimDiscoveryTree, ASecondReenumerationGivesTheSameTreeAndLinksWithoutDuplicates) {
    useTopologyText(kTopology);
    DevicePtr controller = discoverController();
    ASSERT_NE(controller.get(), nullptr);
    const std::vector<std::string> first = reenumerated(controller);
    EXPECT_EQ(reenumerated(controller), first);
    EXPECT_EQ(first, kExpectedTree);
}

TEST_F(SimDiscoveryTree, AFailedLogicalDriveReadPrunesNothing) {
    useTopologyText(kTopology);
    DevicePtr controller = discoverController();
    ASSERT_NE(controller.get(), nullptr);
    reenumerated(controller);
    // The next walks of the logical drives fail; what the tree knew stays.
    ASSERT_EQ(simulatorTool("fault bmic 0x50 40 scsi=2 key=5 asc=36"), 0);
    EXPECT_EQ(reenumerated(controller), kExpectedTree);
}

DevicePtr childKeyed(const DevicePtr& device, const std::string& key) {
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        if (text((*it)->toString()) == key) return *it;
    return DevicePtr();
}

// The groups a logical drive of a RAID level gets, each as "key: drives | linked drives".
std::vector<std::string> groupsOf(const DevicePtr& volume, const char* raid) {
    set(volume, "ATTR_NAME_RAID", raid);
    volume->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverMirrorGroup()));
    volume->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::DiscoverParityGroup()));
    std::vector<std::string> groups;
    for (Core::DeviceIterator it = volume->beginChild(); it != volume->endChild(); ++it) {
        const Schema::DriveNumberList* drives = nullptr;
        if (const Schema::MirrorGroup* mirror = dynamic_cast<const Schema::MirrorGroup*>((*it).get())) {
            drives = &mirror->groupList();
            (*it)->perform(
                Common::shared_ptr<Core::DeviceOperation>(new Operations::AssociationMirrorGroupPhysicalDrive()));
        } else if (const Schema::ParityGroup* parity = dynamic_cast<const Schema::ParityGroup*>((*it).get())) {
            drives = &parity->groupList();
            (*it)->perform(
                Common::shared_ptr<Core::DeviceOperation>(new Operations::AssociationParityGroupPhysicalDrive()));
        } else {
            continue;
        }
        std::string line = text((*it)->toString()) + ":";
        for (auto d = drives->begin(); d != drives->end(); ++d) line += " " + std::to_string(*d);
        groups.push_back(line + " |" + associationsOf(*it));
    }
    return groups;
}

TEST_F(SimDiscoveryTree, AMirroredVolumeSplitsItsDataDrivesIntoTwoGroupsOfPartners) {
    useTopologyText(kTopology);
    DevicePtr controller = discoverController();
    ASSERT_NE(controller.get(), nullptr);
    reenumerated(controller);
    DevicePtr array = childKeyed(controller, "AC:KDXC00301,A:1");
    ASSERT_NE(array.get(), nullptr);
    DevicePtr mirrored = childKeyed(array, "AC:KDXC00301,LD:2");
    ASSERT_NE(mirrored.get(), nullptr);
    EXPECT_EQ(groupsOf(mirrored, "ATTR_VALUE_RAID_10"),
              (std::vector<std::string>{
                  "AC:KDXC00301,LD:2,MG:0: 2 3 | ASSOCIATION_DATA_DRIVE=AC:KDXC00301,PD:2,AC:KDXC00301,PD:3",
                  "AC:KDXC00301,LD:2,MG:1: 4 5 | ASSOCIATION_DATA_DRIVE=AC:KDXC00301,PD:4,AC:KDXC00301,PD:5"}));
    DevicePtr parity = childKeyed(array, "AC:KDXC00301,LD:1");
    ASSERT_NE(parity.get(), nullptr);
    EXPECT_EQ(groupsOf(parity, "ATTR_VALUE_RAID_5"), std::vector<std::string>{});
}

}  // namespace
