// The subscription records of one event source.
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

    // The device's record, or end().
    RecordList::iterator find(const Core::Device& device) {
        RecordList::iterator it = m_records.begin();
        for (; it != m_records.end(); ++it)
            if (*(*it).device == device) break;
        return it;
    }

    // Adds a subscriber to the device's record; false when the device has no record yet.
    bool joinRecord(const Core::Device& device, const _SUBSCRIBER_AND_PREDICATE& entry) {
        RecordList::iterator existing = find(device);
        if (existing == m_records.end()) return false;
        (*existing).subscribers->push_back(entry);
        return true;
    }

    // A new record for the device with its first subscriber; the caller makes its poller from the
    // record's run flag and list and hands it to launch.
    static _DEVICE_AND_SUBSCRIBER newRecord(Common::shared_ptr<Core::Device> device,
                                            const _SUBSCRIBER_AND_PREDICATE& entry) {
        _DEVICE_AND_SUBSCRIBER record;
        record.run = Common::shared_ptr<bool>(new bool(true));
        record.device = device;
        record.subscribers = Common::shared_ptr<SubscriberList>(new SubscriberList());
        record.subscribers->push_back(entry);
        return record;
    }

    void launch(_DEVICE_AND_SUBSCRIBER record, Common::Synchronization::Threadable* poller) {
        record.poller = poller;
        record.thread = new Common::Synchronization::Thread(*poller);
        Add(record);
    }

    // Drops every entry of the subscriber from the device's record. When none is left the record
    // is stopped, taken out and handed back in ending (true): the caller ends it with finish once
    // it has given up the lock the poller may be waiting for.
    bool dropSubscriber(const Core::Device& device, const Core::EventSubscriber* subscriber,
                        _DEVICE_AND_SUBSCRIBER& ending) {
        RecordList::iterator record = find(device);
        if (record == m_records.end()) return false;
        SubscriberList& subscribers = *(*record).subscribers;
        SubscriberList::iterator it = subscribers.begin();
        while (it != subscribers.end()) {
            if ((*it).subscriber.get() == subscriber)
                it = subscribers.erase(it);
            else
                ++it;
        }
        if (!subscribers.empty()) return false;
        *(*record).run = false;
        ending = *record;
        m_records.erase(record);
        return true;
    }

    static void finish(_DEVICE_AND_SUBSCRIBER& ending) {
        ending.thread->Join();
        delete ending.thread;
        delete ending.poller;
    }

    RecordList::iterator begin() { return m_records.begin(); }
    RecordList::iterator end() { return m_records.end(); }
    void Add(const _DEVICE_AND_SUBSCRIBER& record) { m_records.push_back(record); }
    RecordList::iterator Erase(RecordList::iterator position) { return m_records.erase(position); }

private:
    RecordList m_records;
};
