// What the controller shows of the setting a step writes to its target: read before the command
// and again after a failure, it tells whether the step changed the target. A write that sent the
// value the target already held changed nothing, and a value that a failed read left out is no
// value: what it would have shown is not known.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/model/cmfacade.h"

struct CTargetReading {
    // The setting's values as read, by name; one not read is absent.
    std::map<std::string, std::string> values;
    // False when a read the setting's values come from could not be made whole.
    bool whole = true;
    // True when the values are the devices an association holds: a failed read leaves a device out
    // of it, where it revokes an attribute, so they count only after a re-read that succeeded.
    bool members = false;

    enum Verdict { kChanged, kUnchanged, kNotKnown };
    // The verdict on a target read as `before` at the command's start and as this after a re-read,
    // `reread` telling whether every read of that re-read succeeded.
    Verdict since(const CTargetReading& before, bool reread) const;
};

// Reads a target's setting from the tree as it stands.
using TargetReader = std::function<CTargetReading(const DevicePtr& target)>;

namespace TargetReadings {

// The attributes named, of the device that keeps the target's settings (the storage system
// that holds a controller, any other target itself), or else of the target.
TargetReader attributes(std::vector<std::string> names);
// The spare drives of the target's array.
TargetReader spares();
// The devices the target's association of that name holds.
TargetReader associated(const char* association);
// What the reader reads from the presentation reads of the target's storage system: nothing
// while one of those reads failed, since the readers then show what they do not know (every
// host in the default host mode).
TargetReader presented(TargetReader reader);

}  // namespace TargetReadings
