// The time one request takes, for the command module's profiling log.
#pragma once

#include <optional>

#include "commands/commandmod.h"
#include "common/conversion.h"
#include "common/synchronizationtime.h"

// Started only while profiling is on: the processor clock is read through a system call, too dear
// for every request of a discovery when nobody reports the time.
class RequestStopwatch {
public:
    RequestStopwatch() {
        if (Interface::CommandMod::profilingEnabled()) m_timer.emplace();
    }
    bool running() const { return m_timer.has_value(); }
    // The seconds since the start, as the log writes them.
    Common::string elapsedText() { return Conversion::toString(m_timer->elapsedSeconds()); }

private:
    std::optional<Common::Synchronization::Timer> m_timer;
};
