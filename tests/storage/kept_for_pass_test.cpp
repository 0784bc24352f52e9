// What discovery keeps for the cages and boxes of one controller, against a scripted library: a
// value answers only in the re-enumeration it was read in, while the controller's listing of its
// drives that it was read under still stands.
#include "storage/kept_for_pass.h"

#include "io/cache_control_entries.h"
#include "io/command_cache.h"
#include "io/infomgr_cache_entries.h"
#include "tests/support/scripted_enumeration.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uintptr_t kRoot = 0x100, kC = 0x200, kD = 0x300, kP1 = 0x250, kP2 = 0x260, kQ1 = 0x350;
constexpr uint32_t kControllers = InfoMgr::kEnumHostDevices, kDrives = InfoMgr::kEnumPhysicalDrives;

// A walk as the drive listing makes it: from index 0 until "no more objects".
void walk(uintptr_t parent) {
    for (uint32_t index = 0;; ++index) {
        IMHANDLE child = nullptr;
        if (InfoMgrEnumObject2(h(parent), kDrives, index, &child, 0, 0) == InfoMgr::kStatusNoMoreObjects) return;
    }
}

class KeptForPass : public ::testing::Test {
protected:
    void SetUp() override {
        g_library = ScriptedEnumeration();
        for (uint8_t module : {1, 2}) {
            _INFOMGR_CACHE_POLICY policy{module, 1, module, module};
            ASSERT_EQ(InfoMgrCachePolicy(&policy), 0u);
        }
        g_library.children = {{{kRoot, kControllers, 0}, kC},
                              {{kRoot, kControllers, 1}, kD},
                              {{kC, kDrives, 0}, kP1},
                              {{kC, kDrives, 1}, kP2},
                              {{kD, kDrives, 0}, kQ1}};
        for (uint32_t index = 0;; ++index) {
            IMHANDLE child = nullptr;
            if (InfoMgrEnumObject2(h(kRoot), kControllers, index, &child, 0, 0) == InfoMgr::kStatusNoMoreObjects) break;
        }
    }
    DiscoverySupport::KeptForPass<int> m_kept;
    const std::shared_ptr<const int> m_value = std::make_shared<const int>(7);
};

TEST_F(KeptForPass, AValueAnswersForItsControllerOnlyWhileTheListingItWasReadUnderStands) {
    Core::ReenumerationPass::Scope pass;
    m_kept.keep(h(kC), m_value);
    EXPECT_EQ(m_kept.find(h(kC)), nullptr) << "nothing listed the drives yet";
    walk(kC);
    walk(kD);
    m_kept.keep(h(kC), m_value);
    EXPECT_EQ(m_kept.find(h(kC)), m_value);
    EXPECT_EQ(m_kept.find(h(kD)), nullptr) << "another controller's";

    // A write through one of the controller's drives empties the controller's caches.
    invalidateBeforeWrite(h(kP1));
    EXPECT_EQ(m_kept.find(h(kC)), nullptr);
    walk(kC);
    EXPECT_EQ(m_kept.find(h(kC)), nullptr) << "a new listing is not the one the value was read under";
    m_kept.keep(h(kC), m_value);
    EXPECT_EQ(m_kept.find(h(kC)), m_value);

    _INFOMGR_DEVICE_CACHE_STATE emptied{h(kC), 0, 0, 4};
    ASSERT_EQ(InfoMgrCacheState(&emptied), 0u);
    EXPECT_EQ(m_kept.find(h(kC)), nullptr);
}

TEST_F(KeptForPass, TheNextReenumerationAndAListingThatFailedOnTheWayFindNothing) {
    {
        Core::ReenumerationPass::Scope pass;
        walk(kC);
        m_kept.keep(h(kC), m_value);
        ASSERT_EQ(m_kept.find(h(kC)), m_value);
    }
    Core::ReenumerationPass::Scope next;
    walk(kC);
    EXPECT_EQ(m_kept.find(h(kC)), nullptr) << "kept in the re-enumeration before";

    g_library.failingIndexes = {1};
    walk(kD);
    m_kept.keep(h(kD), m_value);
    EXPECT_EQ(m_kept.find(h(kD)), nullptr) << "a listing that failed on the way stands for nothing";
}

}  // namespace
