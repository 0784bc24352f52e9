#pragma once

#include "common/synchronizationthread.h"
#include "core/eventbroker.h"

// The subscription records of one event source: one per subscribed device.
class EventSourceManager {
public:
    struct _SUBSCRIBER_AND_PREDICATE {
        Common::shared_ptr<Core::EventSubscriber> subscriber;
        Common::shared_ptr<Core::EventBroker::EventFilterPredicate> predicate;
    };
    typedef Common::list<_SUBSCRIBER_AND_PREDICATE, Common::DefaultAllocator> SubscriberList;

    // The poller and its thread are owned by the record's source, which ends them.
    struct _DEVICE_AND_SUBSCRIBER {
        _DEVICE_AND_SUBSCRIBER() : poller(0), thread(0) {}
        Common::Synchronization::Threadable* poller;
        Common::Synchronization::Thread* thread;
        Common::shared_ptr<bool> run;
        Common::shared_ptr<Core::Device> device;
        Common::shared_ptr<SubscriberList> subscribers;
    };
    typedef Common::list<_DEVICE_AND_SUBSCRIBER, Common::DefaultAllocator> RecordList;

    ~EventSourceManager() {}

    RecordList::iterator begin() { return m_records.begin(); }
    RecordList::iterator end() { return m_records.end(); }
    void Add(const _DEVICE_AND_SUBSCRIBER& record) { m_records.push_back(record); }
    RecordList::iterator Erase(RecordList::iterator position) { return m_records.erase(position); }

private:
    RecordList m_records;
};
