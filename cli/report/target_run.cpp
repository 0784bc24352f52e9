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

CTargetRun::~CTargetRun() {
    s_current = m_outer;
    if (!m_errorReported || m_doneNames.size() <= m_namedByError) return;
    const std::vector<std::string> after(m_doneNames.begin() + static_cast<std::ptrdiff_t>(m_namedByError),
                                         m_doneNames.end());
    std::cout << CompletionLine::detail(CompletionLine::after(CCompletedTargets{m_done, after})) << "\n" << std::flush;
}

CTargetRun::Step CTargetRun::take(const DevicePtr& target) {
    std::string name = CMFacade::deviceName(target, 0);
    for (const auto& named : m_named)
        if (named.first.get() == target.get()) name = named.second;
    return Step(*this, name);
}

CTargetRun::Step::Step(CTargetRun& run, std::string name)
    : m_run(run), m_name(std::move(name)), m_writesBefore(QRMCommon::WritesSoFar()) {
    m_run.m_stepName = m_name;
    m_run.m_performed = false;
    m_run.m_failed = false;
}

CTargetRun::Step::~Step() {
    if (m_run.m_performed && !m_run.m_failed && QRMCommon::WritesSoFar() != m_writesBefore)
        m_run.m_doneNames.push_back(m_name);
}

// A step of an inner run is part of the step under way in each run around it.
bool CTargetRun::ended(const Core::OperationReturn& result, const CChanges& changes, bool stepChanged) {
    if (result) {
        for (CTargetRun* run = s_current; run; run = run->m_outer) run->m_performed = true;
        return true;
    }
    if (stepChanged && s_current) s_current->m_doneNames.push_back(s_current->m_stepName);
    failed(changes);
    return false;
}

bool CTargetRun::ended(const Core::OperationReturn& result, const CCompletionReport& report,
                       const char* ifNothingDone) {
    if (result) return ended(result);
    const CChanges changes = report.afterFailure();
    if (ifNothingDone && CompletionLine::line(doneSoFar(), changes).empty())
        fail(ifNothingDone);
    else
        failed(changes);
    return false;
}

void CTargetRun::failed(const CChanges& changes) { report(CliMessage::operationFailed, "", changes); }

void CTargetRun::fail(const std::string& message, const std::string& detail) { report(message, detail, CChanges()); }

std::vector<CCompletedTargets> CTargetRun::doneSoFar() {
    std::vector<CCompletedTargets> done;
    for (const CTargetRun* run = s_current; run; run = run->m_outer)
        if (!run->m_doneNames.empty()) done.insert(done.begin(), CCompletedTargets{run->m_done, run->m_doneNames});
    return done;
}

void CTargetRun::noteError() {
    for (CTargetRun* run = s_current; run; run = run->m_outer) {
        run->m_failed = true;
        run->m_errorReported = true;
        run->m_namedByError = run->m_doneNames.size();
    }
}

void CTargetRun::report(const std::string& message, const std::string& detail, const CChanges& changes) {
    noteError();
    const std::string line = CompletionLine::line(doneSoFar(), changes);
    CError::log(message, detail + CompletionLine::detail(line), 1);
}
