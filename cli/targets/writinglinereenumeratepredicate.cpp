#include "cli/targets/writinglinereenumeratepredicate.h"

const Core::Device::ReenumeratePredicate WritingLineReenumeratePredicate::s_everyPhase;

bool WritingLineReenumeratePredicate::canPerformAssociateFor(Common::shared_ptr<Core::Device> device,
                                                             const Common::string& operation) const {
    return m_phases.canPerformAssociateFor(device, operation);
}

bool WritingLineReenumeratePredicate::canPerformDiscoverFor(Common::shared_ptr<Core::Device> device,
                                                            const Common::string& operation) const {
    return m_phases.canPerformDiscoverFor(device, operation);
}

bool WritingLineReenumeratePredicate::canPerformReadFor(Common::shared_ptr<Core::Device> device,
                                                        const Common::string& operation) const {
    return m_phases.canPerformReadFor(device, operation);
}

bool WritingLineReenumeratePredicate::canReenumerateChildrenFor(Common::shared_ptr<Core::Device> device) const {
    return m_phases.canReenumerateChildrenFor(device);
}

bool WritingLineReenumeratePredicate::canRegisterWriteOperationsFor(Common::shared_ptr<Core::Device> device,
                                                                    const Common::string& operation) const {
    return m_phases.canRegisterWriteOperationsFor(device, operation) &&
           ReadOnlyReenumeratePredicate::canRegisterWriteOperationsFor(device, operation);
}

bool WritingLineReenumeratePredicate::canRemoveStaleChildrenFor(Common::shared_ptr<Core::Device> device) const {
    return m_phases.canRemoveStaleChildrenFor(device);
}
