// Sleeping and timing: the millisecond sleep and the processor-time stopwatch.
#pragma once

#include <ctime>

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

}  // namespace Synchronization
}  // namespace Common
