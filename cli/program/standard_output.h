// Standard output as the run writes it: straight to its descriptor, with the first write the
// system refuses (a full disk, a closed descriptor) kept with its reason, so that a listing that
// never reached its reader cannot end as a success.
#pragma once

#include <string>

// Points std::cout at descriptor 1. A descriptor 1 or 2 that is closed is held open on /dev/null
// for reading, so that writes to it still fail and no file the run opens later takes its number.
// Called once, before anything is printed.
void watchStandardOutput();

// Empty while everything printed so far has been written whole; otherwise the system's reason
// for the first write it refused.
std::string standardOutputFailure();
