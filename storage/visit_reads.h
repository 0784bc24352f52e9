// The outcome of the reads of one reader's visit. A read that ends with an outcome a module names
// (a field refused, a transfer longer or shorter than its buffer) fails only what it would have
// given: the device answered, so the reads after it still go out. Any other failure stops the
// visit, and no read is sent after it.
#pragma once

#include "commands/devicecommandreturn.h"
#include "commands/ports/bmicdevice.h"
#include "core/kelmmod.h"
#include "core/operationreturn.h"

namespace Operations {

class VisitReads {
public:
    // True when the command ran and its reply may be published; false, sending nothing, once
    // the visit has stopped.
    template <class Command>
    bool read(Command& command, BMICDevice& device) {
        if (!going()) return false;
        Core::OperationReturn own(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
        if (DeviceCommandReturn::executeCommand(command, device, own) && own) return true;
        if (!DeviceCommandReturn::failedWithNamedOutcome(own))
            m_stopped = own;
        else if (m_named)
            m_named = own;
        return false;
    }
    // A read the visit cannot do without: its failure stops the visit as a plain failure, whatever
    // its outcome is called.
    template <class Command>
    bool readNeeded(Command& command, BMICDevice& device) {
        if (read(command, device)) return true;
        if (going()) m_stopped = plainFailureOf(m_named);
        return false;
    }
    // The same, leaving what the read gives unknown (`forget`) when it failed alone: the visit goes
    // on, so the device is shown, and an earlier reading's values are not this reading's.
    template <class Command, class Forget>
    bool readOrForget(Command& command, BMICDevice& device, Forget forget) {
        if (read(command, device)) return true;
        if (going()) forget();
        return false;
    }
    bool going() const { return m_stopped; }
    // The failure that stopped the visit, else the first read that failed alone, else success.
    const Core::OperationReturn& result() const { return going() ? m_named : m_stopped; }

private:
    static Core::OperationReturn plainFailureOf(Core::OperationReturn failed) {
        namespace Names = Interface::KELMMod::OperationReturn;
        Core::AttributePublisher::Publish(
            failed, Core::Attribute(Names::ATTR_NAME_STATUS, Core::AttributeValue(Names::ATTR_VALUE_STATUS_FAILURE)),
            false);
        return failed;
    }

    Core::OperationReturn m_stopped{Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS};
    Core::OperationReturn m_named{Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS};
};

}  // namespace Operations
