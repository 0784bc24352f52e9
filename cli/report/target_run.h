// One command line's way through the several targets it writes to, in their order. A target whose
// step performed an operation that succeeded, and reported no error, is done; an error reported
// while the targets are taken names below it, in the completion line, the targets done before it.
// The targets after a failed one are still taken: those done after the last error are named when
// the run ends, in a line of their own.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/model/cmfacade.h"

// Targets that had the same done to them, as the completion line tells them.
struct CCompletedTargets {
    std::string done;
    // As the listings name them.
    std::vector<std::string> names;
};

class CTargetRun : private CError::DetailSource {
public:
    // What a step does to its target, in the completion line's words.
    static constexpr char kChanged[] = "changed";
    static constexpr char kDeleted[] = "deleted";
    static constexpr char kConfigured[] = "configured";
    static constexpr char kCreated[] = "created";

    // The work on one target, from its taking to the end of its scope.
    class Step {
    public:
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        friend class CTargetRun;
        Step(CTargetRun& run, std::string name);
        CTargetRun& m_run;
        std::string m_name;
    };

    // The targets are named now, as the command line named them: a step may rename one that is
    // still to come (the arrays after a deleted one take its letter).
    explicit CTargetRun(const std::vector<DevicePtr>& targets, const char* done = kChanged);
    // Targets the caller names, of a kind the listings give no name.
    explicit CTargetRun(const std::vector<std::pair<DevicePtr, std::string>>& named, const char* done = kChanged);
    ~CTargetRun();
    CTargetRun(const CTargetRun&) = delete;
    CTargetRun& operator=(const CTargetRun&) = delete;

    // Begins the step on one of the targets.
    Step take(const DevicePtr& target);

    // The result of an operation a step performed: a success has changed the step's target.
    static void performed(const Core::OperationReturn& result);
    // The step's operation failed after it had changed the step's target: the error about to be
    // reported names the target among those done.
    static void changedBeforeFailure();
    // The targets done so far by the runs under way, the outermost first.
    static std::vector<CCompletedTargets> doneSoFar();
    // The error about to be reported brings, as its detail, a completion line that names them already.
    static void lineBrought();

private:
    std::string detailFor(const std::string& detail) override;

    std::vector<std::pair<DevicePtr, std::string>> m_named;
    const char* m_done;
    std::vector<std::string> m_doneNames;
    std::string m_stepName;
    bool m_performed = false;
    bool m_changedBeforeFailure = false;
    bool m_failed = false;
    bool m_lineBrought = false;
    bool m_errorReported = false;
    // How many of the done targets the last error's completion line could name.
    std::size_t m_namedByError = 0;
    CTargetRun* m_outer;
    CError::DetailSource* m_sourceBefore;
    static CTargetRun* s_current;
};
