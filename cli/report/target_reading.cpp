/*
 * Judges whether a target's setting changed between two readings, and builds the readers that take
 * such readings from the device tree as it stands. Each factory returns a function that fills in
 * the values it finds; the readers for spares and presentation also mark a reading as not whole
 * where the reads beneath it failed. The comparison trusts a difference between two values first,
 * and takes a missing value for a change only when both readings are whole.
 */
#include "cli/report/target_reading.h"

#include <algorithm>

#include "cli/model/drivelistelements.h"
#include "cli/model/target_search.h"
#include "storage/discovery_support.h"
#include "text/keys.h"

CTargetReading::Verdict CTargetReading::since(const CTargetReading& before, bool reread) const {
    // A member left out by a failed read would turn "a,b," into "a," and look like a change, so
    // these values are not even compared without a good re-read.
    if (members && !reread) return kNotKnown;
    // A value read on both sides that differs was read afresh: a failed read publishes nothing.
    for (const auto& value : before.values) {
        const auto now = values.find(value.first);
        if (now != values.end() && now->second != value.second) return kChanged;
    }
    // With nothing noted before, there is nothing to compare, so an empty earlier reading ends as
    // kNotKnown too.
    const bool known = reread && whole && before.whole && !before.values.empty();
    if (!known) return kNotKnown;
    // Read whole, a value that is no longer there is gone.
    for (const auto& value : before.values)
        if (values.find(value.first) == values.end()) return kChanged;
    return kUnchanged;
}

namespace {

// The parent is asked for its type only once hasParent() holds; a controller without a storage
// system above it is its own holder.
DevicePtr settingsHolder(const DevicePtr& target) {
    const bool inStorageSystem = CMFacade::isTargetType(target, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) &&
                                 target->hasParent() &&
                                 CMFacade::isTargetType(target->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    return inStorageSystem ? target->pParent() : target;
}

// The unique ids of the devices associated with the device, as one value.
CTargetReading associatedWith(const DevicePtr& device, const char* association) {
    CTargetReading reading;
    reading.members = true;
    std::vector<std::string> ids;
    for (const DevicePtr& member : TargetSearch::associated(device, association))
        ids.push_back(attributeText(member, ATTR_NAME_UNIQUE_ID));
    // Sorting makes the order of the association irrelevant: members B, A and A, B both give
    // "A,B,".
    std::sort(ids.begin(), ids.end());
    std::string listed;
    for (const std::string& id : ids) listed += id + ",";
    // The value is entered even with no members, so that the first member gained shows as a
    // difference.
    reading.values[association] = listed;
    return reading;
}

}  // namespace

TargetReader TargetReadings::attributes(std::vector<std::string> names) {
    return [names](const DevicePtr& target) {
        CTargetReading reading;
        if (!target.get()) return reading;
        const DevicePtr holder = settingsHolder(target);
        for (const std::string& name : names) {
            // The source is chosen name by name, so one reading may mix values of the holder and
            // of the target. A name neither has stays absent.
            const DevicePtr& source = holder->hasAttribute(name.c_str()) ? holder : target;
            if (source->hasAttribute(name.c_str())) reading.values[name] = attributeText(source, name.c_str());
        }
        return reading;
    };
}

TargetReader TargetReadings::spares() {
    return [](const DevicePtr& target) {
        const DevicePtr array = target.get() ? CMFacade::array(target) : target;
        if (!array.get()) return CTargetReading();
        // The drives' roles come from the reading of every drive of the controller.
        if (allDrivesRead(array)) return associatedWith(array, ASSOCIATION_SPARE_DRIVE);
        CTargetReading unread;
        unread.whole = false;
        return unread;
    };
}

TargetReader TargetReadings::associated(const char* association) {
    // Only the pointer is captured, so the name must outlive the reader, as a constant does.
    return [association](const DevicePtr& target) {
        return target.get() ? associatedWith(target, association) : CTargetReading();
    };
}

TargetReader TargetReadings::presented(TargetReader reader) {
    return [reader](const DevicePtr& target) {
        const DevicePtr storageSystem = target.get() ? CMFacade::storagesystem(target) : target;
        if (storageSystem.get() && DiscoverySupport::presentationNotAllRead(*storageSystem)) {
            CTargetReading unread;
            unread.whole = false;
            return unread;
        }
        return reader(target);
    };
}
