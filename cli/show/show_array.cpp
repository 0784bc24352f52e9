// The array lines of the show listings and the headings that group drives by array.
#include "cli/words/clihelpers.h"
#include "cli/show/clisort.h"
#include "cli/show/drive_place.h"
#include "cli/show/showop.h"
#include "cli/model/target_search.h"
#include "common/conversion.h"
#include "storage/array_space.h"
#include "storage/discovery_support.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

namespace A = Interface::StorageMod::Array;
namespace PD = Interface::StorageMod::PhysicalDrive;

// The first device of the association; an empty pointer when it holds none.
DevicePtr firstAssociated(const DevicePtr& device, const char* name) {
    const std::vector<DevicePtr> devices = TargetSearch::associated(device, name);
    return devices.empty() ? DevicePtr() : devices.front();
}

bool isAssignedPhysicalDrive(const DevicePtr& device) {
    return CMFacade::isTargetType(device, ATTR_VALUE_TYPE_PHYSICAL_DRIVE) &&
           device->hasAttribute(ATTR_NAME_DRIVE_TYPE) &&
           attributeText(device, ATTR_NAME_DRIVE_TYPE) != ATTR_VALUE_DRIVE_TYPE_UNASSIGNED;
}

unsigned long long numberOf(const DevicePtr& device, const char* name) {
    return Conversion::toNumber<unsigned long long>(Common::string(attributeText(device, name).c_str()));
}

// What an array shows when one of its data drives failed its identify: its reading, made
// without that drive, holds no interface and no unused space, so both come from its other data
// drives as the reading takes them (the interface of the last, the blocks of the smallest), empty
// where none was read. A drive that answered as failed leaves the array the unused space its
// reading gives.
struct CSpaceOfReadDrives {
    bool applies = false;
    std::string interface;
    std::string freeBlocks;
};

CSpaceOfReadDrives spaceOfReadDrives(const DevicePtr& array) {
    CSpaceOfReadDrives space;
    // The array's own reading may have been made without a drive that answered its own read.
    space.applies = array->hasPrivateAttribute(DiscoverySupport::kDriveIdentifyFailed);
    const std::vector<DevicePtr> drives = TargetSearch::associated(array, ASSOCIATION_DATA_DRIVE);
    bool read = false;
    bool failed = false;
    unsigned long long smallest = 0;
    unsigned long long reserved = 0;
    for (const DevicePtr& drive : drives) {
        if (drive->hasPrivateAttribute(DiscoverySupport::kDriveIdentifyFailed)) {
            space.applies = true;
            continue;
        }
        failed = failed || hasAttributeValue(drive, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_FAILED);
        const unsigned long long blocks = numberOf(drive, ATTR_NAME_TOTAL_BLOCKS);
        if (!read || blocks < smallest) {
            smallest = blocks;
            reserved = numberOf(drive, PD::ATTR_NAME_RIS_BLOCKS);
        }
        space.interface = attributeText(drive, ATTR_NAME_INTERFACE);
        read = true;
    }
    if (!space.applies || !read) return space;
    space.freeBlocks = failed ? attributeText(array, ATTR_NAME_FREE_BLOCKS)
                              : std::to_string(ArraySpace::freeBlocks(
                                    smallest, reserved, numberOf(array, A::ATTR_NAME_NEXT_DATA_OFFSET), drives.size()));
    return space;
}

}  // namespace

void CShowOp::ShowArray(const DevicePtr& array) {
    if (m_config && !m_arrayBreakDone) {
        m_printer.print_ln("");
        m_arrayBreakDone = true;
    }
    const std::string lastTitle = m_lastControllerTitle;
    m_printer.print(controllerTitleOf(array));
    if (m_lastControllerTitle != lastTitle) m_printer.print_ln("");

    const CSpaceOfReadDrives space = spaceOfReadDrives(array);
    // The array's own value, or the one its read drives give, or the mark where they give none.
    const auto showSpace = [&](const char* name, const std::string& given, const std::string& unknown,
                               const std::string& label, const std::string& suffix, unsigned indent) {
        if (!space.applies) {
            Show(array, name, label, suffix, indent, 0);
            return;
        }
        const std::string shown = given.empty() ? unknown
                                                : CLI_HELPERS::textOf(Common::GUITranslator::getDisplayValue(
                                                      name, Common::string(given.c_str()), ATTR_VALUE_TYPE_ARRAY));
        m_printer.print(std::string(3 * indent, ' ') + label + shown + suffix);
    };
    const std::string unknownSpace = std::string(kUnknownValue) + " MB";
    if (m_detail) {
        Show(array, ATTR_NAME_ARRAY_LABEL, "Array: ", "\n", 1, 0);
        showSpace(ATTR_NAME_INTERFACE, space.interface, kUnknownValue, "Interface Type: ", "\n", 2);
        showSpace(ATTR_NAME_FREE_BLOCKS, space.freeBlocks, unknownSpace, "Unused Space: ", "\n", 2);
        Show(array, ATTR_NAME_STATUS, "Status: ", "\n", 2, 0);
        Show(array, ATTR_NAME_MULTI_DOMAIN_STATUS, "MultiDomain Status: ", "\n", 2, 0);
    } else {
        Show(array, ATTR_NAME_ARRAY_LABEL, "   array ", CLI_NULL, 0, 0);
        showSpace(ATTR_NAME_INTERFACE, space.interface, kUnknownValue, " (", CLI_COMMA + " ", 0);
        showSpace(ATTR_NAME_FREE_BLOCKS, space.freeBlocks, unknownSpace, "Unused Space: ", ")\n", 0);
    }

    if (m_config) {
        m_ldBreakDone = false;
        m_pdBreakDone = false;
    }
}

std::string CShowOp::arrayTitle(const DevicePtr& device) {
    std::string result;
    if (hasAttributeValue(device, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) &&
        m_lastArrayTitle != ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) {
        m_lastArrayTitle = ATTR_VALUE_DRIVE_TYPE_UNASSIGNED;
        result = "\n   unassigned\n\n";
    }
    // The configuration listing prints each array's own line ahead of its drives.
    if (m_config) return result;

    DevicePtr current = device;
    while (current->hasParent()) {
        DevicePtr next;
        if (isAssignedPhysicalDrive(current)) {
            if (current->hasAssociation(ASSOCIATION_DATA_DRIVE)) {
                next = firstAssociated(current, ASSOCIATION_DATA_DRIVE);
            } else if (current->hasAssociation(ASSOCIATION_TRANSIENT_DATA_DRIVE)) {
                next = firstAssociated(current, ASSOCIATION_TRANSIENT_DATA_DRIVE);
            } else if (current->hasAssociation(ASSOCIATION_SPARE_DRIVE)) {
                next = CLI_SORT::SparesArrayUnder(current, m_lastArrayTitle);
                // Every array this spare serves has had its turn: it is listed under none.
                if (attributeText(next, ATTR_NAME_UNIQUE_ID) == attributeText(current, ATTR_NAME_UNIQUE_ID))
                    return std::string();
            }
        }
        if (!next.get()) next = current->pParent();

        if (CMFacade::isTargetType(next, ATTR_VALUE_TYPE_ARRAY) && next->hasAttribute(ATTR_NAME_ARRAY_NUMBER) &&
            attributeText(next, ATTR_NAME_ARRAY_NUMBER) != m_lastArrayTitle) {
            m_lastArrayTitle = attributeText(next, ATTR_NAME_ARRAY_NUMBER);
            result = "\n   array " + attributeText(next, ATTR_NAME_ARRAY_LABEL);
            if (hasAttributeValue(next, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_FAILED)) result += " (Failed)";
            result += "\n\n";
        }
        current = next;
    }
    return result;
}
