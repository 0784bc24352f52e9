#include "cli/commands/spare_set.h"

#include "cli/model/drivelistelements.h"
#include "cli/report/target_run.h"

// The bad state or size the failure message blames is a guess, given only when the controller read
// back whole shows nothing taken; otherwise the failure says what it took, or that this is not
// known.
void CSpareSet::write(const CCompletionReport& report) const {
    // A drive both present and named again is passed once: setting an argument drops its twin.
    setDriveArguments(operation, drives);
    CTargetRun::ended(array->perform(operation), report,
                      "One or more drives could not be added as spares because either they are in a bad state or are "
                      "too small for the targeted array. Check the status of the drives and make sure that the size of "
                      "each spare specified is greater than or equal to the smallest physical drive on the array.");
}
