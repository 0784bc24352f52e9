#include "sim/library/event_callbacks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Sim {

namespace {

// A callback address means something only in the process that gave it, so the registrations
// live in memory rather than in the shared state.
struct Registrations {
    // Held while callbacks run, so a cancellation from another thread waits for the delivery
    // under way; recursive, so a callback may itself register or cancel.
    std::recursive_mutex lock;
    std::vector<_INFOMGR_EVENT_REGISTRATION> records;
};

Registrations& registrations() {
    static Registrations* s_registrations = new Registrations;  // outlives every caller's statics
    return *s_registrations;
}

bool sameListener(const _INFOMGR_EVENT_REGISTRATION& a, const _INFOMGR_EVENT_REGISTRATION& b) {
    return a.dwEventClass == b.dwEventClass && a.pContext == b.pContext;
}

}  // namespace

IMSTATUS registerEventCallback(const _INFOMGR_EVENT_REGISTRATION& record) {
    Registrations& r = registrations();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    r.records.push_back(record);
    return InfoMgr::kStatusSuccess;
}

IMSTATUS cancelEventCallback(const _INFOMGR_EVENT_REGISTRATION& record) {
    Registrations& r = registrations();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    r.records.erase(std::remove_if(r.records.begin(), r.records.end(),
                                   [&](const _INFOMGR_EVENT_REGISTRATION& held) { return sameListener(held, record); }),
                    r.records.end());
    return InfoMgr::kStatusSuccess;
}

void raiseEvent(uint32_t eventClass) {
    Registrations& r = registrations();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    // A copy: a callback that registers changes the list, not this delivery; one cancelled by an
    // earlier callback is not called.
    const std::vector<_INFOMGR_EVENT_REGISTRATION> records = r.records;
    for (const _INFOMGR_EVENT_REGISTRATION& record : records) {
        const bool held = std::any_of(r.records.begin(), r.records.end(), [&](const _INFOMGR_EVENT_REGISTRATION& h) {
            return sameListener(h, record) && h.pfnCallback == record.pfnCallback;
        });
        if (held && record.dwEventClass == eventClass && record.pfnCallback != nullptr)
            record.pfnCallback(eventClass, nullptr, 0, reinterpret_cast<unsigned long>(record.pContext));
    }
}

}  // namespace Sim
