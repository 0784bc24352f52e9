/*
 * Sleeps through usleep and measures time as differences of clock().
 */
#include "common/synchronizationtime.h"

#include <unistd.h>

namespace Common {
namespace Synchronization {

void Sleep(unsigned int milliseconds) { usleep(milliseconds * 1000u); }

Timer::Timer() { Reset(); }

Timer::~Timer() {}

void Timer::Reset() { m_start = clock(); }

// POSIX clock() counts millionths of a second: a difference of 2500000 gives 2.5.
float Timer::elapsedSeconds() { return static_cast<float>(static_cast<double>(clock() - m_start) / 1000000.0); }

}  // namespace Synchronization
}  // namespace Common
