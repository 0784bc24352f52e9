// What registering the write operations costs on a tree already discovered: the phase that asks
// every write operation's filter of every device, on controllers of 256 drives at most (64, 256
// and 1,024 drives: one controller of 64, one of 256, four of 256), as
// scripts/scale-topology.sh writes them. The tree is discovered once from the simulated library,
// outside the timing, with the command cache on as in the program; each iteration then registers
// the whole tree's write operations in memory.
//   LD_LIBRARY_PATH=build/sim build/tests/modules/registration_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/device.h"
#include "modules/qrmcommon.h"
#include "schema/modroot.h"
#include "storage/defaultreenumeratepredicate.h"

namespace {

typedef Common::shared_ptr<Core::Device> DevicePtr;

// A discovered tree of the given shape, its state in a folder of its own.
struct DiscoveredTree {
    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
    unsigned int devices = 0;

    DiscoveredTree(int controllers, int drives) {
        char folder[] = "/tmp/kdx-registration-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        const std::string topology = std::string(folder) + "/topology.json";
        const std::string command = std::string(KDX_SCALE_TOPOLOGY) + " " + std::to_string(controllers) + " " +
                                    std::to_string(drives) + " > " + topology;
        if (std::system(command.c_str()) != 0) std::abort();
        setenv("KDXSIM_TOPOLOGY", topology.c_str(), 1);
        setenv("KDXSIM_DB", (std::string(folder) + "/state.db").c_str(), 1);
        // As start-up does: the controllers the program may find, and the command cache on.
        QRMCommon::MaskControllers(root);
        QRMCommon::EnableCacheMod(root);
        root->Reenumerate(Interface::StorageMod::DefaultReenumeratePredicate(root));
        for (Core::DeviceIterator it = root->beginChild(); it != root->endChild(); ++it)
            (*it)->Reenumerate(Core::ReenumeratePredicate());
        devices = count(root);
    }

    static unsigned int count(const DevicePtr& device) {
        unsigned int n = 1;
        for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) n += count(*it);
        return n;
    }
};

DiscoveredTree& treeOf(int controllers, int drives) {
    static std::map<std::pair<int, int>, DiscoveredTree*> trees;
    DiscoveredTree*& tree = trees[std::make_pair(controllers, drives)];
    if (tree == nullptr) {
        QRMCommon::RegisterOperations();
        tree = new DiscoveredTree(controllers, drives);
    }
    return *tree;
}

void BM_RegisterWriteOperations(benchmark::State& state) {
    const int drives = static_cast<int>(state.range(0));
    const int controllers = drives > 256 ? drives / 256 : 1;
    DiscoveredTree& tree = treeOf(controllers, drives / controllers);
    const Core::ReenumeratePredicate everything;
    for (auto _ : state) {
        Core::OperationReturnList returns;
        tree.root->RegisterWriteOperationsFor(tree.root, everything, returns);
        benchmark::DoNotOptimize(returns.empty());
    }
    state.counters["devices"] = tree.devices;
    state.counters["per_device_us"] =
        benchmark::Counter(tree.devices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_RegisterWriteOperations)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
