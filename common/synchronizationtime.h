// Sleeping and timing: the millisecond sleep and the processor-time stopwatch.
#pragma once

#include <ctime>
#include <optional>

namespace Common {
namespace Synchronization {

// Sleeps for the milliseconds given (the microsecond count wraps above
// 4,294,967 ms); a signal ends it early.
void Sleep(unsigned int milliseconds);

// Stopwatch of the processor time of the whole process (all threads); time
// spent sleeping does not count.
class Timer {
public:
    Timer();
    ~Timer();

    void Reset();
    float elapsedSeconds();

private:
    clock_t m_start;
};

// A stopwatch started only when its time will be reported: the processor clock is read through a
// system call, too dear for every request or operation when nobody reports the time.
class ReportedTimer {
public:
    explicit ReportedTimer(bool reported) {
        if (reported) m_timer.emplace();
    }
    bool running() const { return m_timer.has_value(); }
    // The seconds since the start; 0 when the stopwatch was not started.
    float elapsedSeconds() { return m_timer ? m_timer->elapsedSeconds() : 0.0f; }

private:
    std::optional<Timer> m_timer;
};

}  // namespace Synchronization
}  // namespace Common
