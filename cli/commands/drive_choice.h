// One walk for the commands that pick drives of an array from a drives= or spares= list: each
// element looked up below the array's controller (or its storage system) and judged by the rule
// of the command. A drive the list names itself that the rule refuses is reported; one a range
// produced is left out silently.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/model/drivelistelements.h"

// What a rule says of one element's drive.
struct DriveVerdict {
    enum Kind {
        take,
        // Refused; the other elements are still judged and the command stops after them.
        refuse,
        // Refused; the command stops at once.
        refuseAndStop,
    };
    Kind kind;
    // The refusal as reported for an element the list names itself.
    std::string message;
};

// The drive is the one found for the element, or empty when none was.
typedef std::function<DriveVerdict(const DevicePtr& drive, const CDriveElement& element)> DriveRule;

// A named drive of another kind than the array's drives, refused at once.
DriveVerdict mixingRefusal(const CDriveElement& element);

// The drives of the expanded list the rule takes, in list order; false, the reasons reported,
// when a drive the list names itself is refused or its drives are not known whole.
bool chooseListedDrives(const DevicePtr& array, const std::string& expandedList, const DriveRule& rule,
                        std::vector<DevicePtr>& chosen);
