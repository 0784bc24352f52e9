// Start-up's steps over the cache module: switching the cache on, and emptying
// it per device before a re-enumeration.
#include "modules/qrmcommon.h"

#include "io/command_cache.h"
#include "modules/internal/fresh_reads.h"
#include "schema/array.h"
#include "tests/support/cache_module_devices.h"

namespace {

using namespace CacheModTesting;
namespace ACNames = Interface::CacheMod::ArrayController;

class CacheModStartup : public CacheModTest {
protected:
    // Registration runs once per process, as at start-up.
    static void SetUpTestSuite() { QRMCommon::RegisterOperations(); }
};

TEST_F(CacheModStartup, EnableSwitchesTheModuleOnWithDefaultCachingAndNoStaging) {
    setPolicy(1, 1, 1, 1);
    root->Refresh();
    ASSERT_TRUE(root->hasOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS));
    QRMCommon::EnableCacheMod(root);
    EXPECT_EQ(policyText(), "2 1 2 2");
    // Staging that was on goes off again.
    setPolicy(2, 2, 1, 1);
    QRMCommon::EnableCacheMod(root);
    EXPECT_EQ(policyText(), "2 1 2 2");
}

TEST_F(CacheModStartup, EnableDoesNothingOnARootThatDoesNotOfferTheSettings) {
    // Never refreshed, so it offers nothing.
    QRMCommon::EnableCacheMod(root);
    EXPECT_EQ(policyText(), "1 1 1 1");
}

// A local controller with an array, and a box with two controllers, all
// enumerated and holding reads, with the settings offered where they apply.
class ClearingCaches : public CacheModStartup {
protected:
    void SetUp() override {
        CacheModStartup::SetUp();
        moduleOn();
        local = enumerated(0x900);
        boxHandle = enumerated(0x910);
        first = enumerated(0x920);
        second = enumerated(0x930);
        for (IMHANDLE h : {local, boxHandle, first, second}) holdRead(h);
        localController = controller(local, "L9");
        root->receive(localController);
        array = DevicePtr(new Schema::Array(1, LogicalDriveMap(), PhysicalDriveMap(128), PhysicalDriveMap(128),
                                            PhysicalDriveMap(128), PhysicalDriveMap(128), PhysicalDriveMap(128)));
        localController->receive(array);
        box = storageSystem(boxHandle, "CHASSIS9");
        root->receive(box);
        box->receive(controller(first, "R91"));
        box->receive(controller(second, "R92"));
        root->Refresh();
        ASSERT_TRUE(localController->hasOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS));
        ASSERT_TRUE(box->hasOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS));
    }
    std::string held() {
        std::string out;
        for (IMHANDLE h : {local, boxHandle, first, second}) out += holdsEntries(h) ? "1" : "0";
        return out;
    }
    IMHANDLE local = nullptr, boxHandle = nullptr, first = nullptr, second = nullptr;
    DevicePtr localController, array, box;
};

TEST_F(ClearingCaches, NullOrADeviceWithoutTheSettingsIsLeftAlone) {
    QRMCommon::ClearCacheModCache(DevicePtr());
    QRMCommon::ClearCacheModCache(array);
    EXPECT_EQ(held(), "1111");
    EXPECT_EQ(policyText(), "2 1 2 2");
}

TEST_F(ClearingCaches, AControllerLosesItsReadsAndKeepsItsCacheOn) {
    QRMCommon::ClearCacheModCache(localController);
    EXPECT_EQ(held(), "0111");
    EXPECT_TRUE(cacheOn(local));
}

TEST_F(ClearingCaches, AStorageSystemEmptiesItsControllersOnly) {
    QRMCommon::ClearCacheModCache(box);
    EXPECT_EQ(held(), "1100");
    EXPECT_TRUE(cacheOn(first));
    EXPECT_TRUE(cacheOn(second));
}

TEST_F(ClearingCaches, TheRootForgetsEveryHandleAndEndsWithTheStartUpSettings) {
    setPolicy(2, 2, 1, 1);
    QRMCommon::ClearCacheModCache(root);
    EXPECT_EQ(policyText(), "2 1 2 2");
    for (IMHANDLE h : {local, boxHandle, first, second})
        EXPECT_EQ(cacheStateOf(h), nullptr) << "handles must be enumerated again";
    // The operation object is shared by the kind: nothing of this run stays on it.
    EXPECT_EQ(root->getOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS)->beginArgument(),
              root->getOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS)->endArgument());
}

// Re-enumerates nothing: what a re-read leaves of the caches is its own choice alone.
class NothingAgain : public Core::ReenumeratePredicate {
public:
    bool canPerformAssociateFor(DevicePtr, const Common::string&) const override { return false; }
    bool canPerformDiscoverFor(DevicePtr, const Common::string&) const override { return false; }
    bool canPerformReadFor(DevicePtr, const Common::string&) const override { return false; }
    bool canReenumerateChildrenFor(DevicePtr) const override { return false; }
    bool canRegisterWriteOperationsFor(DevicePtr, const Common::string&) const override { return false; }
    bool canRemoveStaleChildrenFor(DevicePtr) const override { return false; }
};

class Rereading : public ClearingCaches {
protected:
    void SetUp() override {
        ClearingCaches::SetUp();
        FreshReads::forget();
    }
    void TearDown() override {
        FreshReads::forget();
        ClearingCaches::TearDown();
    }
    void reread(const DevicePtr& device) { QRMCommon::Reread(device, NothingAgain()); }
};

// A target's reading counts for the rest of its command line; a re-read after a write does not.
TEST_F(Rereading, OnlyAReadingAfreshCountsUntilTheNextCommandLine) {
    QRMCommon::Reread(localController, NothingAgain());
    EXPECT_FALSE(QRMCommon::IsFresh(localController));
    QRMCommon::ReadAfresh(localController, NothingAgain());
    EXPECT_TRUE(QRMCommon::IsFresh(localController));
    QRMCommon::BeginCommandLine();
    EXPECT_FALSE(QRMCommon::IsFresh(localController));
}

TEST_F(Rereading, ADeviceNotReadAfreshLosesItsCachedAnswers) {
    FreshReads::record(box);
    reread(localController);
    EXPECT_EQ(held(), "0111");
}

TEST_F(Rereading, WhatThisCommandLineReadKeepsItsAnswersUntilAWrite) {
    FreshReads::record(box);
    reread(box);
    reread(*box->beginChild());
    EXPECT_EQ(held(), "1111") << "read afresh, with nothing written since";

    invalidateBeforeWrite(local);
    for (IMHANDLE h : {local, boxHandle, first, second}) holdRead(h);
    reread(box);
    EXPECT_EQ(held(), "1100") << "a write was sent after the reading";
}

// A write empties the caches of the controller it is sent to: one read afresh before keeps its
// answers while the writes go to another controller, and loses them with a write to itself.
TEST_F(Rereading, AWriteToAnotherControllerLeavesTheReadingFresh) {
    FreshReads::record(localController);
    invalidateBeforeWrite(first);
    EXPECT_TRUE(FreshReads::isFresh(localController));
    reread(localController);
    EXPECT_TRUE(holdsEntries(local)) << "not read again";
}

TEST_F(Rereading, AWriteToTheControllerEndsItsReading) {
    FreshReads::record(localController);
    invalidateBeforeWrite(first);
    invalidateBeforeWrite(local);
    holdRead(local);
    EXPECT_FALSE(FreshReads::isFresh(localController));
    reread(localController);
    EXPECT_FALSE(holdsEntries(local)) << "read again from the hardware";
}

// A box is written through its paths: a write to another controller leaves its reading, one
// through a path ends it.
TEST_F(Rereading, ABoxIsWrittenThroughItsPaths) {
    const DevicePtr reached = storageSystem(boxHandle, "CHASSIS8");
    FreshReads::record(reached);
    invalidateBeforeWrite(local);
    EXPECT_TRUE(FreshReads::isFresh(reached));
    invalidateBeforeWrite(boxHandle);
    EXPECT_FALSE(FreshReads::isFresh(reached));
}

// A controller whose handle the cache holds nothing of cannot show that a write missed it: any
// write ends its reading.
TEST_F(Rereading, AControllerTheCacheDoesNotKnowIsReadAgainAfterAnyWrite) {
    for (const DevicePtr& unknown : {controller(handle(0x990), "U9"), controller(nullptr, "U0")}) {
        FreshReads::record(unknown);
        EXPECT_TRUE(FreshReads::isFresh(unknown));
        invalidateBeforeWrite(local);
        EXPECT_FALSE(FreshReads::isFresh(unknown));
    }
}

}  // namespace
