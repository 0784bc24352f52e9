// The paths of a drive that more than one path reaches: the active ones, then the redundant ones.
#include "cli/words/clihelpers.h"
#include "cli/show/showop.h"
#include "core/attributevalue.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

typedef Common::map<Common::string, Core::AttributeValue> PathEntries;

// The entry as "<name text>: <value> ", the value as stored.
std::string entryText(const PathEntries::const_iterator& entry) {
    return CLI_HELPERS::textOf(Common::GUITranslator::LoadStr(entry->first)) + ": " +
           CLI_HELPERS::textOf(Common::string(entry->second)) + " ";
}

}  // namespace

void CShowOp::ShowMultiPaths(const DevicePtr& drive) {
    if (!drive->hasAttribute(ATTR_NAME_MULTI_DOMAIN_PATHS)) return;
    const Common::list<Core::AttributeValue> paths = drive->getPublicValueFor(ATTR_NAME_MULTI_DOMAIN_PATHS);
    std::string active;
    std::string redundant;
    for (const Core::AttributeValue& path : paths) {
        const PathEntries entries = path;
        std::string port, box, bay, status;
        bool isActive = false;
        for (PathEntries::const_iterator entry = entries.begin(); entry != entries.end(); ++entry) {
            if (entry->first == ATTR_NAME_PORT)
                port = entryText(entry);
            else if (entry->first == ATTR_NAME_BOX)
                box = entryText(entry);
            else if (entry->first == ATTR_NAME_BAY)
                bay = entryText(entry);
            else if (entry->first == ATTR_NAME_MULTI_DOMAIN_STATUS)
                // The readers keep a path's health under this name; shown in words, as the
                // catalogue has them.
                status = CLI_HELPERS::textOf(Common::GUITranslator::LoadStr(Common::string(entry->second)));
            else if (entry->first == ATTR_NAME_IS_PATH_ACTIVE)
                isActive = entry->second == ATTR_VALUE_IS_PATH_ACTIVE_TRUE;
        }
        std::string line = "\n            " + port + box + bay;
        if (!status.empty()) line += " - " + status;
        (isActive ? active : redundant) += line;
    }
    std::string block;
    if (!active.empty()) block = "         Active Path:" + active;
    if (!redundant.empty()) {
        if (!block.empty()) block += "\n";
        block += "         Redundant Path(s):" + redundant;
    }
    if (!block.empty()) m_printer.print_ln(block);
}
