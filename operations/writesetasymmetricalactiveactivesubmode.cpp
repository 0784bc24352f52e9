/*
 * Switches a storage system between two submodes by changing one bit in a parameter record held by
 * the controller. visit reads the whole record through RedundantParametersEdit, alters that bit
 * and writes the record back, so the other settings in it survive. The filter lets the operation
 * through only when the device carries the submode attribute, and getCapabilityPtr compares that
 * same attribute with both values to mark the current one. A failed step leaves its outcome in the
 * one result object that is passed along and returned.
 */
#include "operations/writesetasymmetricalactiveactivesubmode.h"

#include "commands/devicecommandreturn.h"
#include "core/kelmmod.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/redundant_parameters_edit.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/capability_nodes.h"

namespace Operations {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

// Set means explicit, clear means implicit; the other bits of the flag word belong to other
// settings and must be kept.
constexpr uint16_t kExplicitSubmode = 0x0001;

}  // namespace

WriteSetAsymmetricalActiveActiveSubmode::WriteSetAsymmetricalActiveActiveSubmode()
    : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteSetAsymmetricalActiveActiveSubmode::~WriteSetAsymmetricalActiveActiveSubmode() {}

Core::OperationReturn WriteSetAsymmetricalActiveActiveSubmode::visit(Schema::StorageSystem& storageSystem) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // A missing argument is refused before the controller is contacted, since the comparison
    // further down would otherwise treat it as a choice.
    if (!hasArgument(SS::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                             SS::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, result);
        return result;
    }
    // The storage system is itself the command interface; binding it to this base lets the read
    // and the write below go to the same device.
    ConcreteBMICDevice& bmic = storageSystem;
    RedundantParametersEdit::Record record;
    // Without a record that was read successfully there is nothing valid to write back, so a
    // failed read ends here with the error already in result.
    if (!RedundantParametersEdit::read(bmic, record, result)) return result;
    // Only the implicit value clears the bit; whatever other text is passed sets it. A flag word
    // of 0x0005 becomes 0x0004 for implicit, and 0x0004 becomes 0x0005 for explicit. The
    // complement is computed as an int, hence the cast back to 16 bits.
    if (getArgValue(SS::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE) ==
        SS::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT)
        record->wMoreSlotControlFlags &= static_cast<uint16_t>(~kExplicitSubmode);
    else
        record->wMoreSlotControlFlags |= kExplicitSubmode;
    RedundantParametersEdit::write(bmic, record, result);
    return result;
}

Common::shared_ptr<Core::Capability> WriteSetAsymmetricalActiveActiveSubmode::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    using namespace CapabilityNodes;
    // The attribute is tested before it is read because a device outside the asymmetrical mode
    // does not carry it, and capabilities can be asked for without going through the filter here.
    const Common::string current = device->hasAttribute(SS::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)
                                       ? device->getValueFor(SS::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)
                                       : Common::string();
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> submode =
        closedTextClass(SS::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                        Interface::KELMMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE);
    CapabilityPublisher::Publish(*submode,
                                 instance(SS::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT, false,
                                          current == SS::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT));
    CapabilityPublisher::Publish(*submode,
                                 instance(SS::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT, true,
                                          current == SS::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT));
    CapabilityPublisher::Publish(*root, submode);
    return root;
}

Common::shared_ptr<Core::Filter> WriteSetAsymmetricalActiveActiveSubmode::pFilterImpl() const {
    return Core::makeVerdictFilter([](const Common::shared_ptr<Core::Device>& device) {
        // The checks are tried in order and the first refusal is the one reported, so a controller
        // status problem hides a wrong redundancy mode.
        return Core::firstRefusal(
            [&] { return FilterControllerStatus().apply(device); },
            [&] { return FilterConfiguredController().apply(device); },
            [&] {
                // Only a box in asymmetrical active-active mode tells a submode.
                return device->hasAttribute(SS::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)
                           ? Core::FilterReturn()
                           : Core::FilterReturn(
                                 Interface::ConfigMod::UnavailableOperationReason::
                                     ATTR_VALUE_UNAVAILABLE_REASON_REDUNDANCY_MODE_NOT_ASYMMETRICAL_ACTIVE_ACTIVE);
            });
    });
}

}  // namespace Operations
