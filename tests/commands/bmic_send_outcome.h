// What a BMIC command run against the simulated library ended with, and the
// library's transfer directions as its request log records them.
#pragma once

#include "commands/ports/bmicdevice.h"

#include <cstdint>

constexpr uint32_t LIBRARY_READ = 1;
constexpr uint32_t LIBRARY_WRITE = 2;
constexpr uint32_t LIBRARY_NONE = 3;

struct Outcome {
    bool ok;
    unsigned char senseKey;
    unsigned char asc;
    int lowLevelStatus;
};

template <class Command>
Outcome run(Command& command, BMICDevice& device) {
    const bool ok = command(device);
    return {ok, command.bSenseKey(), command.bASC(), command.i32LowLevelStatus()};
}
