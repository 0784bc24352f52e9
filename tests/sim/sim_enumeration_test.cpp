/*
 * Checks how device handles are found: from the root handle of a class to host devices, and from a
 * controller or adapter to the devices behind it. Apart from the first two, the tests load a named
 * topology, walk listings with children and check single handles with read, which returns a status
 * and fills a typed structure. Listings follow the database as it is at each request, so a change
 * made through query shows in the next answer. A drive keeps its handle on a later walk, even when
 * its neighbours in the listing change.
 */
#include "tests/sim/sim_fixture.h"

#include <algorithm>
#include <set>

namespace {

using SimEnumeration = SimFixture;

TEST_F(SimEnumeration, ExportsAllElevenEntryPointsByTheirNames) {
    // dlsym looks up the exact symbol, so a function exported under a mangled C++ name would not
    // be found.
    for (const char* name :
         {"InfoMgrInitStatus", "InfoMgrOpenObject", "InfoMgrCloseObject", "InfoMgrEnumObject", "InfoMgrGetObjectInfo",
          "InfoMgrSetObjectInfo", "InfoMgrControlObject", "InfoMgrUnregisterObject", "InfoMgrRegisterObject",
          "InfoMgrLockObject", "InfoMgrUnlockObject"})
        EXPECT_NE(dlsym(m_lib.handle, name), nullptr) << name;
}

TEST_F(SimEnumeration, WithoutTopologyThereIsNoHardware) {
    // Initialising must succeed with no topology; the absence of hardware shows as empty listings
    // and not as an error.
    ASSERT_EQ(m_lib.init(), 0u);
    EXPECT_TRUE(children(root(InfoMgr::kClassLocalArrayControllers), InfoMgr::kEnumHostDevices).empty());
    EXPECT_TRUE(children(root(InfoMgr::kClassFibreHostBusAdapters), InfoMgr::kEnumHostDevices).empty());
}

TEST_F(SimEnumeration, DefaultTopologyShowsOneHostControllerThatPassesTheDiscoveryFilters) {
    useTopology("default");
    IMHANDLE localRoot = root(InfoMgr::kClassLocalArrayControllers);
    auto controllers = children(localRoot, InfoMgr::kEnumHostDevices);
    ASSERT_EQ(controllers.size(), 1u);
    // The root is closed before its child is used, so a controller handle must stay valid without
    // the handle it was found through.
    EXPECT_EQ(m_lib.close(localRoot), 0u);

    _INFOMGR_HOST_DEVICE_INFO host;
    ASSERT_EQ(read(controllers[0], InfoMgr::kInfoHostDevice, host), 0u);
    EXPECT_EQ(host.dwDeviceKind, InfoMgr::kDeviceKindArrayController);
    EXPECT_EQ(host.dwBoardId, 0x4A2B1A7Cu);
    EXPECT_EQ(host.dwLocationForm, 1u);
    EXPECT_EQ(host.wSlot, 3);
    EXPECT_EQ(host.bPciBus, 5);

    // A host with no fibre adapters and no remote devices behind the local controller.
    EXPECT_TRUE(children(root(InfoMgr::kClassFibreHostBusAdapters), InfoMgr::kEnumHostDevices).empty());
    EXPECT_TRUE(children(controllers[0], InfoMgr::kEnumRemoteDevices).empty());
}

TEST_F(SimEnumeration, DefaultTopologyListsItsLogicalAndPhysicalDrivesInOrder) {
    useTopology("default");
    IMHANDLE controller = firstLocalController();
    auto logical = children(controller, InfoMgr::kEnumLogicalDrives);
    ASSERT_EQ(logical.size(), 3u);
    for (size_t i = 0; i < logical.size(); ++i) {
        _INFOMGR_LOGICAL_DRIVE_ADDRESS address;
        ASSERT_EQ(read(logical[i], InfoMgr::kInfoLogicalDriveAddress, address), 0u);
        EXPECT_EQ(address.bLogicalDriveNumber, i);
        _INFOMGR_LOGICAL_DRIVE_HOST_ACCESS access;
        ASSERT_EQ(read(logical[i], InfoMgr::kInfoLogicalDriveHostAccess, access), 0u);
        EXPECT_EQ(access.bFlags & 1, 0);
    }
    auto physical = children(controller, InfoMgr::kEnumPhysicalDrives);
    ASSERT_EQ(physical.size(), 12u);
    // A set drops duplicates, so equal sizes prove that the 12 drives have 12 different handles.
    std::set<IMHANDLE> distinct(physical.begin(), physical.end());
    EXPECT_EQ(distinct.size(), physical.size());
    for (size_t i = 0; i < physical.size(); ++i) {
        _INFOMGR_DEVICE_INDEX index;
        ASSERT_EQ(read(physical[i], InfoMgr::kInfoDeviceIndex, index), 0u);
        EXPECT_EQ(index.dwDeviceIndex, i);  // SAS: the drive number itself
    }
    EXPECT_TRUE(children(controller, InfoMgr::kEnumTapeDrives).empty());
    // Same objects, same handles, on a second walk.
    EXPECT_EQ(children(controller, InfoMgr::kEnumPhysicalDrives), physical);
}

// Each index is answered from the state as it is when asked: in any order, again, past the end,
// and after another connection changed the listing between two indexes of a walk.
TEST_F(SimEnumeration, EveryIndexAnswersWithTheChildTheStateHoldsThere) {
    useTopology("default");
    IMHANDLE controller = firstLocalController();
    const std::vector<IMHANDLE> drives = children(controller, InfoMgr::kEnumPhysicalDrives);
    ASSERT_EQ(drives.size(), 12u);
    // Asks for one index and checks that status and handle agree: success with a child,
    // kStatusNoMoreObjects with null. Since child starts as null, a call that leaves it alone
    // counts as past the end.
    const auto at = [&](uint32_t index) {
        IMHANDLE child = nullptr;
        const IMSTATUS status = m_lib.enumerate(controller, InfoMgr::kEnumPhysicalDrives, index, &child, 0, 0);
        EXPECT_EQ(status, child ? 0u : InfoMgr::kStatusNoMoreObjects) << index;
        return child;
    };
    // Repeating an index and stepping back must work, so the answer cannot depend on a cursor that
    // moves forward.
    EXPECT_EQ(at(5), drives[5]);
    EXPECT_EQ(at(5), drives[5]);
    EXPECT_EQ(at(0), drives[0]);
    EXPECT_EQ(at(12), nullptr);
    EXPECT_EQ(at(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(at(11), drives[11]);

    // With number 1 gone the later drives move down one: index 1 gives the drive that was at 2,
    // index 10 the one that was at 11, and index 11 is past the end. Their handles stay the same.
    query("DELETE FROM physical_drives WHERE number = 1");
    EXPECT_EQ(at(1), drives[2]);
    EXPECT_EQ(at(10), drives[11]);
    EXPECT_EQ(at(11), nullptr);

    // A drive numbered before all the others comes first; every other moves one index on.
    query(
        "INSERT INTO physical_drives(controller_id, number, box, bay) SELECT controller_id, -1, box, bay"
        " FROM physical_drives WHERE number = 0");
    // The numbers are now -1, 0 and 2 to 11, twelve drives again. The handle at index 0 must be a
    // new one, different even from that of the deleted drive, which is still in drives.
    const IMHANDLE added = at(0);
    EXPECT_NE(added, nullptr);
    EXPECT_EQ(std::count(drives.begin(), drives.end(), added), 0);
    EXPECT_EQ(at(1), drives[0]);
    EXPECT_EQ(at(2), drives[2]);
    EXPECT_EQ(at(11), drives[11]);
    EXPECT_EQ(at(12), nullptr);
}

TEST_F(SimEnumeration, StorageSystemIsReachedThroughItsFibreAdapterWithBothControllers) {
    useTopology("storage-system");
    auto hbas = children(root(InfoMgr::kClassFibreHostBusAdapters), InfoMgr::kEnumHostDevices);
    ASSERT_EQ(hbas.size(), 1u);
    _INFOMGR_FIBRE_DEVICE_INFO fibre;
    ASSERT_EQ(read(hbas[0], InfoMgr::kInfoFibreDevice, fibre), 0u);
    const uint8_t port[8] = {0x50, 0x2A, 0xB5, 0xD4, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(std::memcmp(fibre.bPortWwn, port, 8), 0);
    _INFOMGR_HOST_DEVICE_INFO host;
    EXPECT_EQ(read(hbas[0], InfoMgr::kInfoHostDevice, host), 0u);

    auto remote = children(hbas[0], InfoMgr::kEnumRemoteDevices);
    ASSERT_EQ(remote.size(), 2u);
    for (IMHANDLE controller : remote) {
        _INFOMGR_REMOTE_DEVICE_INFO info;
        ASSERT_EQ(read(controller, InfoMgr::kInfoRemoteDevice, info), 0u);
        EXPECT_EQ(info.wDeviceType, InfoMgr::kRemoteTypeArrayController);
        // sProductId is a field of 16 characters, so the length is given and no terminator is
        // needed; this name fills it exactly.
        EXPECT_EQ(std::string(info.sProductId, 16), "QV SERVENTA 1000");
        EXPECT_NE(std::string(info.sProductId, 16), "ARRAY CONTROLLER");
        // Both controllers see the one configuration of the box.
        EXPECT_EQ(children(controller, InfoMgr::kEnumLogicalDrives).size(), 1u);
        auto drives = children(controller, InfoMgr::kEnumPhysicalDrives);
        ASSERT_EQ(drives.size(), 6u);
        _INFOMGR_DEVICE_INDEX index;
        // Drive 2 is expected as 2 + 128 = 130, while the SAS controller of the default topology
        // reports the plain number.
        ASSERT_EQ(read(drives[2], InfoMgr::kInfoDeviceIndex, index), 0u);
        EXPECT_EQ(index.dwDeviceIndex, 2u + 128u);  // parallel SCSI numbering
        EXPECT_EQ(children(controller, InfoMgr::kEnumTapeDrives).size(), 1u);
    }
    EXPECT_NE(remote[0], remote[1]);
    EXPECT_TRUE(children(root(InfoMgr::kClassLocalArrayControllers), InfoMgr::kEnumHostDevices).empty());
}

TEST_F(SimEnumeration, RefusesUnknownHandlesCodesAndShortBuffers) {
    useTopology("default");
    IMHANDLE controller = firstLocalController();
    IMHANDLE child = nullptr;
    // A handle value the library did not give out has to be refused with a status.
    EXPECT_NE(m_lib.enumerate(reinterpret_cast<IMHANDLE>(0x1234), InfoMgr::kEnumLogicalDrives, 0, &child, 0, 0), 0u);
    EXPECT_NE(m_lib.enumerate(controller, 0x9999, 0, &child, 0, 0), 0u);
    EXPECT_NE(m_lib.open(nullptr, 0x4003, &child, 0, 0), 0u);

    uint8_t small[600] = {};
    // The size goes in as the room offered; 600 bytes are too few for this request.
    uint32_t size = sizeof(small);
    EXPECT_NE(m_lib.info(controller, InfoMgr::kInfoHostDevice, 0, small, &size), 0u);
    _INFOMGR_REMOTE_DEVICE_INFO remote;
    EXPECT_NE(read(controller, InfoMgr::kInfoRemoteDevice, remote), 0u);  // a local controller is not remote
}

TEST_F(SimEnumeration, EveryDeviceOffersTheExtendedTransferModes) {
    useTopology("default");
    IMHANDLE controller = firstLocalController();
    // Taking element 0 relies on the default topology having at least one logical and one physical
    // drive.
    for (IMHANDLE handle : {controller, children(controller, InfoMgr::kEnumLogicalDrives)[0],
                            children(controller, InfoMgr::kEnumPhysicalDrives)[0]}) {
        _INFOMGR_TRANSFER_CAPABILITIES capabilities;
        ASSERT_EQ(read(handle, InfoMgr::kInfoTransferCapabilities, capabilities), 0u);
        EXPECT_TRUE(capabilities.dwFlags & InfoMgr::kTransferExtendedModes);
    }
}

TEST_F(SimEnumeration, LargeTopologyExceedsTheClassicLimits) {
    useTopology("large");
    IMHANDLE controller = firstLocalController();
    EXPECT_EQ(children(controller, InfoMgr::kEnumPhysicalDrives).size(), 146u);
    // 36 logical drives are more than a 32-bit map has bits for, which is why the settings tests
    // use this topology for the extended map.
    EXPECT_EQ(children(controller, InfoMgr::kEnumLogicalDrives).size(), 36u);
}

}  // namespace
