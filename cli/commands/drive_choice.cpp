/*
 * Turns an expanded drive list into the drives a command may use. The list is first checked as a
 * whole, then the elements are looked up from one search root and judged by the caller's rule.
 * Drives taken are appended to chosen during the walk, so it may hold part of the list after a
 * false return.
 */
#include "cli/commands/drive_choice.h"

#include "cli/base/clierror.h"
#include "cli/report/target_run.h"
#include "core/typesearch.h"

DriveVerdict mixingRefusal(const CDriveElement& element) {
    return {DriveVerdict::refuseAndStop, "Could not add drive " + element.name() + " due to drive mixing."};
}

bool chooseListedDrives(const DevicePtr& array, const std::string& expandedList, const DriveRule& rule,
                        std::vector<DevicePtr>& chosen) {
    if (!listedDrivesKnown(array, expandedList, CTargetRun::fail)) return false;
    const DevicePtr root = driveSearchRoot(array);
    bool refused = false;
    // The drives are looked up in one walk of the tree, which holds still meanwhile.
    const Core::TypeSearch::Pass lookups;
    for (const CDriveElement& element : driveElements(expandedList)) {
        const DevicePtr drive = CMFacade::findDrive(root, element.parts, false);
        const DriveVerdict verdict = rule(drive, element);
        if (verdict.kind == DriveVerdict::take) {
            chosen.push_back(drive);
            continue;
        }
        // For an element from a range even refuseAndStop neither ends the walk nor sets refused.
        if (element.ranged()) continue;
        CTargetRun::fail(verdict.message);
        if (verdict.kind == DriveVerdict::refuseAndStop) return false;
        refused = true;
    }
    return !refused;
}
