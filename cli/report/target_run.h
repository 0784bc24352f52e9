// One command line's way through the several targets it writes to, in their order. A target whose
// step performed an operation that succeeded, wrote to the controller and reported no error, is
// done: one that already had what was asked, so that nothing was written, is not changed. A run
// given a reader of its setting names as changed only a done target that, read again when the
// line is made, differs from what it held at the command's start: a write of the value it had
// changed nothing, and where the reading fails whether it changed is not known. An error
// reported while the targets are taken names below it, in the completion line, the targets done
// before it. The targets after a failed one are still taken: those done after the last error are
// named when the run ends, in a line of their own.
// Every operation a command performs ends here (`ended`): a success is noted for the steps under
// way, a failure is reported with the line made from what the runs under way had done and what
// was found changed.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/model/cmfacade.h"
#include "cli/report/completion_line.h"
#include "cli/report/completion_report.h"
#include "cli/report/target_reading.h"

class CTargetRun {
public:
    // The work on one target, from its taking to the end of its scope.
    class Step {
    public:
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        friend class CTargetRun;
        Step(CTargetRun& run, std::string name, const DevicePtr& target);
        CTargetRun& m_run;
        std::string m_name;
        DevicePtr m_target;
        // The writes requested before the step began: a step that requested none changed nothing.
        unsigned long m_writesBefore;
    };

    // The targets are named now, as the command line named them: a step may rename one that is
    // still to come (the arrays after a deleted one take its letter).
    explicit CTargetRun(const std::vector<DevicePtr>& targets, const char* done = CCompletedTargets::kChanged);
    // Targets the caller names, of a kind the listings give no name.
    explicit CTargetRun(const std::vector<std::pair<DevicePtr, std::string>>& named,
                        const char* done = CCompletedTargets::kChanged);
    // Targets whose setting the reader reads, noted now; without a reader the run is as above.
    CTargetRun(const std::vector<DevicePtr>& targets, TargetReader reader);
    CTargetRun(const std::vector<std::pair<DevicePtr, std::string>>& named, TargetReader reader);
    ~CTargetRun();
    CTargetRun(const CTargetRun&) = delete;
    CTargetRun& operator=(const CTargetRun&) = delete;

    // Begins the step on one of the targets.
    Step take(const DevicePtr& target);

    // The end of an operation performed: a success counts for the step under way in each run; a
    // failure is reported at code 1, having made the changes given; with `stepChanged` it had
    // changed the step's target first, which is then named among those done. True for a success.
    static bool ended(const Core::OperationReturn& result, const CChanges& changes = CChanges(),
                      bool stepChanged = false);
    // As above, a failure reported with what the report, noted before the operation, finds
    // changed; or, when the controller read back whole shows nothing done, with `ifNothingDone`
    // where one is given.
    static bool ended(const Core::OperationReturn& result, const CCompletionReport& report,
                      const char* ifNothingDone = nullptr);
    // A step that stops before its operation, with the changes found: reported at code 1 as a
    // failed operation.
    static void failed(const CChanges& changes);
    // An error that is no operation's failure, with its detail, reported at code 1. Every error of
    // the commands is reported so: outside any run, it is the error alone.
    static void fail(const std::string& message, const std::string& detail = std::string());
    // The targets done so far by the runs under way, the outermost first: those a reader judges
    // are read again first, and only those it finds changed are given.
    static std::vector<CCompletedTargets> doneSoFar();
    // Whether a target done so far could not be read again to judge it.
    static bool notKnownSoFar();

private:
    // A target done, as far as the run knows it.
    struct Done {
        std::string name;
        DevicePtr target;
        bool settled;
        CTargetReading::Verdict verdict;
    };
    void noteReadings();
    // Reads again what the run and those around it must still judge, and judges it.
    static void settle(CTargetRun* innermost);
    std::vector<std::string> changedNames(std::size_t from) const;
    bool notKnownFrom(std::size_t from) const;
    // Every run under way has met an error, which names the targets done so far.
    static void noteError();
    // Prints the error with the completion line below its detail.
    static void report(const std::string& message, const std::string& detail, const CChanges& changes);

    std::vector<std::pair<DevicePtr, std::string>> m_named;
    const char* m_done;
    TargetReader m_reader;
    std::map<const Core::Device*, CTargetReading> m_before;
    std::vector<Done> m_doneTargets;
    std::string m_stepName;
    DevicePtr m_stepTarget;
    bool m_performed = false;
    bool m_failed = false;
    bool m_errorReported = false;
    // How many of the done targets the last error's completion line has judged.
    std::size_t m_namedByError = 0;
    CTargetRun* m_outer;
    static CTargetRun* s_current;
};
