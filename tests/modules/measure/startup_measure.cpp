// Measures what one start-up costs: the first CQRMModRoot::pModRoot of a process against the
// simulated library, run after run in fresh processes over one state. Prints the CPU time of
// the registration and of the whole start-up, and the library's calls by entry point.
//
//     startup_measure <topology.json> [runs]
//
// with the counting library first on LD_LIBRARY_PATH and KDX_COUNTED_LIBRARY naming the
// simulated library (scripts/measure-startup.sh sets both).
#include <dlfcn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/infomgr_binding.h"
#include "modules/cqrmmodroot.h"
#include "modules/qrmcommon.h"

namespace {

const char* const kEntries[] = {"InitStatus",     "OpenObject",    "CloseObject",   "EnumObject",
                                "GetObjectInfo",  "SetObjectInfo", "ControlObject", "UnregisterObject",
                                "RegisterObject", "LockObject",    "UnlockObject"};
const int kEntryCount = 11;

struct Run {
    double registrationSeconds;
    double startUpSeconds;
    unsigned long calls[kEntryCount];
};

double cpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void countedCalls(unsigned long* counts) {
    void* library = dlopen("libtslimgr.so", RTLD_NOW | RTLD_NOLOAD);
    auto read = library ? reinterpret_cast<void (*)(unsigned long*)>(dlsym(library, "KdxCountedCalls")) : nullptr;
    std::fill(counts, counts + kEntryCount, 0);
    if (read) read(counts);
    if (library) dlclose(library);
}

// One start-up in this process; the library is bound and its state opened first, so neither
// counts as start-up.
Run measureOnce() {
    Run run{};
    InfoMgrInitStatus();
    unsigned long before[kEntryCount];
    countedCalls(before);
    const double start = cpuSeconds();
    QRMCommon::RegisterOperations();
    const double registered = cpuSeconds();
    CQRMModRoot::pModRoot(false);
    const double done = cpuSeconds();
    countedCalls(run.calls);
    for (int i = 0; i < kEntryCount; ++i) run.calls[i] -= before[i];
    run.registrationSeconds = registered - start;
    run.startUpSeconds = done - start;
    return run;
}

bool runInChild(Run& run) {
    int channel[2];
    if (pipe(channel) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        const Run measured = measureOnce();
        const bool written = write(channel[1], &measured, sizeof(measured)) == static_cast<ssize_t>(sizeof(measured));
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    const bool read = ::read(channel[0], &run, sizeof(run)) == static_cast<ssize_t>(sizeof(run));
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <topology.json> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char directory[] = "/tmp/kdx-startup-measure-XXXXXX";
    if (!mkdtemp(directory)) return 1;
    const std::string database = std::string(directory) + "/state.db";
    setenv("KDXSIM_DB", database.c_str(), 1);
    setenv("KDXSIM_TOPOLOGY", argv[1], 1);

    std::vector<Run> measured;
    for (int i = 0; i < runs + 1; ++i) {
        Run run;
        if (!runInChild(run)) {
            std::fprintf(stderr, "run %d failed\n", i);
            return 1;
        }
        if (i > 0) measured.push_back(run);  // the first run seeds the state
    }
    std::sort(measured.begin(), measured.end(),
              [](const Run& a, const Run& b) { return a.startUpSeconds < b.startUpSeconds; });
    const Run& median = measured[measured.size() / 2];
    std::printf("start-up on %s, median of %d runs\n", argv[1], runs);
    std::printf("  CPU time, registration: %.4f s\n", median.registrationSeconds);
    std::printf("  CPU time, whole start-up (registration, root, mask, cache, first discovery): %.4f s\n",
                median.startUpSeconds);
    unsigned long total = 0;
    for (int i = 0; i < kEntryCount; ++i) {
        total += median.calls[i];
        if (median.calls[i] != 0) std::printf("  InfoMgr%-17s %lu calls\n", kEntries[i], median.calls[i]);
    }
    std::printf("  library calls in all:     %lu\n", total);
    std::system((std::string("rm -rf '") + directory + "'").c_str());
    return 0;
}
