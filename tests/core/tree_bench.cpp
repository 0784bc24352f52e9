// Figures for a tree of 10,000 devices with 40 attributes each: a downward
// finder search, an attribute lookup and a full re-enumeration with scripted
// discover, read, association and write operations.

#include <benchmark/benchmark.h>

#include "core/devicefinder.h"
#include "testtree.h"

using namespace TestTree;

namespace {

const int kControllers = 10;
const int kArraysPerController = 10;
const int kDrivesPerController = 989;  // 1 + 10 x (1 + 10 + 989) = 10,001 devices
const int kExtraAttributes = 38;       // with type and key: 40 per device

// Values contain the key, so they differ between devices: "ATTR_NAME_BENCH_20" on key "5-500"
// holds "5-500-20".
std::map<std::string, std::string> attributesFor(const std::string& key) {
    std::map<std::string, std::string> attributes;
    for (int i = 0; i < kExtraAttributes; ++i)
        attributes["ATTR_NAME_BENCH_" + std::to_string(i)] = key + "-" + std::to_string(i);
    return attributes;
}

struct BenchTree {
    DevicePtr root{new Root()};

    // Bindings and script must both be complete before the Reenumerate at the end, because the
    // discover operations it runs take their children from the script.
    BenchTree() {
        Hardware& hw = Hardware::instance();
        hw.reset();
        clearRegistries();
        bind(Root::operations(), new ScriptedDiscover());
        bind(Controller::operations(), new ScriptedDiscover());
        bind(Controller::operations(), new ScriptedWrite());
        bind(Array::operations(), new ScriptedAssociation());
        bind(Drive::operations(), new ScriptedRead());
        for (int c = 0; c < kControllers; ++c) {
            const std::string controller = std::to_string(c);
            hw.children["MR:0"].push_back({"controller", controller, attributesFor(controller)});
            // This reference stays valid while further controllers are added, since inserting into
            // a std::map does not move existing entries.
            std::vector<ChildRecord>& below = hw.children["AC:" + controller];
            for (int a = 0; a < kArraysPerController; ++a) {
                const std::string key = controller + "-" + std::to_string(a);
                below.push_back({"array", key, attributesFor(key)});
            }
            for (int d = 0; d < kDrivesPerController; ++d) {
                const std::string key = controller + "-" + std::to_string(d);
                std::map<std::string, std::string> attributes = attributesFor(key);
                // Deals the drives out in turn: drive 503 of controller 5 goes to array "5-3".
                // With 989 drives, arrays 0 to 8 get 99 each and array 9 gets 98.
                attributes["ARRAY"] = controller + "-" + std::to_string(d % kArraysPerController);
                below.push_back({"drive", key, attributes});
            }
        }
        root->Reenumerate(Core::ReenumeratePredicate());
    }
    ~BenchTree() {
        Core::OperationReturnList none;
        // Arrays and drives are linked on both sides, so the links are dissolved while the root is
        // still there to start from.
        root->DeleteAssociationsFor(root, Core::ReenumeratePredicate(), none);
        root = DevicePtr();
        clearRegistries();
    }
};

BenchTree& tree() {
    // Built on first use and shared by all the benchmarks. It is never deleted, so no teardown
    // runs at exit, when the static registries may already be gone.
    static BenchTree* shared = new BenchTree();
    return *shared;
}

void BM_FinderDownToLastDrive(benchmark::State& state) {
    DevicePtr root = tree().root;
    // Gives "9-988", the last drive listed under the last controller.
    const std::string last = std::to_string(kControllers - 1) + "-" + std::to_string(kDrivesPerController - 1);
    for (auto _ : state) {
        // A new finder per pass, so the time includes setting up its criteria.
        Core::DeviceFinder finder(root);
        finder.AddAttribute(Attribute(TYPE(), DriveTag::type()));
        finder.AddAttribute(Attribute(KEY(), last.c_str()));
        DevicePtr found = finder.find(Core::DeviceFinder::DOWN);
        if (found.get() == nullptr) state.SkipWithError("drive not found");
        benchmark::DoNotOptimize(found.get());
    }
    state.counters["devices"] = 1 + kControllers * (1 + kArraysPerController + kDrivesPerController);
}
BENCHMARK(BM_FinderDownToLastDrive)->Unit(benchmark::kMillisecond);

void BM_AttributeLookup(benchmark::State& state) {
    // Found once, outside the timed loop. Both ids must exist, 5 being below kControllers and 500
    // below kDrivesPerController, or child() returns null and is dereferenced.
    DevicePtr drive = child(*child(*tree().root, "AC:5"), "PD:5-500");
    for (auto _ : state) {
        Common::string value = drive->getValueFor("ATTR_NAME_BENCH_20");
        benchmark::DoNotOptimize(value.c_str());
    }
}
BENCHMARK(BM_AttributeLookup)->Unit(benchmark::kNanosecond);

void BM_FullReenumeration(benchmark::State& state) {
    // tree() has already enumerated once, so the loop times passes over a populated tree, not the
    // first build.
    DevicePtr root = tree().root;
    for (auto _ : state) {
        Core::OperationReturnList returns = root->Reenumerate(Core::ReenumeratePredicate());
        benchmark::DoNotOptimize(returns.size());
    }
}
BENCHMARK(BM_FullReenumeration)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
