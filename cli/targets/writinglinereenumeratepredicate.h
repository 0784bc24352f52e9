// The re-reads of a command line that may write: a few of its devices' write operations are asked
// for, and the line re-reads its controllers after each change, so checking every device's after
// every re-read would be spent in vain.
#pragma once

#include "cli/targets/readonlyreenumeratepredicate.h"

// Runs the phases the given predicate runs. Of the write operations, those a line that only reads
// registers, and those whose checks read the controller, are registered during the re-read; the
// others are registered at each device when its operations or reasons are first asked for: their
// checks read the tree alone, which a write leaves as the re-read made it. A new write operation
// whose check sends a request belongs in the list.
class WritingLineReenumeratePredicate : public ReadOnlyReenumeratePredicate {
public:
    explicit WritingLineReenumeratePredicate(const Core::Device::ReenumeratePredicate& phases = s_everyPhase)
        : m_phases(phases) {}
    bool canPerformAssociateFor(Common::shared_ptr<Core::Device> device,
                                const Common::string& operation) const override;
    bool canPerformDiscoverFor(Common::shared_ptr<Core::Device> device, const Common::string& operation) const override;
    bool canPerformReadFor(Common::shared_ptr<Core::Device> device, const Common::string& operation) const override;
    bool canReenumerateChildrenFor(Common::shared_ptr<Core::Device> device) const override;
    bool canRegisterWriteOperationsFor(Common::shared_ptr<Core::Device> device,
                                       const Common::string& operation) const override;
    bool canRemoveStaleChildrenFor(Common::shared_ptr<Core::Device> device) const override;
    bool registersLeftOutWritesWhenAskedFor() const override { return true; }

private:
    static const Core::Device::ReenumeratePredicate s_everyPhase;
    const Core::Device::ReenumeratePredicate& m_phases;
};
