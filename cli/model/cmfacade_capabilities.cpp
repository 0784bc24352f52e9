// What an operation's capability tree offers an argument, as the shell lists, matches and
// refuses it.
#include "cli/model/capabilitynodes.h"
#include "cli/words/cliwordsnames.h"
#include "cli/model/cmfacade.h"
#include "cli/words/vocabulary.h"
#include "common/conversion.h"
#include "core/capabilityfinder.h"
#include "text/guitranslator.h"
#include "text/keys.h"
#include "cli/words/clihelpers.h"

namespace {

const char kIndent[] = "   ";

using CLI_HELPERS::textOf;

// Compares the text of the mark itself, so a node whose mark reads anything other than the value
// counts as unmarked.
bool isMarked(const CapabilityPtr& node, const char* mark, const char* value) {
    return capabilityText(node, mark) == value;
}

// The class holds its bounds in blocks. The range check and the option list both take their
// megabytes from here, so the limits printed to the user are the limits accepted. The cast fixes
// them as whole numbers.
long long boundInMegabytes(const CapabilityPtr& capabilityClass, const char* bound) {
    return static_cast<long long>(wholeMegabytes(capabilityText(capabilityClass, bound)));
}

// Changes only A to Z, whatever the locale; other bytes pass through as they are. The parameter is
// a copy, so the caller's text stays intact.
std::string lowered(std::string value) {
    for (char& c : value)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return value;
}

// Searches from the root of the operation's tree, not from a choice made earlier, as takeValue
// does while it checks parameters. A null operation gives an empty pointer, which the callers turn
// into false or into the text that no options are available.
CapabilityPtr classFor(const DevicePtr& device, const OperationPtr& operation, const std::string& name) {
    if (!operation.get()) return CapabilityPtr();
    return capabilityClassOf(operation->getCapabilityPtr(device), name);
}

}  // namespace

bool CMFacade::capAttrVal(const DevicePtr& device, const OperationPtr& operation, const std::string& name,
                          std::string& value) {
    if (!operation.get()) return false;
    const CapabilityPtr root = operation->getCapabilityPtr(device);
    bool found = false;
    if (root.get() && root->hasAttribute(name.c_str())) {
        value = capabilityText(root, name);
        found = true;
    }
    // The class is read after the root so that its text replaces the root's. Reversing the two
    // steps would reverse which one wins.
    const CapabilityPtr capabilityClass = capabilityClassOf(root, name);
    if (capabilityClass.get()) {
        value = capabilityText(capabilityClass, name);
        found = true;
    }
    return found;
}

// Takes the value literally: "default", "current" and "max" are not resolved here as they are in
// hasCapOption2. A child without the attribute is passed over, so an empty value cannot match it
// by accident.
bool CMFacade::hasCapOption(const DevicePtr& device, const OperationPtr& operation, const std::string& name,
                            const std::string& value) {
    const CapabilityPtr capabilityClass = classFor(device, operation, name);
    if (!capabilityClass.get()) return false;
    for (auto it = capabilityClass->beginChild(); it != capabilityClass->endChild(); ++it)
        if ((*it)->hasAttribute(name.c_str()) && capabilityText(*it, name) == value) return true;
    return false;
}

CapabilityPtr CMFacade::hasCapOption2(const CapabilityPtr& capabilityClass, const std::string& name,
                                      const std::string& value) {
    if (!capabilityClass.get()) return CapabilityPtr();
    // A size class has one instance standing for the whole range, so its first child is the answer
    // for every accepted size. The number itself is not kept in that child; the caller still has
    // to turn it into blocks.
    if (isSizeRange(capabilityClass)) {
        if (capabilityClass->beginChild() == capabilityClass->endChild()) return CapabilityPtr();
        double requested = 0;
        if (value != CliWord::defaultValue) Conversion::toNumber(requested, Common::string(value.c_str()));
        // Both ends are included, and the request keeps its fraction. With bounds of 16 and 1000
        // MB, 16 and 1000 are accepted, while 15.5 and 1000.5 are refused.
        const bool inRange = boundInMegabytes(capabilityClass, ATTR_NAME_MINIMUM_VALUE) <= requested &&
                             requested <= boundInMegabytes(capabilityClass, ATTR_NAME_MAXIMUM_VALUE);
        if (inRange || value == CliWord::defaultValue || value == CliWord::max) return *capabilityClass->beginChild();
        return CapabilityPtr();
    }
    // The first child that meets one of the three conditions wins, so the order of the children
    // decides when several would match.
    for (auto it = capabilityClass->beginChild(); it != capabilityClass->endChild(); ++it) {
        const CapabilityPtr& child = *it;
        if ((child->hasAttribute(name.c_str()) && capabilityText(child, name) == value) ||
            (value == CliWord::defaultValue &&
             isMarked(child, ATTR_NAME_DEFAULT_VALUE, ATTR_VALUE_DEFAULT_VALUE_TRUE)) ||
            (value == CliWord::current && isMarked(child, ATTR_NAME_CURRENT_VALUE, ATTR_VALUE_CURRENT_VALUE_TRUE)))
            return child;
    }
    return CapabilityPtr();
}

// A missing class still gives a printable text, so callers can show the result without testing the
// pointer first.
std::string CMFacade::capOptions(const CapabilityPtr& capabilityClass, const std::string& name) {
    if (!capabilityClass.get()) return std::string("\n") + kIndent + "There are no options currently available.\n";
    std::string options = "\nAvailable options are:";
    if (isSizeRange(capabilityClass)) {
        options += std::string("\n") + kIndent +
                   "Max: " + std::to_string(boundInMegabytes(capabilityClass, ATTR_NAME_MAXIMUM_VALUE)) +
                   " (Units in MB)";
        options += std::string("\n") + kIndent +
                   "Min: " + std::to_string(boundInMegabytes(capabilityClass, ATTR_NAME_MINIMUM_VALUE)) +
                   " (Units in MB)";
        return options + "\n";
    }
    for (auto it = capabilityClass->beginChild(); it != capabilityClass->endChild(); ++it) {
        const CapabilityPtr& child = *it;
        // A choice no typed word selects is not offered.
        if (child->hasAttribute(name.c_str()) && !CliVocabulary::canBeTyped(name, capabilityText(child, name)))
            continue;
        // A child without the attribute still gets its own line, carrying only the marks added
        // below.
        options += std::string("\n") + kIndent;
        if (child->hasAttribute(name.c_str())) {
            // Lowering comes before the two comparisons, so a display text of "Enabled" becomes
            // "enabled" and is then replaced by the word the user types. A host mode keeps its
            // capitals.
            std::string shown = textOf(Common::GUITranslator::getDisplayValue(
                name.c_str(), child->getValueFor(name.c_str()), Common::string("")));
            if (name != ATTR_NAME_HOST_MODE) shown = lowered(shown);
            if (shown == "disabled")
                shown = CliWord::disable;
            else if (shown == "enabled")
                shown = CliWord::enable;
            options += shown;
        }
        // The marks are independent: an option that is both current and default shows both,
        // current first.
        if (isMarked(child, ATTR_NAME_CURRENT_VALUE, ATTR_VALUE_CURRENT_VALUE_TRUE)) options += " (current value)";
        if (isMarked(child, ATTR_NAME_DEFAULT_VALUE, ATTR_VALUE_DEFAULT_VALUE_TRUE)) options += " (default value)";
    }
    return options + "\n";
}

std::string CMFacade::capOptionsEx(const DevicePtr& device, const OperationPtr& operation, const std::string& name) {
    return capOptions(classFor(device, operation, name), name);
}

std::string CMFacade::capError(const DevicePtr& device, const std::string& name, const std::string& value) {
    return "\"" + attrNameToKeyword(name) + "=" + value + "\" is not a valid option for " + deviceName(device, 0);
}

std::string CMFacade::attrNameToKeyword(const std::string& name) { return CliVocabulary::keywordOf(name); }

// Descends the tree level by level: RAID level, stripe size, sectors, then usable blocks. At each
// level the instance with the wanted value is found, and its first child is the class of the next
// level. A failed step yields an empty pointer that the later helpers pass along, so one test at
// the end covers every level.
bool CMFacade::GetMinMaxBlocks(const DevicePtr& device, const OperationPtr& operation, const std::string& raid,
                               const std::string& stripe, const std::string& sectors, std::string& minimum,
                               std::string& maximum) {
    if (!operation.get()) return false;
    const auto instanceOf = [](const CapabilityPtr& capabilityClass, const char* name, const std::string& value) {
        if (!capabilityClass.get()) return CapabilityPtr();
        Core::CapabilityFinder finder(capabilityClass);
        finder.Add(Core::Attribute(name, value.c_str()));
        return finder.find();
    };
    const auto firstChild = [](const CapabilityPtr& node) {
        if (!node.get() || node->beginChild() == node->endChild()) return CapabilityPtr();
        return *node->beginChild();
    };
    // Guards against a tree whose next level is about another attribute: the walk then ends in
    // false instead of taking limits from the wrong class.
    const auto classNamed = [](const CapabilityPtr& node, const char* name) {
        return capabilityText(node, ATTR_NAME_ATTRIBUTE_NAME) == name ? node : CapabilityPtr();
    };
    const CapabilityPtr raidInstance =
        instanceOf(capabilityClassOf(operation->getCapabilityPtr(device), ATTR_NAME_RAID), ATTR_NAME_RAID, raid);
    const CapabilityPtr stripeInstance =
        instanceOf(classNamed(firstChild(raidInstance), ATTR_NAME_STRIPE_SIZE), ATTR_NAME_STRIPE_SIZE, stripe);
    const CapabilityPtr sectorsInstance = instanceOf(firstChild(stripeInstance), ATTR_NAME_SECTORS, sectors);
    const CapabilityPtr sizes = classNamed(firstChild(sectorsInstance), ATTR_NAME_USEABLE_BLOCKS);
    if (!sizes.get()) return false;
    // The bounds are handed over as the tree's own text in blocks, without the rounding to whole
    // megabytes used for display.
    maximum = capabilityText(sizes, ATTR_NAME_MAXIMUM_VALUE);
    minimum = capabilityText(sizes, ATTR_NAME_MINIMUM_VALUE);
    return true;
}
