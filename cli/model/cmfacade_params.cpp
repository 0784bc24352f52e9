// Command-line values of an operation's arguments: short forms translated, the special words
// resolved, sizes in MB turned into blocks, and values the device does not offer refused.
#include <iostream>

#include "cli/model/capabilitynodes.h"
#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/model/cmfacade.h"
#include "cli/words/vocabulary.h"
#include "common/conversion.h"
#include "text/guisizeconvert.h"
#include "text/keys.h"
#include "cli/words/clihelpers.h"

namespace {

using CLI_HELPERS::textOf;

// The block count a size typed in MB stands for; a size equal to a bound in whole MB is that
// bound exactly, so that "the largest size offered" typed as a number still fits.
std::string sizeInBlocks(const CapabilityPtr& capabilityClass, const std::string& typed) {
    if (typed == CliWord::defaultValue || typed == CliWord::max)
        return capabilityText(capabilityClass, ATTR_NAME_MAXIMUM_VALUE);
    const std::string minimum = capabilityText(capabilityClass, ATTR_NAME_MINIMUM_VALUE);
    const std::string maximum = capabilityText(capabilityClass, ATTR_NAME_MAXIMUM_VALUE);
    double number = 0;
    Conversion::toNumber(number, Common::string(typed.c_str()));
    if (number == wholeMegabytes(minimum)) return minimum;
    if (number == wholeMegabytes(maximum)) return maximum;
    const unsigned long long blocks = Conversion::SizeConvert::convertToBlocks(
        Common::string(typed.c_str()), Conversion::SizeConvert::UNIT_MB, Conversion::SizeConvert::CONVERT_UI);
    return textOf(Conversion::toString(blocks));
}

}  // namespace

std::string CMFacade::toConfigMod(const std::string& name, const std::string& value) {
    return CliVocabulary::meaningOf(name, value);
}

namespace {

bool moreThanOneQuery(const CNameValueList& params) {
    unsigned queries = 0;
    for (const auto& pair : params)
        if (pair.second == CliWord::query) ++queries;
    return queries >= 2;
}

// One typed value against the capabilities chosen so far (root, within the operation's tree):
// translated in place and its choice taken as the new root, or left to its default; false when
// it ends the command, with its options printed for a query or its refusal reported.
bool takeValue(const DevicePtr& device, const CapabilityPtr& tree, CapabilityPtr& root, CError::Report report,
               std::pair<std::string, std::string>& pair) {
    const std::string& name = pair.first;
    std::string typed = pair.second;
    const std::string translated = CMFacade::toConfigMod(name, typed);
    const CapabilityPtr capabilityClass = capabilityClassOf(root, name);
    CapabilityPtr selected = CMFacade::hasCapOption2(capabilityClass, name, translated);
    // An argument that depends on an earlier choice keeps its current value where that choice
    // offers it; where it offers no current value (or no class at all) its default applies.
    if (!selected.get() && typed == CliWord::current && root.get() != tree.get()) {
        typed = pair.second = CliWord::defaultValue;
        selected = CMFacade::hasCapOption2(capabilityClass, name, typed);
    }
    const std::string options = CMFacade::capOptions(capabilityClass, name);
    if (typed == CliWord::query) {
        std::cout << options << "\n" << std::flush;
        return false;
    }
    if (selected.get()) {
        root = selected;
        pair.second = isSizeRange(capabilityClass) ? sizeInBlocks(capabilityClass, typed)
                                                   : capabilityText(selected, name.c_str());
        return true;
    }
    if (typed == CliWord::defaultValue) return true;
    report(CMFacade::capError(device, name, typed), options);
    return false;
}

}  // namespace

bool CMFacade::processParams(const DevicePtr& device, const std::string& operationName, CNameValueList& params,
                             CError::Report report) {
    if (moreThanOneQuery(params)) {
        report("Only one query can be issued at a time.", "");
        return false;
    }
    if (!device.get() || !device->hasOperation(operationName.c_str())) {
        report(CliMessage::notSupported, "");
        return false;
    }
    const OperationPtr operation = device->getOperation(operationName.c_str());
    const CapabilityPtr tree = operation->getCapabilityPtr(device);
    CapabilityPtr root = tree;

    // Values checked after an error was reported elsewhere in the command would reach the
    // operation untranslated (megabytes taken as blocks), so nothing is to be performed.
    if (!CError::isOK()) return false;
    for (auto& pair : params) {
        if (!CError::isOK() || !takeValue(device, tree, root, report, pair)) return false;
    }
    return true;
}
