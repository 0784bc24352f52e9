// Enumerations repeated within one re-enumeration, against a scripted library that counts what
// reaches it: which walks it answers again and which the handle lists answer.
#include "core/reenumeration_pass.h"
#include "io/cache_control_entries.h"
#include "io/command_cache.h"
#include "io/infomgr_cache_entries.h"
#include "tests/support/scripted_enumeration.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uintptr_t kRoot = 0x100, kC = 0x200, kL1 = 0x210, kL2 = 0x220, kP1 = 0x250, kP2 = 0x260;
constexpr uint32_t kControllers = InfoMgr::kEnumHostDevices, kVolumes = InfoMgr::kEnumLogicalDrives,
                   kDrives = InfoMgr::kEnumPhysicalDrives, kTapes = InfoMgr::kEnumTapeDrives;

// A walk as the iterators make it: from index 0 until "no more objects", failing indexes skipped.
std::vector<uintptr_t> walk(uintptr_t parent, uint32_t code) {
    // Handles are kept in index order and repeats are not removed, so a comparison with the
    // expected list also checks order and duplicates.
    std::vector<uintptr_t> found;
    for (uint32_t index = 0;; ++index) {
        IMHANDLE child = nullptr;
        const IMSTATUS status = InfoMgrEnumObject2(h(parent), code, index, &child, 0, 0);
        if (status == InfoMgr::kStatusNoMoreObjects) return found;
        if (status == 0) found.push_back(reinterpret_cast<uintptr_t>(child));
    }
}

class ListingReplay : public ::testing::Test {
protected:
    // The script maps parent, code and index to a child. An index without an entry ends the walk.
    void SetUp() override {
        g_library = ScriptedEnumeration();
        setPolicy(1);
        setPolicy(2);
        g_library.children = {{{kRoot, kControllers, 0}, kC},
                              {{kC, kVolumes, 0}, kL1},
                              {{kC, kVolumes, 1}, kL2},
                              {{kC, kDrives, 0}, kP1},
                              {{kC, kDrives, 1}, kP2}};
        // This makes kC a handle that an enumeration has returned. Walks under a parent that none
        // returned are not replayed, as the last test shows with kRoot.
        walk(kRoot, kControllers);
        g_library.enumerations = 0;
    }
    static void setPolicy(uint8_t module) {
        _INFOMGR_CACHE_POLICY policy{module, 1, module, module};
        ASSERT_EQ(InfoMgrCachePolicy(&policy), 0u);
    }
    // How many enumerations reached the library during the walk; the walk must list `expected`.
    static int libraryCallsOf(uintptr_t parent, uint32_t code, const std::vector<uintptr_t>& expected) {
        // The call that answers "no more objects" counts too: two children cost 3 calls, three
        // cost 4 and an empty listing costs 1.
        const int before = g_library.enumerations;
        EXPECT_EQ(walk(parent, code), expected);
        return g_library.enumerations - before;
    }
};

const std::vector<uintptr_t> kVolumesOfC{kL1, kL2}, kDrivesOfC{kP1, kP2};

// Zero calls means that the end of the list is replayed as well as the two handles.
TEST_F(ListingReplay, ASecondWalkInOneReenumerationIsAnsweredFromTheHandleList) {
    Core::ReenumerationPass::Scope pass;
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 3);
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 0);
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 0);
}

TEST_F(ListingReplay, OutsideAReenumerationAndInTheNextOneTheLibraryIsAskedAgain) {
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 3);
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 3);
    {
        Core::ReenumerationPass::Scope pass;
        EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 3);
        // A scope opened inside another one joins the running pass, so the listing made under the
        // outer scope still answers.
        Core::ReenumerationPass::Scope inner;
        EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 0);
    }
    // A drive created between two re-enumerations is found by the second.
    g_library.children[{kC, kVolumes, 2}] = kP1 + 1;
    Core::ReenumerationPass::Scope next;
    // Three children and the closing call make 4; a listing left over from the earlier pass would
    // give 0 calls and miss the new handle.
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, {kL1, kL2, kP1 + 1}), 4);
}

TEST_F(ListingReplay, AnotherCodeListingChildrenUnderTheParentEndsTheReplayOfTheFirst) {
    Core::ReenumerationPass::Scope pass;
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 3);
    // No tape drives: the list keeps the logical drives, which still answer.
    EXPECT_EQ(libraryCallsOf(kC, kTapes, {}), 1);
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 0);
    EXPECT_EQ(libraryCallsOf(kC, kTapes, {}), 0);
    // The drives refill the list; the logical drives must be walked again, the empty tape walk not.
    EXPECT_EQ(libraryCallsOf(kC, kDrives, kDrivesOfC), 3);
    // Here the volumes replace the drives in the list in turn, yet the tape walk, which put no
    // handles there, is still remembered as empty.
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 3);
    EXPECT_EQ(libraryCallsOf(kC, kTapes, {}), 0);
}

TEST_F(ListingReplay, EmptiedCachesAWriteOrASettingSendTheNextWalkToTheLibrary) {
    Core::ReenumerationPass::Scope pass;
    const auto emptied = [] {
        _INFOMGR_DEVICE_CACHE_STATE record{h(kC), 0, 0, 4};
        EXPECT_EQ(InfoMgrCacheState(&record), 0u);
    };
    // The write goes to kL1, a child, and still ends the replay of the listing under its parent
    // kC.
    const auto written = [] { invalidateBeforeWrite(h(kL1)); };
    const auto setting = [] {
        uint32_t size = 0;
        InfoMgrSetObjectInfo2(h(kL1), 0x6001, 0, nullptr, &size);
    };
    // Follows the order of SetUp, policies first and then the root walk, so that kC has again been
    // returned by an enumeration before its volumes are walked.
    const auto moduleSwitched = [] {
        setPolicy(1);
        setPolicy(2);
        walk(kRoot, kControllers);
    };
    // The unary plus turns each lambda into a plain function pointer; the lambdas have different
    // types and could not share one braced list otherwise.
    for (const auto& change : {+emptied, +written, +setting, +moduleSwitched}) {
        walk(kC, kVolumes);
        // Proves that the replay is in force before the change. The pass stays open throughout, so
        // the 3 calls afterwards can only come from the change itself.
        ASSERT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 0);
        change();
        EXPECT_EQ(libraryCallsOf(kC, kVolumes, kVolumesOfC), 3);
    }
}

TEST_F(ListingReplay, AWalkWithAFailingIndexOrAHandleWhoseCacheIsOffIsNotReplayed) {
    Core::ReenumerationPass::Scope pass;
    g_library.failingIndexes = {1};
    g_library.children[{kC, kVolumes, 2}] = kL2;
    // Index 0 succeeds, 1 fails, 2 gives kL2 and 3 ends the walk: 4 calls. The failure happens
    // once, so the next walk lists index 1 too, again from the library, and only that complete
    // walk is replayed.
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, {kL1, kL2}), 4);
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, {kL1, kL2, kL2}), 4);
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, {kL1, kL2, kL2}), 0);

    _INFOMGR_DEVICE_CACHE_STATE off{h(kC), 1, 0, 0};
    ASSERT_EQ(InfoMgrCacheState(&off), 0u);
    // The complete listing answered just before, but with the cache of kC off neither this walk
    // nor the next is replayed.
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, {kL1, kL2, kL2}), 4);
    EXPECT_EQ(libraryCallsOf(kC, kVolumes, {kL1, kL2, kL2}), 4);
}

TEST_F(ListingReplay, AParentThatNoEnumerationReturnedIsAlwaysAskedAgain) {
    Core::ReenumerationPass::Scope pass;
    // One child and the closing call make 2, and the second walk costs the same although the pass
    // is still open.
    EXPECT_EQ(libraryCallsOf(kRoot, kControllers, {kC}), 2);
    EXPECT_EQ(libraryCallsOf(kRoot, kControllers, {kC}), 2);
}

}  // namespace
