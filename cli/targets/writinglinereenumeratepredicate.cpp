/*
 * Wraps a set of rules for rereading devices and tightens one of them for commands that write.
 * Questions about associating, discovering, reading, children and stale children go unchanged to
 * m_phases. Registering a write operation needs the consent of m_phases and then of either the
 * read-only rules or a short list of exceptions.
 */
#include "cli/targets/writinglinereenumeratepredicate.h"

#include "text/keys.h"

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
    // A refusal by the wrapped rules is final; the exceptions below cannot bring such an operation
    // back.
    if (!m_phases.canRegisterWriteOperationsFor(device, operation)) return false;
    // The qualified name calls the read-only rule directly; an unqualified call would come back to
    // this method without end.
    if (ReadOnlyReenumeratePredicate::canRegisterWriteOperationsFor(device, operation)) return true;
    // Checks that read the controller (its stripe alignment) that a line which only reads never
    // runs: checked later, after a write, they would send that read again.
    for (const char* reading : {OPERATION_WRITE_EXTEND_LOGICAL_DRIVE, OPERATION_WRITE_AUTO_CONFIGURE_STORAGE,
                                OPERATION_WRITE_CONFIGURE_UNUSED_SPACE})
        if (operation == reading) return true;
    // Any other write operation stays unregistered during this scan.
    return false;
}

bool WritingLineReenumeratePredicate::canRemoveStaleChildrenFor(Common::shared_ptr<Core::Device> device) const {
    return m_phases.canRemoveStaleChildrenFor(device);
}
