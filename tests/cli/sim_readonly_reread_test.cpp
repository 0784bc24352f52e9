// The re-read of a command line that only reads, against the simulated library: it sends the
// requests of a re-read that registers every write operation, and once what it left out is
// registered the tree offers and refuses the same operations as after that re-read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cli/targets/readonlyreenumeratepredicate.h"
#include "cli/targets/writinglinereenumeratepredicate.h"
#include "core/deviceoperation.h"
#include "core/kelmmod.h"
#include "tests/cli/sim_discovered_tree.h"

namespace sim_readonly_reread_test {

typedef std::tuple<std::string, uintptr_t, uint32_t, uint32_t, int64_t, uint32_t, uint32_t, std::string, uint32_t>
    Request;

// What each device offers and the operations it gives a reason for, by unique id.
typedef std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> Registrations;

class SimReadOnlyReread : public SimDiscoveredTree, public ::testing::WithParamInterface<const char*> {
protected:
    // The units below the root re-read as target selection re-reads them after start-up: on what
    // discovery left in the cache (the first line of a program) or with the unit's cached answers
    // emptied first (a later line); the requests of the re-reads.
    std::vector<Request> reread(const Core::ReenumeratePredicate& predicate, bool emptied) {
        // A tree whose root offers the cache settings; the command cache on and empty; then a
        // fresh tree discovered as start-up discovers it, down to the units.
        discover();
        QRMCommon::ClearCacheModCache(root);
        dropLinks(root);
        while (root->beginChild() != root->endChild()) root->clear(*root->beginChild());
        root->Reenumerate(Interface::StorageMod::DefaultReenumeratePredicate(root));
        const std::size_t before = requestLog().size();
        for (Core::DeviceIterator it = root->beginChild(); it != root->endChild(); ++it) {
            if (!CMFacade::isTargetType(*it, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) &&
                !CMFacade::isTargetType(*it, ATTR_VALUE_TYPE_STORAGE_SYSTEM))
                continue;
            if (emptied) QRMCommon::ClearCacheModCache(*it);
            (*it)->Reenumerate(predicate);
        }
        std::vector<Request> sent;
        const std::vector<LoggedRequest> log = requestLog();
        for (std::size_t i = before; i < log.size(); ++i) {
            const LoggedRequest& r = log[i];
            sent.emplace_back(r.call, r.handle, r.code, r.direction, r.opcode, r.detail, r.unit, r.cdb, r.length);
        }
        return sent;
    }

    static void collect(const DevicePtr& device, Registrations& into) {
        std::vector<std::string> offered, refused;
        for (Core::OperationIterator it = device->beginOperation(); it != device->endOperation(); ++it)
            offered.push_back((*it)->name().c_str());
        for (Core::ReasonIterator it = device->beginUnavailableOperationReason();
             it != device->endUnavailableOperationReason(); ++it)
            refused.push_back(
                (*it)->getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_OPERATION_NAME).c_str());
        into[device->toString().c_str()] = {offered, refused};
        for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) collect(*it, into);
    }
    static bool offeredAnywhere(const Registrations& registrations, const char* operation) {
        for (const auto& device : registrations)
            for (const std::string& name : device.second.first)
                if (name == operation) return true;
        return false;
    }
    Registrations registrations() const {
        Registrations found;
        collect(root, found);
        return found;
    }
};

TEST_P(SimReadOnlyReread, SendsTheSameRequestsAndRegistersTheRestLater) {
    useTopologyFile(shippedTopology(GetParam()));
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "cache emptied before the re-read" : "cache as discovery left it");
        const std::vector<Request> full = reread(Core::ReenumeratePredicate(), emptied);
        const Registrations everything = registrations();
        ASSERT_FALSE(full.empty());

        const std::vector<Request> reading = reread(ReadOnlyReenumeratePredicate(), emptied);
        EXPECT_EQ(full, reading);
        const Registrations reduced = registrations();
        EXPECT_NE(everything, reduced);
        // The reading itself keeps the operations it uses.
        EXPECT_TRUE(offeredAnywhere(reduced, OPERATION_WRITE_CACHE_SETTINGS));

        // The checks run now ask nothing of the hardware: those that do ran with the re-read.
        const std::size_t sent = requestLog().size();
        root->RegisterLeftOutWriteOperations();
        EXPECT_EQ(sent, requestLog().size());
        EXPECT_EQ(everything, registrations());
    }
}

// A line that may write re-reads with the requests of a full re-read too, and the checks it leaves
// until asked for read the tree alone: after a write has emptied the cached answers they send
// nothing, and decide what the full re-read decided.
TEST_P(SimReadOnlyReread, AWritingLineSendsTheSameRequestsAndItsLaterChecksAskNothingAfterAWrite) {
    useTopologyFile(shippedTopology(GetParam()));
    const std::vector<Request> full = reread(Core::ReenumeratePredicate(), false);
    const Registrations everything = registrations();
    ASSERT_FALSE(full.empty());

    EXPECT_EQ(full, reread(WritingLineReenumeratePredicate(), false));
    for (Core::DeviceIterator it = root->beginChild(); it != root->endChild(); ++it) QRMCommon::ClearCacheModCache(*it);
    const std::size_t sent = requestLog().size();
    EXPECT_EQ(everything, registrations());
    EXPECT_EQ(sent, requestLog().size());
}

INSTANTIATE_TEST_SUITE_P(Shipped, SimReadOnlyReread,
                         ::testing::Values("default.json", "storage-system.json", "variety.json", "two-paths.json",
                                           "discovery.json"));

}  // namespace sim_readonly_reread_test
