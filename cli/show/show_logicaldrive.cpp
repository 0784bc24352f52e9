// The logical-drive lines of the show listings: one summary line, or the drive's labelled
// properties with its host disk, mount points, initiators, messages and member drives.
#include "cli/words/clihelpers.h"
#include "cli/show/drive_place.h"
#include "cli/show/showop.h"
#include "cli/model/target_search.h"
#include "common/compoundlist.h"
#include "common/conversion.h"
#include "core/attributevalue.h"
#include "schema/raid_levels.h"
#include "storage/discovery_support.h"
#include "text/guisizeconvert.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

const std::string kPrefix = "         ";

std::string display(const DevicePtr& drive, const char* name) {
    return CLI_HELPERS::textOf(Common::GUITranslator::getDisplayValue(name, drive->getValueFor(name), ""));
}

// The status in words; an expansion or a rebuild says how far it has come.
std::string statusText(const DevicePtr& drive) {
    const std::string raw = attributeText(drive, ATTR_NAME_STATUS);
    std::string status = display(drive, ATTR_NAME_STATUS);
    if (raw == ATTR_VALUE_STATUS_EXPANDING)
        status = CLI_HELPERS::textOf(Common::GUITranslator::LoadStr(ATTR_VALUE_STATUS_TRANSFORMING)) + ", " +
                 display(drive, ATTR_NAME_EXPAND_PERCENT_COMPLETE) + " complete";
    else if (raw == ATTR_VALUE_STATUS_RECOVERING)
        status += ", " + display(drive, ATTR_NAME_REBUILD_PERCENT_COMPLETE) + " complete";
    return status;
}

// The plain (1024-based) size text of a count of blocks given as text.
std::string extentSize(const Common::string& blocks) {
    using Conversion::SizeConvert;
    double size = 0;
    Conversion::toNumber(size, blocks);
    const unsigned long long whole =
        SizeConvert::convertToBlocks(size, SizeConvert::UNIT_BLOCKS, SizeConvert::CONVERT_UI);
    return CLI_HELPERS::textOf(SizeConvert::sizeString(whole, SizeConvert::CONVERT_UI));
}

const ShowLine kGeometry[] = {
    {"Heads: ", ATTR_NAME_HEADS, "\n"},
    {"Sectors Per Track: ", ATTR_NAME_SECTORS, "\n"},
    {"Cylinders: ", ATTR_NAME_CYLINDERS, "\n"},
    {"Stripe Size: ", ATTR_NAME_STRIPE_SIZE, "\n"},
};
const ShowLine kState[] = {
    {"MultiDomain Status: ", ATTR_NAME_MULTI_DOMAIN_STATUS, "\n"},
    {"Array Accelerator: ", ATTR_NAME_ARRAY_ACCELERATOR, "\n"},
    {"Parity Initialization Status: ", ATTR_NAME_PARITY_INITIALIZATION_STATUS, "\n"},
    {"Unique Identifier: ", ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER, "\n"},
    {"Erase Status: ", ATTR_NAME_ERASE_STATUS, "\n"},
    {"Erase Pattern: ", ATTR_NAME_ERASE_PATTERN, "\n"},
    {"Erase Percent Complete: ", ATTR_NAME_ERASE_PERCENT_COMPLETE, "%\n"},
};

// The chassis slots of the controllers the drive prefers, ";" between; empty when none has one.
std::string preferredSlots(const DevicePtr& drive) {
    std::string slots;
    if (!drive->hasAssociation(ASSOCIATION_PREFERRED_PATH)) return slots;
    for (const DevicePtr& controller : TargetSearch::associated(drive, ASSOCIATION_PREFERRED_PATH)) {
        if (!controller->hasAttribute(ATTR_NAME_IO_SLOT)) continue;
        if (!slots.empty()) slots += ";";
        slots += CMFacade::toOneIndex(attributeText(controller, ATTR_NAME_IO_SLOT));
    }
    return slots;
}

// The ids of the initiators the drive is unmasked to that have one.
std::vector<std::string> unmaskedInitiatorIds(const DevicePtr& drive) {
    std::vector<std::string> ids;
    for (const DevicePtr& initiator : TargetSearch::associated(drive, ASSOCIATION_INITIATOR_WITH_ACCESS))
        if (initiator->hasAttribute(ATTR_NAME_INITIATOR_ID))
            ids.push_back(attributeText(initiator, ATTR_NAME_INITIATOR_ID));
    return ids;
}

// The drive's messages. A message is a catalogue key, shown in its words; one the catalogue lacks
// reads as it is.
std::vector<std::string> messages(const DevicePtr& drive) {
    std::vector<std::string> texts;
    if (!drive->hasAttribute(ATTR_NAME_STATE)) return texts;
    const Common::list<Core::AttributeValue> keys = drive->getPublicValueFor(ATTR_NAME_STATE);
    for (const Core::AttributeValue& key : keys)
        texts.push_back(CLI_HELPERS::textOf(Common::GUITranslator::LoadStr(Common::string(key))));
    return texts;
}

}  // namespace

void CShowOp::ShowLD(const DevicePtr& drive) {
    const std::string status = statusText(drive);
    m_printer.print(controllerTitleOf(drive));
    if (m_config && !m_ldBreakDone) {
        m_printer.print_ln("");
        m_ldBreakDone = true;
    }
    m_printer.print(arrayTitle(drive));

    if (m_detail) {
        showLogicalDriveDetail(drive, status);
        return;
    }
    Show(drive, ATTR_NAME_DRIVE_NUMBER, "      logicaldrive ", CLI_NULL, 0, 0);
    Show(drive, ATTR_NAME_USEABLE_BLOCKS, " (", CLI_NULL, 0, 0);
    Show(drive, ATTR_NAME_RAID, CLI_COMMA + " ", CLI_NULL, 0, 0);
    m_printer.print_ln(CLI_COMMA + " " + status + ")");
}

void CShowOp::showLogicalDriveDetail(const DevicePtr& drive, const std::string& status) {
    Show(drive, ATTR_NAME_DRIVE_NUMBER, "Logical Drive: ", "\n", 2, 0);
    Show(drive, ATTR_NAME_USEABLE_BLOCKS, "Size: ", "\n", 3, 0);
    Show(drive, ATTR_NAME_RAID, "Fault Tolerance: ", "\n", 3, 0);
    if (Schema::hasParityGroups(attributeText(drive, ATTR_NAME_RAID).c_str()))
        Show(drive, ATTR_NAME_PARITY_GROUP_COUNT, "Number of Parity Groups: ", "\n", 3, 0);
    Show(drive, kGeometry, 3);
    m_printer.print_ln(kPrefix + "Status: " + status);
    Show(drive, kState, 3);
    const std::string slots = preferredSlots(drive);
    if (!slots.empty()) m_printer.print_ln(kPrefix + "Preferred Controller Chassis Slot: " + slots);
    Show(drive, ATTR_NAME_DRIVE_ACCESS_NAME, "Disk Name: ", "\n", 3, 0);
    if (drive->hasOperation(OPERATION_DISCOVER_DISK_EXTENTS)) showMountPoints(drive);
    if (drive->hasAssociation(ASSOCIATION_INITIATOR_WITH_ACCESS)) {
        m_printer.print(kPrefix + "Unmasked AdapterId's\n");
        for (const std::string& id : unmaskedInitiatorIds(drive)) m_printer.print_ln(kPrefix + "   " + id);
    }
    for (const std::string& message : messages(drive)) m_printer.print_ln("   Logical Drive Message: " + message);
    Show(drive, ATTR_NAME_LOGICAL_DRIVE_NAME, "Logical Drive Label: ", "\n", 3, 0);
    showDriveGroups(drive, ATTR_VALUE_TYPE_MIRROR_GROUP, ATTR_NAME_MIRROR_GROUP_NUMBER, "Mirror Group ");
    showDriveGroups(drive, ATTR_VALUE_TYPE_PARITY_GROUP, ATTR_NAME_PARITY_GROUP_NUMBER, "Parity Group ");
}

// Discovers the drive's host disk extents afresh and lists their mount points with sizes.
void CShowOp::showMountPoints(const DevicePtr& drive) {
    // A failed discovery still lists the extents the drive already has.
    drive->perform(drive->getOperation(OPERATION_DISCOVER_DISK_EXTENTS));
    // A walk that could not read every extent leaves the list not known, not empty.
    if (drive->hasPrivateAttribute(DiscoverySupport::kDiskExtentsUnread)) {
        m_printer.print_ln(kPrefix + "Mount Points: " + kUnknownValue);
        return;
    }
    std::string mounts;
    for (Core::DeviceIterator it = drive->beginChild(); it != drive->endChild(); ++it) {
        const DevicePtr extent = *it;
        if (!CMFacade::isTargetType(extent, ATTR_VALUE_TYPE_DISK_EXTENT) ||
            !extent->hasAttribute(ATTR_NAME_DISK_EXTENT_MOUNT_POINT))
            continue;
        const Common::CompoundList points(extent->getValueFor(ATTR_NAME_DISK_EXTENT_MOUNT_POINT), false);
        const bool sized = extent->hasAttribute(ATTR_NAME_DISK_EXTENT_SIZE);
        const std::string size = sized ? " " + extentSize(extent->getValueFor(ATTR_NAME_DISK_EXTENT_SIZE)) : "";
        for (const Common::string& point : points) {
            if (!mounts.empty()) mounts += ", ";
            mounts += CLI_HELPERS::textOf(point) + size;
        }
    }
    m_printer.print_ln(kPrefix + "Mount Points: " + (mounts.empty() ? std::string("None") : mounts));
}

// One block per group below the drive: its number, then each member drive's summary line.
void CShowOp::showDriveGroups(const DevicePtr& drive, const char* type, const char* numberName, const char* label) {
    for (const DevicePtr& group : TargetSearch::find(drive, {{ATTR_NAME_TYPE, type}})) {
        Show(group, numberName, label, ":\n", 3, 0);
        for (const DevicePtr& member : TargetSearch::associated(group, ASSOCIATION_DATA_DRIVE)) {
            m_printer.print("      ");
            CShowOp members(false, m_out, false, true, false, true, true);
            members.ShowPD(member);
        }
    }
}
