/*
 * Routes SCSI command pauses through one process-wide function pointer, which is never null
 * because a null argument is swapped for the real sleep.
 */
#include "commands/scsipause.h"

#include "common/synchronizationtime.h"

namespace {

void realSleep(unsigned int milliseconds) { Common::Synchronization::Sleep(milliseconds); }

ScsiPause::Pause g_pause = realSleep;

}  // namespace

ScsiPause::Pause ScsiPause::set(Pause pause) {
    Pause previous = g_pause;
    g_pause = pause ? pause : realSleep;
    return previous;
}

void ScsiPause::pause(unsigned int milliseconds) { g_pause(milliseconds); }
