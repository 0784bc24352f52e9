#include "cli/commands/paritygroupway.h"

#include "cli/model/capabilitynodes.h"
#include "cli/base/clierror.h"
#include "cli/words/cliwordsnames.h"
#include "cli/words/vocabulary.h"
#include "cli/report/target_run.h"
#include "text/keys.h"

namespace {

// The way the word names for the argument: "default" keeps the parity groups, "?" asks for the ways.
std::string wayFor(const char* argument, const char* keepsGroups, const std::string& word) {
    if (word == CliWord::defaultValue) return keepsGroups;
    if (word == CliWord::query) return word;
    return CliVocabulary::listedMeaningOf(argument, word);
}

}  // namespace

std::string expandTypeFor(const std::string& word) {
    return wayFor(ATTR_NAME_EXPAND_TYPE, ATTR_VALUE_EXPAND_TYPE_ORIGINAL, word);
}

std::string shrinkTypeFor(const std::string& word) {
    return wayFor(ATTR_NAME_SHRINK_TYPE, ATTR_VALUE_SHRINK_TYPE_ORIGINAL, word);
}

CapabilityPtr drivesOfParityGroupWay(const DevicePtr& array, const OperationPtr& operation, const char* argument,
                                     const std::string& way, const std::string& typed, CLIPrinter& printer) {
    const CapabilityPtr ways = capabilityClassOf(operation->getCapabilityPtr(array), argument);
    if (way.empty() || way == CliWord::query) {
        printer.print_ln(CMFacade::capOptions(ways, argument));
        return CapabilityPtr();
    }
    const CapabilityPtr chosen = CMFacade::hasCapOption2(ways, argument, way);
    // A way the controller does not offer for this array is refused, not passed over as done.
    if (!chosen.get()) {
        CTargetRun::fail("\"" + std::string(CliWord::modifyparitygroups) + "=" + typed +
                             "\" is not a valid option for " + CMFacade::deviceName(array, 0),
                         CMFacade::capOptions(ways, argument));
        return CapabilityPtr();
    }
    return capabilityClassOf(chosen, ATTR_NAME_UNIQUE_ID);
}
