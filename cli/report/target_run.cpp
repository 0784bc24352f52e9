/*
 * Follows a command through its targets and works out, when an error occurs, which of them had
 * really changed. Runs nest: a constructor puts its run at the head of a static chain linked
 * through m_outer and the destructor takes it off, so runs must end in the reverse order of their
 * making. take() opens a step, ended() notes how its operation went, and the step's destructor
 * enters the target as done. Before names are printed, settle() re-reads and judges the entries of
 * runs that have a reader.
 */
#include "cli/report/target_run.h"

#include <cstddef>
#include <iostream>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "modules/qrmcommon.h"

CTargetRun* CTargetRun::s_current = nullptr;

CTargetRun::CTargetRun(const std::vector<DevicePtr>& targets, const char* done) : m_done(done), m_outer(s_current) {
    for (const DevicePtr& target : targets) m_named.emplace_back(target, CMFacade::deviceName(target, 0));
    s_current = this;
}

CTargetRun::CTargetRun(const std::vector<std::pair<DevicePtr, std::string>>& named, const char* done)
    : m_named(named), m_done(done), m_outer(s_current) {
    s_current = this;
}

// The delegated constructor has already put the run on the chain. From then on the object counts
// as built, so if a reader throws, the destructor still runs and restores s_current.
CTargetRun::CTargetRun(const std::vector<DevicePtr>& targets, TargetReader reader) : CTargetRun(targets) {
    m_reader = std::move(reader);
    noteReadings();
}

CTargetRun::CTargetRun(const std::vector<std::pair<DevicePtr, std::string>>& named, TargetReader reader)
    : CTargetRun(named) {
    m_reader = std::move(reader);
    noteReadings();
}

void CTargetRun::noteReadings() {
    if (!m_reader) return;
    // Readings are kept by the device's address; a target that was not among those named has no
    // entry, and settle() then judges it kNotKnown.
    for (const auto& named : m_named) m_before[named.first.get()] = m_reader(named.first);
}

CTargetRun::~CTargetRun() {
    s_current = m_outer;
    // Silent unless steps were done after a reported error: with five targets done and
    // m_namedByError at 2, entries 2, 3 and 4 are judged here.
    if (!m_errorReported || m_doneTargets.size() <= m_namedByError) return;
    settle(this);
    const std::vector<std::string> after = changedNames(m_namedByError);
    if (after.empty() && !notKnownFrom(m_namedByError)) return;
    std::cout << CompletionLine::detail(
                     CompletionLine::after(CCompletedTargets{m_done, after}, !notKnownFrom(m_namedByError)))
              << "\n"
              << std::flush;
}

CTargetRun::Step CTargetRun::take(const DevicePtr& target) {
    std::string name = CMFacade::deviceName(target, 0);
    for (const auto& named : m_named)
        if (named.first.get() == target.get()) name = named.second;
    // A Step can be neither copied nor moved, so it is built directly in the caller's variable.
    // The caller must keep it for the whole operation: a discarded one would end before anything
    // was performed.
    return Step(*this, name, target);
}

CTargetRun::Step::Step(CTargetRun& run, std::string name, const DevicePtr& target)
    : m_run(run), m_name(std::move(name)), m_target(target), m_writesBefore(QRMCommon::WritesSoFar()) {
    // The run has room for one step at a time. A second step taken while the first is alive would
    // reset the flags by which the first one's end is judged.
    m_run.m_stepName = m_name;
    m_run.m_stepTarget = m_target;
    m_run.m_performed = false;
    m_run.m_failed = false;
}

CTargetRun::Step::~Step() {
    // If WritesSoFar() was 7 at the taking and is still 7, the target is not entered, although its
    // operation succeeded. The verdict kChanged is provisional where the run has a reader, and
    // final where it has none.
    if (m_run.m_performed && !m_run.m_failed && QRMCommon::WritesSoFar() != m_writesBefore)
        m_run.m_doneTargets.push_back(Done{m_name, m_target, false, CTargetReading::kChanged});
}

// A step of an inner run is part of the step under way in each run around it.
bool CTargetRun::ended(const Core::OperationReturn& result, const CChanges& changes, bool stepChanged) {
    if (result) {
        for (CTargetRun* run = s_current; run; run = run->m_outer) run->m_performed = true;
        return true;
    }
    // What the return names as done was done, whatever a reading shows.
    if (stepChanged && s_current)
        s_current->m_doneTargets.push_back(
            Done{s_current->m_stepName, s_current->m_stepTarget, true, CTargetReading::kChanged});
    // The entry above must be made before this report, so that the error's line names the target.
    // The report sets m_failed, which keeps the step's destructor from entering it a second time.
    failed(changes);
    return false;
}

bool CTargetRun::ended(const Core::OperationReturn& result, const CCompletionReport& report,
                       const char* ifNothingDone) {
    if (result) return ended(result);
    const CChanges changes = report.afterFailure();
    // Both queries settle the runs; the report that follows does not read again for these entries,
    // since each is judged only once.
    if (ifNothingDone && CompletionLine::line(doneSoFar(), changes).empty() && !notKnownSoFar())
        fail(ifNothingDone);
    else
        failed(changes);
    return false;
}

void CTargetRun::failed(const CChanges& changes) { report(CliMessage::operationFailed, "", changes); }

void CTargetRun::fail(const std::string& message, const std::string& detail) { report(message, detail, CChanges()); }

void CTargetRun::settle(CTargetRun* innermost) {
    // Each device the settings are read from is read again once, and only when a reading needs it.
    std::map<const Core::Device*, bool> reread;
    for (CTargetRun* run = innermost; run; run = run->m_outer) {
        for (Done& done : run->m_doneTargets) {
            if (done.settled) continue;
            done.settled = true;
            if (!run->m_reader) continue;
            if (!done.target.get()) {
                done.verdict = CTargetReading::kNotKnown;
                continue;
            }
            DevicePtr holder = CMFacade::configurationHolder(done.target);
            if (!holder.get()) holder = CMFacade::storagesystem(done.target);
            auto read = reread.find(holder.get());
            // Targets below one holder share a single re-read and its outcome: ten arrays of one
            // controller cause one Reread(). The map lasts for this call only, so entries added
            // later get a fresh read.
            if (read == reread.end()) {
                // Without a holder nothing is re-read and the outcome counts as failed.
                bool succeeded = holder.get() != nullptr;
                if (succeeded) {
                    const Core::OperationReturnList returns = QRMCommon::Reread(holder);
                    for (auto it = returns.begin(); it != returns.end(); ++it) succeeded = succeeded && *it;
                }
                read = reread.emplace(holder.get(), succeeded).first;
            }
            const auto before = run->m_before.find(done.target.get());
            done.verdict = before == run->m_before.end()
                               ? CTargetReading::kNotKnown
                               : run->m_reader(done.target).since(before->second, read->second);
        }
    }
}

std::vector<std::string> CTargetRun::changedNames(std::size_t from) const {
    std::vector<std::string> names;
    for (std::size_t i = from; i < m_doneTargets.size(); ++i)
        if (m_doneTargets[i].verdict == CTargetReading::kChanged) names.push_back(m_doneTargets[i].name);
    return names;
}

bool CTargetRun::notKnownFrom(std::size_t from) const {
    for (std::size_t i = from; i < m_doneTargets.size(); ++i)
        if (m_doneTargets[i].verdict == CTargetReading::kNotKnown) return true;
    return false;
}

std::vector<CCompletedTargets> CTargetRun::doneSoFar() {
    settle(s_current);
    std::vector<CCompletedTargets> done;
    for (const CTargetRun* run = s_current; run; run = run->m_outer) {
        const std::vector<std::string> names = run->changedNames(0);
        // The walk goes from the innermost run outward, so inserting at the front puts the
        // outermost first.
        if (!names.empty()) done.insert(done.begin(), CCompletedTargets{run->m_done, names});
    }
    return done;
}

bool CTargetRun::notKnownSoFar() {
    settle(s_current);
    for (const CTargetRun* run = s_current; run; run = run->m_outer)
        if (run->notKnownFrom(0)) return true;
    return false;
}

void CTargetRun::noteError() {
    for (CTargetRun* run = s_current; run; run = run->m_outer) {
        run->m_failed = true;
        run->m_errorReported = true;
        // Entries below this count belong to the line of this error; the destructor starts from
        // here, so no target is named twice.
        run->m_namedByError = run->m_doneTargets.size();
    }
}

void CTargetRun::report(const std::string& message, const std::string& detail, const CChanges& changes) {
    noteError();
    CChanges known = changes;
    const std::vector<CCompletedTargets> done = doneSoFar();
    // The changes passed in may have been read whole while a done target could not be judged, so
    // the flag is lowered on a copy before the line is made.
    if (notKnownSoFar()) known.allRead = false;
    const std::string line = CompletionLine::line(done, known);
    CError::log(message, detail + CompletionLine::detail(line), 1);
}
