/*
 * Tallies library calls in memory and appends the totals to a file at process exit. The first
 * countCall reads the environment variable and registers the exit handler only if it names a file;
 * later changes to the variable have no effect.
 */
#include "sim/library/call_counts.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace Sim {

namespace {

struct CallCounts {
    bool enabled = false;
    std::string path;
    std::map<std::pair<std::string, uint32_t>, unsigned long> counts;
};

void writeCounts();

// Never destroyed: the counts are written by an exit handler, and calls may still come after it.
CallCounts& callCounts() {
    static CallCounts* instance = [] {
        auto* made = new CallCounts;
        const char* path = std::getenv(kCallCountsVariable);
        made->enabled = path && *path;
        if (made->enabled) {
            made->path = path;
            std::atexit(writeCounts);
        }
        return made;
    }();
    return *instance;
}

void writeCounts() {
    CallCounts& kept = callCounts();
    // Append mode lets several processes report to one file, so a pair may occur on more than one
    // line.
    FILE* file = std::fopen(kept.path.c_str(), "a");
    if (!file) return;
    for (const auto& entry : kept.counts)
        std::fprintf(file, "%s 0x%x %lu\n", entry.first.first.c_str(), entry.first.second, entry.second);
    std::fclose(file);
    kept.counts.clear();
}

}  // namespace

void countCall(const char* entry, uint32_t code) {
    CallCounts& kept = callCounts();
    if (kept.enabled) ++kept.counts[std::make_pair(std::string(entry), code)];
}

}  // namespace Sim
