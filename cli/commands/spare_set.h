// The spares chosen for one array: the whole set its spare operation is to be handed, written
// once every check and question of the command has let it go on.
#pragma once

#include <vector>

#include "cli/model/cmfacade.h"

class CCompletionReport;

struct CSpareSet {
    DevicePtr array;
    OperationPtr operation;
    std::vector<DevicePtr> drives;

    // Hands the set to the array's operation. A failure is reported with what the report, noted
    // before the command's first write, finds changed.
    void write(const CCompletionReport& report) const;
};
