// The modify groups of selective storage presentation: SSP switched on or off, the access lists of
// logical drives, and the connection name or host mode of a host adapter. Switching SSP on and
// masking can cut hosts off from their logical drives, so both ask first unless forced.
#include <string>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/sspop.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "text/keys.h"

namespace {

const char kAccessLossQuestion[] =
    "This operation will disable access to one or more logical drives on this controller. As future writes to "
    "these drives will fail, make sure the logical drives are not in use before continuing. Continue? (y/n) ";

}  // namespace

void StorageCLI::ModifySSPState() {
    bool stop = false;
    const std::string value = CLI_HELPERS::popValue(m_params, CliWord::ssp, "");
    const bool forced = CLI_HELPERS::popUnsettable(m_params, CliWord::forced);
    if (value.empty()) {
        CTargetRun::fail(CliMessage::syntaxErrorAt(CliWord::ssp));
        return;
    }
    CParamChecks::valueCheck(stop, value, CliWord::on, CliWord::off, "", "");
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    if (value == CliWord::on) CParamChecks::forcedCheck(stop, forced, kAccessLossQuestion);
    if (stop) return;
    CSSPOp ssp("", "", m_out);
    CTargetRun run(m_targets, TargetReadings::presented(TargetReadings::attributes({ATTR_NAME_SSP_STATE})));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        const bool controller = CMFacade::isTargetType(target, ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
        ssp.EnableSSP(controller && target->hasParent() ? target->pParent() : target, value == CliWord::on);
    }
}

void StorageCLI::ModifyAccessLists() {
    bool stop = false;
    const std::string mask = CLI_HELPERS::popValue(m_params, CliWord::mask, "");
    const std::string unmask = CLI_HELPERS::popValue(m_params, CliWord::unmask, "");
    const bool forced = CLI_HELPERS::popUnsettable(m_params, CliWord::forced);
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CSSPOp ssp(mask, unmask, m_out);
    // The connection names live on the storage system's initiators: asked of the controller
    // alone, a host named "none" would be masked without the question.
    const DevicePtr names = CMFacade::storagesystem(CMFacade::controller(m_targets.front()));
    const bool maskIsKeyword = ssp.isKeywordUsable(mask, names, true);
    const bool unmaskIsKeyword = ssp.isKeywordUsable(unmask, names, true);
    const bool accessLoss =
        (!mask.empty() && (mask != CliWord::none || !maskIsKeyword)) || (unmask == CliWord::none && unmaskIsKeyword);
    if (accessLoss) CParamChecks::forcedCheck(stop, forced, kAccessLossQuestion);
    if (stop) return;
    CTargetRun run(m_targets, TargetReadings::presented(TargetReadings::associated(ASSOCIATION_INITIATOR_WITH_ACCESS)));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        CSSPOp each(ssp);
        each(target);
    }
}

void StorageCLI::ModifyHostModeOrConnectionName() {
    bool stop = false;
    bool givenEmpty =
        CLI_HELPERS::getValue(m_params.begin(), m_params.end(), CliWord::connectionname, "NOT_FOUND").empty();
    std::string name = CLI_HELPERS::popValue(m_params, CliWord::connectionname, "");
    const std::string adapterId = CLI_HELPERS::popValue(m_params, CliWord::adapterid, "");
    const std::string hostMode = CLI_HELPERS::popValue(m_params, CliWord::hostmode, "");
    if (name == "Unknown") {
        name.clear();
        givenEmpty = true;
    }
    if (m_targets.size() != 1) {
        CTargetRun::fail("Only one controller can be specified for this operation.");
        return;
    }
    CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_ARRAY_CONTROLLER, CliMessage::controllerTarget);
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    if (stop) return;
    CSSPOp ssp("", "", m_out);
    const DevicePtr& controller = m_targets.front();
    // With both an adapter id and a name, the adapter id names the host unless the two texts are
    // of one length, where which of them was meant cannot be told.
    const bool oneSpecifier =
        adapterId.empty() != name.empty() || (!adapterId.empty() && adapterId.size() != name.size());
    if (!hostMode.empty() && oneSpecifier) {
        ssp.SetHostModes(controller, adapterId.empty() ? name : adapterId, hostMode);
    } else if (!adapterId.empty() && hostMode.empty() && (!name.empty() || givenEmpty)) {
        ssp.SetConnectionName(controller, adapterId, name);
    } else {
        CTargetRun::fail("See help for command usage.");
    }
}
