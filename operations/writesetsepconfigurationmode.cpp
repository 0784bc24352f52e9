/*
 * Translates a mode named in the argument into a mode number and sends that number to an enclosure
 * processor. Two parallel tables tie the argument's texts to the texts the device reports, with
 * the mode number as the shared index. The write path searches the first table, while the
 * capability path walks both to offer the modes and mark the stored one. The filter admits only
 * processors that report a stored mode.
 */
#include "operations/writesetsepconfigurationmode.h"

#include "commands/devicecommandreturn.h"
#include "commands/sepconfigurationmode.h"
#include "core/kelmmod.h"
#include "schema/sep.h"
#include "schema/storagemodnames.h"
#include "storage/capability_nodes.h"

namespace Operations {

namespace {

namespace CSEP = Interface::ConfigMod::SEP;
namespace S = Interface::StorageMod::SEP;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

// The argument's values and the stored mode each names, by mode number.
const char* const kModes[] = {CSEP::ATTR_VALUE_CONFIGURATION_MODE_0, CSEP::ATTR_VALUE_CONFIGURATION_MODE_1,
                              CSEP::ATTR_VALUE_CONFIGURATION_MODE_2, CSEP::ATTR_VALUE_CONFIGURATION_MODE_3,
                              CSEP::ATTR_VALUE_CONFIGURATION_MODE_4, CSEP::ATTR_VALUE_CONFIGURATION_MODE_5,
                              CSEP::ATTR_VALUE_CONFIGURATION_MODE_6, CSEP::ATTR_VALUE_CONFIGURATION_MODE_7};
// Must keep the order and length of kModes: entry 3 here has to describe the same mode as entry 3
// there, since both are read with one index.
const char* const kStoredModes[] = {S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_0, S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_1,
                                    S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_2, S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_3,
                                    S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_4, S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_5,
                                    S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_6, S::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_7};
// Counted from kModes alone, 8 entries, and also used as the bound when reading kStoredModes.
constexpr unsigned char kModeCount = sizeof(kModes) / sizeof(kModes[0]);

// A text that names no mode selects mode 0.
unsigned char modeNumber(const Common::string& text) {
    for (unsigned char mode = 0; mode < kModeCount; ++mode)
        if (text == kModes[mode]) return mode;
    return 0;
}

}  // namespace

WriteSetSEPConfigurationMode::WriteSetSEPConfigurationMode() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteSetSEPConfigurationMode::~WriteSetSEPConfigurationMode() {}

Core::OperationReturn WriteSetSEPConfigurationMode::visit(Schema::SEP& sep) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // A missing argument is reported as an error before any command is sent, unlike an unknown
    // text, which becomes mode 0.
    if (!hasArgument(CSEP::ATTR_NAME_CONFIGURATION_MODE)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, CSEP::ATTR_NAME_CONFIGURATION_MODE,
                                             result);
        return result;
    }
    // The processor takes the new mode at its next start; discovery then reads it back.
    WriteSEPConfigurationMode write(modeNumber(getArgValue(CSEP::ATTR_NAME_CONFIGURATION_MODE)));
    // The outcome of the command is placed in result, which is then returned as it stands.
    DeviceCommandReturn::executeCommand(write, static_cast<ConcretePassThruDevice&>(sep), result);
    return result;
}

Common::shared_ptr<Core::Capability> WriteSetSEPConfigurationMode::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    using namespace CapabilityNodes;
    // A null device or one without the attribute is tolerated here, so capabilities can be built
    // even where the filter would refuse.
    const Common::string stored = device.get() != nullptr && device->hasAttribute(S::ATTR_NAME_NVRAM_CONFIGURATION_MODE)
                                      ? device->getValueFor(S::ATTR_NAME_NVRAM_CONFIGURATION_MODE)
                                      : Common::string();
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> modes = closedTextClass(
        CSEP::ATTR_NAME_CONFIGURATION_MODE, Interface::KELMMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE);
    // The two flags are independent: the first goes to mode 0 whatever is stored, the second to
    // the mode the device reports. If the stored text is entry 3, mode 0 carries the first flag
    // and mode 3 the second.
    for (unsigned char mode = 0; mode < kModeCount; ++mode)
        CapabilityPublisher::Publish(*modes, instance(kModes[mode], mode == 0, stored == kStoredModes[mode]));
    CapabilityPublisher::Publish(*root, modes);
    return root;
}

Common::shared_ptr<Core::Filter> WriteSetSEPConfigurationMode::pFilterImpl() const {
    // A null return means the operation is available; otherwise the returned text is the reason
    // for refusing.
    return Core::makeFilter([](Core::Device& device) -> const char* {
        return device.hasAttribute(S::ATTR_NAME_NVRAM_CONFIGURATION_MODE)
                   ? nullptr
                   : Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
    });
}

}  // namespace Operations
