#include "cli/report/target_run.h"

#include <cstddef>
#include <iostream>

#include "cli/base/climessages.h"
#include "cli/report/completion_report.h"

CTargetRun* CTargetRun::s_current = nullptr;

CTargetRun::CTargetRun(const std::vector<DevicePtr>& targets, const char* done)
    : m_done(done), m_outer(s_current), m_sourceBefore(CError::setDetailSource(this)) {
    for (const DevicePtr& target : targets) m_named.emplace_back(target, CMFacade::deviceName(target, 0));
    s_current = this;
}

CTargetRun::CTargetRun(const std::vector<std::pair<DevicePtr, std::string>>& named, const char* done)
    : m_named(named), m_done(done), m_outer(s_current), m_sourceBefore(CError::setDetailSource(this)) {
    s_current = this;
}

CTargetRun::~CTargetRun() {
    s_current = m_outer;
    CError::setDetailSource(m_sourceBefore);
    if (!m_errorReported || m_doneNames.size() <= m_namedByError) return;
    const std::vector<std::string> after(m_doneNames.begin() + static_cast<std::ptrdiff_t>(m_namedByError),
                                         m_doneNames.end());
    std::cout << CCompletionReport::detail(CCompletionReport::lineAfter(CCompletedTargets{m_done, after})) << "\n"
              << std::flush;
}

CTargetRun::Step CTargetRun::take(const DevicePtr& target) {
    std::string name = CMFacade::deviceName(target, 0);
    for (const auto& named : m_named)
        if (named.first.get() == target.get()) name = named.second;
    return Step(*this, name);
}

CTargetRun::Step::Step(CTargetRun& run, std::string name) : m_run(run), m_name(std::move(name)) {
    m_run.m_stepName = m_name;
    m_run.m_performed = false;
    m_run.m_changedBeforeFailure = false;
    m_run.m_failed = false;
}

CTargetRun::Step::~Step() {
    if (m_run.m_performed && !m_run.m_failed) m_run.m_doneNames.push_back(m_name);
}

// A step of an inner run is part of the step under way in each run around it.
void CTargetRun::performed(const Core::OperationReturn& result) {
    if (!result) return;
    for (CTargetRun* run = s_current; run; run = run->m_outer) run->m_performed = true;
}

void CTargetRun::changedBeforeFailure() {
    if (s_current) s_current->m_changedBeforeFailure = true;
}

std::vector<CCompletedTargets> CTargetRun::doneSoFar() {
    std::vector<CCompletedTargets> done;
    for (const CTargetRun* run = s_current; run; run = run->m_outer)
        if (!run->m_doneNames.empty()) done.insert(done.begin(), CCompletedTargets{run->m_done, run->m_doneNames});
    return done;
}

void CTargetRun::lineBrought() {
    if (s_current) s_current->m_lineBrought = true;
}

std::string CTargetRun::detailFor(const std::string& detail) {
    if (m_changedBeforeFailure) {
        m_changedBeforeFailure = false;
        m_doneNames.push_back(m_stepName);
    }
    for (CTargetRun* run = this; run; run = run->m_outer) {
        run->m_failed = true;
        run->m_errorReported = true;
        run->m_namedByError = run->m_doneNames.size();
    }
    if (m_lineBrought) {
        m_lineBrought = false;
        return detail;
    }
    return detail + CCompletionReport::detail(CCompletionReport::line({}, {}, {}));
}

void CMFacade::opErrMsg(const Core::OperationReturn& result) {
    CTargetRun::performed(result);
    if (!result) CError::log(CliMessage::operationFailed, "", 1);
}
