/*
 * Splits expanded drive lists into elements and decides whether discovery read enough of the
 * drives for a command to rely on them. The checks look from the configuration holder, so they
 * also cover drives outside the array or controller given. A list is first tested for choices left
 * to the program, then for the drives it names, and a doubtful read is reported as a failed
 * operation. The remaining functions collect an array's spares, drive sizes and unassigned drives,
 * and load the chosen drives into an operation.
 */
#include "cli/model/drivelistelements.h"

#include <limits>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/model/target_search.h"
#include "common/compoundlist.h"
#include "schema/array.h"
#include "schema/physicaldrive.h"
#include "storage/discovery_support.h"
#include "text/guisizeconvert.h"
#include "text/keys.h"

// An element made from an empty item has no parts, so emptiness is tested before the last part is
// read.
bool CDriveElement::ranged() const { return !parts.empty() && parts.back().find('*') != std::string::npos; }

std::string CDriveElement::name() const { return driveName(parts); }

std::vector<CDriveElement> driveElements(const std::string& expandedList) {
    std::vector<CDriveElement> elements;
    for (const std::string& item : Common::split(expandedList, ",")) {
        CDriveElement element;
        element.text = item;
        // An empty item still yields an element, without parts, so the elements keep the number
        // and order of the items.
        if (!item.empty()) element.parts = CLI_HELPERS::cli_split(item, true, ':');
        elements.push_back(element);
    }
    return elements;
}

// Without a holder there is nothing to doubt, so the answer is true.
bool allDrivesRead(const DevicePtr& device) {
    const DevicePtr holder = CMFacade::configurationHolder(device);
    return !holder.get() || !DiscoverySupport::drivesNotAllRead(*holder);
}

namespace {

// Whether a drive was read: found with its identify whole, or not found while discovery read every
// drive (it is not there).
bool driveRead(const DevicePtr& drive, bool allRead) {
    return drive.get() ? !DiscoverySupport::drivesNotAllRead(*drive) : allRead;
}

// What a command reports in place of a reason that a failed read could not tell.
bool unreadReported(CError::Report report) {
    report(CliMessage::operationFailed, "");
    return false;
}

}  // namespace

// "all", "allunassigned" and ranges let the program pick the drives, and a drive missed by
// discovery would silently drop out of that pick. Lists that only name drives pass here. The
// report is reached only when the list picks and the reading is incomplete.
bool drivesToPickFromKnown(const DevicePtr& device, const std::string& expandedList, CError::Report report) {
    bool picks = expandedList == CliWord::all || expandedList == CliWord::allunassigned;
    for (const CDriveElement& element : driveElements(expandedList)) picks = picks || element.ranged();
    return !picks || allDrivesRead(device) || unreadReported(report);
}

bool listedDrivesKnown(const DevicePtr& device, const std::string& expandedList, CError::Report report) {
    if (!drivesToPickFromKnown(device, expandedList, report)) return false;
    const DevicePtr root = CMFacade::configurationHolder(device);
    const bool allRead = allDrivesRead(device);
    // Ranged elements were covered by the first check. A named drive that is not found passes when
    // every drive was read, since it is then known to be absent. The word "all" also arrives here
    // as an element; if no drive answers to it, the complete reading already established lets it
    // pass.
    for (const CDriveElement& element : driveElements(expandedList))
        if (!element.ranged() && !driveRead(CMFacade::findDrive(root, element.parts, false), allRead))
            return unreadReported(report);
    return true;
}

DevicePtr driveSearchRoot(const DevicePtr& array) {
    return TargetSearch::storageSystemParentOr(CMFacade::controller(array));
}

// Only the first target is examined; an empty list is refused with the same message.
bool isArrayOrLogicalDriveTarget(const std::vector<DevicePtr>& targets) {
    if (!targets.empty() && (CMFacade::isTargetType(targets.front(), ATTR_VALUE_TYPE_LOGICAL_DRIVE) ||
                             CMFacade::isTargetType(targets.front(), ATTR_VALUE_TYPE_ARRAY)))
        return true;
    CError::log("The specified target must be either an array or logical drive.", "", 1);
    return false;
}

std::vector<DevicePtr> sparesOf(const DevicePtr& array, bool& failedSpare) {
    const std::vector<DevicePtr> spares = TargetSearch::associated(array, ASSOCIATION_SPARE_DRIVE);
    failedSpare = false;
    // A failed status counts only when the spare was read whole, so a partial read is not mistaken
    // for a failure. The returned list holds the spares in either case.
    for (const DevicePtr& spare : spares)
        if (hasAttributeValue(spare, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_FAILED) &&
            !DiscoverySupport::drivesNotAllRead(*spare))
            failedSpare = true;
    return spares;
}

namespace {

// The drive of that number among the drives, or an empty pointer.
DevicePtr driveNumbered(unsigned int number, const std::vector<DevicePtr>& drives) {
    for (const DevicePtr& drive : drives) {
        const Schema::PhysicalDrive* physical = dynamic_cast<const Schema::PhysicalDrive*>(drive.get());
        if (physical != nullptr && physical->physicalDriveNumber() == number) return drive;
    }
    return DevicePtr();
}

}  // namespace

// Tells whether a configured spare that is not leaving could not be read. With spares 3 and 7
// configured and 7 leaving, only 3 is examined; if it is not among the present drives and
// discovery was incomplete, the answer is true. Had discovery read every drive, 3 would be known
// to be gone and would not count.
bool unreadSpareStays(const DevicePtr& array, const std::vector<DevicePtr>& present,
                      const std::vector<DevicePtr>& leaving) {
    const Schema::Array* configured = dynamic_cast<const Schema::Array*>(array.get());
    if (configured == nullptr) return false;
    const PhysicalDriveMap& spares = configured->spareDriveList();
    const bool allRead = allDrivesRead(array);
    for (unsigned int number = 0; number < spares.size(); ++number) {
        if (!spares.test(number) || driveNumbered(number, leaving).get()) continue;
        if (!driveRead(driveNumbered(number, present), allRead)) return true;
    }
    return false;
}

// The drive must not be null, as it is dereferenced without a test.
double driveMegabytes(const DevicePtr& drive) {
    Conversion::SizeConvert::EnUnitType unit = Conversion::SizeConvert::UNIT_MB;
    return Conversion::SizeConvert::convertFromBlocks(drive->getValueFor(ATTR_NAME_TOTAL_BLOCKS), unit,
                                                      Conversion::SizeConvert::CONVERT_DEFAULT);
}

// Drives of 500, 300 and 400 MB give 300. Without data drives the result stays the largest double,
// which callers must not take for a real size.
double smallestDataDrive(const DevicePtr& array) {
    double smallest = std::numeric_limits<double>::max();
    for (const DevicePtr& drive : TargetSearch::associated(array, ASSOCIATION_DATA_DRIVE)) {
        const double size = driveMegabytes(drive);
        if (size < smallest) smallest = size;
    }
    return smallest;
}

std::vector<DevicePtr> unassignedDrives(const DevicePtr& root) {
    if (!root.get()) return std::vector<DevicePtr>();
    return TargetSearch::find(root, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_PHYSICAL_DRIVE},
                                     {ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED}});
}

// Clearing removes every earlier argument, so others the operation needs must be set after this
// call. Each drive adds one argument under the same attribute name, and an empty list leaves none.
void setDriveArguments(const OperationPtr& operation, const std::vector<DevicePtr>& drives) {
    operation->ClearArgumentList();
    for (const DevicePtr& drive : drives)
        operation->SetArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::ACTION_SET,
            Core::Attribute(ATTR_NAME_UNIQUE_ID, drive->getValueFor(ATTR_NAME_UNIQUE_ID))));
}
