// CPU time of one request to the simulated library on the large topology: what every command
// of a discovery or report run costs before the product's own work.
#include "io/infomgr_abi.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Opens the simulated library as a client would and keeps what the benchmarks share: its entry
// points, the first local controller and the handles of that controller's physical drives. A
// request that fails ends the program, since the time of a refused request would be no measure of
// an answered one.
struct Library {
    PFN_InfoMgrInitStatus init = nullptr;
    PFN_InfoMgrOpenObject open = nullptr;
    PFN_InfoMgrEnumObject enumerate = nullptr;
    PFN_InfoMgrGetObjectInfo info = nullptr;
    PFN_InfoMgrControlObject control = nullptr;
    IMHANDLE controller = nullptr;
    std::vector<IMHANDLE> drives;
    std::string dir;

    Library() {
        // An array, not a pointer to the literal, because mkdtemp writes the name it chose over
        // the X characters.
        char pattern[] = "/tmp/kdxsim-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        dir = pattern;
        // Both variables are set before the library is opened and initialised, so they are in
        // place whenever it reads them. The new directory means that no state of an earlier run is
        // picked up.
        setenv("KDXSIM_DB", (dir + "/state.db").c_str(), 1);
        setenv("KDXSIM_TOPOLOGY", KDXSIM_TOPOLOGY_DIR "/large.json", 1);
        void* handle = dlopen(InfoMgr::kLibraryName, RTLD_NOW);
        if (!handle) {
            std::fprintf(stderr, "%s\n", dlerror());
            std::abort();
        }
        init = reinterpret_cast<PFN_InfoMgrInitStatus>(dlsym(handle, "InfoMgrInitStatus"));
        open = reinterpret_cast<PFN_InfoMgrOpenObject>(dlsym(handle, "InfoMgrOpenObject"));
        enumerate = reinterpret_cast<PFN_InfoMgrEnumObject>(dlsym(handle, "InfoMgrEnumObject"));
        info = reinterpret_cast<PFN_InfoMgrGetObjectInfo>(dlsym(handle, "InfoMgrGetObjectInfo"));
        control = reinterpret_cast<PFN_InfoMgrControlObject>(dlsym(handle, "InfoMgrControlObject"));
        if (init() != 0) std::abort();
        IMHANDLE root = nullptr;
        open(nullptr, InfoMgr::kClassLocalArrayControllers, &root, 0, 0);
        enumerate(root, InfoMgr::kEnumHostDevices, 0, &controller, 0, 0);
        IMHANDLE drive = nullptr;
        // Handles are asked for by index from 0 until a call returns nonzero, which marks the end
        // of the list.
        for (uint32_t i = 0; enumerate(controller, InfoMgr::kEnumPhysicalDrives, i, &drive, 0, 0) == 0; ++i)
            drives.push_back(drive);
    }
    ~Library() { std::system(("rm -rf " + dir).c_str()); }

    // Sends one read and checks two results: the return value says whether the call worked,
    // bScsiStatus whether the controller accepted the command. Filling in the request is part of
    // the time measured.
    void bmic(uint8_t opcode, uint32_t detail, uint16_t unit, std::vector<uint8_t>& buffer) {
        uint8_t sense[32] = {};
        _INFOMGR_BMIC_REQUEST r{};
        r.bOpcode = opcode;
        r.dwDetail = detail;
        r.wUnit = unit;
        r.pBuffer = buffer.data();
        r.dwBufferLength = static_cast<uint32_t>(buffer.size());
        r.pSenseBuffer = sense;
        r.dwSenseLength = sizeof(sense);
        uint32_t size = sizeof(r);
        if (control(controller, InfoMgr::kControlBmic, InfoMgr::kDirectionFromDevice, &r, &size, nullptr, 0) != 0 ||
            r.bScsiStatus != 0)
            std::abort();
    }
};

Library& library() {
    // Built on first use and destroyed at program exit, when the temporary directory goes. Each
    // benchmark fetches it before its loop, so loading the topology is not timed.
    static Library instance;
    return instance;
}

void bmicRead(benchmark::State& state, uint8_t opcode, uint32_t detail, uint16_t unit, size_t length) {
    Library& lib = library();
    // Allocated once outside the loop, to keep the allocation out of the measured time.
    std::vector<uint8_t> buffer(length);
    for (auto _ : state) {
        lib.bmic(opcode, detail, unit, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void IdentifyController(benchmark::State& state) { bmicRead(state, 0x11, 0, 0, 1024); }
// 140 goes into the top byte of the detail, giving 0x8C000000. The literal is unsigned because
// that value does not fit a signed 32-bit int.
void IdentifyPhysicalDrive(benchmark::State& state) { bmicRead(state, 0x15, 140u << 24, 0, 2048); }
void LogicalDriveStatus(benchmark::State& state) { bmicRead(state, 0x12, 0, 30, 2048); }
void LogicalDriveConfiguration(benchmark::State& state) { bmicRead(state, 0x50, 0, 30, 1024); }
void BusParameters(benchmark::State& state) { bmicRead(state, 0x65, 3, 0, 1024); }
void SurfaceStatus(benchmark::State& state) { bmicRead(state, 0x70, 0, 0, 4096); }

void PhysicalLunReport(benchmark::State& state) {
    Library& lib = library();
    std::vector<uint8_t> buffer(8192);
    // Bytes 6 to 9 are the allocation length, highest byte first: 00 00 20 00 is 8192, the size of
    // the buffer. Change the two together.
    uint8_t cdb[12] = {0xC3, 0x02, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0};
    uint8_t sense[32] = {};
    for (auto _ : state) {
        // Made anew in each round because the call writes its status into the record, and size is
        // handed over by pointer too.
        _INFOMGR_SCSI_REQUEST r{};
        r.pCdb = cdb;
        r.bCdbLength = sizeof(cdb);
        r.pBuffer = buffer.data();
        r.dwBufferLength = static_cast<uint32_t>(buffer.size());
        r.pSenseBuffer = sense;
        r.dwSenseLength = sizeof(sense);
        uint32_t size = sizeof(r);
        if (lib.control(lib.controller, InfoMgr::kControlScsi, InfoMgr::kDirectionFromDevice, &r, &size, nullptr, 0) !=
                0 ||
            r.bScsiStatus != 0)
            std::abort();
        benchmark::DoNotOptimize(buffer.data());
    }
}

void DeviceIndexRecord(benchmark::State& state) {
    Library& lib = library();
    size_t i = 0;
    for (auto _ : state) {
        _INFOMGR_DEVICE_INDEX index{};
        uint32_t size = sizeof(index);
        // Steps through the drives and starts again after the last, so the figure is an average
        // over all of them and not the cost of one handle. The list must not be empty, as its size
        // is the divisor.
        if (lib.info(lib.drives[i++ % lib.drives.size()], InfoMgr::kInfoDeviceIndex, 0, &index, &size) != 0)
            std::abort();
        benchmark::DoNotOptimize(index);
    }
}

void EnumerateOnePhysicalDrive(benchmark::State& state) {
    Library& lib = library();
    uint32_t i = 0;
    for (auto _ : state) {
        IMHANDLE drive = nullptr;
        // The index runs from 0 to 145 and wraps. The large topology must have at least 146
        // physical drives on this controller, since an index past the last one fails and ends the
        // program.
        if (lib.enumerate(lib.controller, InfoMgr::kEnumPhysicalDrives, i++ % 146, &drive, 0, 0) != 0) std::abort();
        benchmark::DoNotOptimize(drive);
    }
}

BENCHMARK(IdentifyController);
BENCHMARK(IdentifyPhysicalDrive);
BENCHMARK(LogicalDriveStatus);
BENCHMARK(LogicalDriveConfiguration);
BENCHMARK(BusParameters);
BENCHMARK(SurfaceStatus);
BENCHMARK(PhysicalLunReport);
BENCHMARK(DeviceIndexRecord);
BENCHMARK(EnumerateOnePhysicalDrive);

}  // namespace

BENCHMARK_MAIN();
