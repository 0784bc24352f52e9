// The library's event calls: a registered callback hears the events of its class with its
// context until it is cancelled, and the log keeps each record's class and period.
#include "tests/sim/sim_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Raise = void (*)(uint32_t);

// The library calls back through a plain function pointer, which can capture nothing, so what was
// heard is kept in a global. It outlives a case, and SetUp empties it.
std::vector<std::string> g_heard;

// Writes one entry per call as class@context, so class 1 with context "a" becomes "1@a". The
// context arrives as a number holding the pointer given at registration, so it must point to a
// terminated string that is still alive when the event is raised; the cases use static arrays for
// this.
void hear(unsigned long eventClass, void*, unsigned long, unsigned long context) {
    g_heard.push_back(std::to_string(eventClass) + "@" + reinterpret_cast<const char*>(context));
}

class SimEventCallbacks : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        useTopology("default");
        m_raise = reinterpret_cast<Raise>(dlsym(m_lib.handle, "KdxSimRaiseEvent"));
        ASSERT_NE(m_raise, nullptr);
        g_heard.clear();
    }
    // The registrations live as long as the loaded library: the next case starts without them.
    void TearDown() override {
        // A pair that the case has already cancelled is cancelled once more here, so the status is
        // not checked.
        for (const auto& listener : m_listening) cancel(listener.first, listener.second);
        SimFixture::TearDown();
    }

    IMSTATUS send(uint32_t code, uint32_t eventClass, uint32_t period, const char* context,
                  PFN_InfoMgrEventCallback callback = hear) {
        // The context pointer travels in the record unchanged. Together with the class it is what
        // a later cancel names.
        _INFOMGR_EVENT_REGISTRATION record{eventClass, period, callback, const_cast<char*>(context)};
        uint32_t size = sizeof(record);
        return m_lib.set(nullptr, code, 0, &record, &size);
    }
    IMSTATUS listen(uint32_t eventClass, const char* context, uint32_t period = 0) {
        // Noted before the call, so TearDown cancels the pair even when an assertion on the
        // returned status ends the case.
        m_listening.emplace_back(eventClass, context);
        return send(InfoMgr::kSetRegisterEvents, eventClass, period, context);
    }
    IMSTATUS cancel(uint32_t eventClass, const char* context) {
        return send(InfoMgr::kSetUnregisterEvents, eventClass, 0, context);
    }

    Raise m_raise = nullptr;
    std::vector<std::pair<uint32_t, const char*>> m_listening;
};

TEST_F(SimEventCallbacks, AnEventReachesTheCallbacksOfItsClassWithTheirContextsInRegistrationOrder) {
    static const char a[] = "a", b[] = "b", c[] = "c";
    ASSERT_EQ(listen(1, a), 0u);
    ASSERT_EQ(listen(2, b), 0u);
    ASSERT_EQ(listen(1, c), 0u);
    m_raise(1);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"1@a", "1@c"}));
    g_heard.clear();
    m_raise(2);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"2@b"}));
    g_heard.clear();
    m_raise(3);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(SimEventCallbacks, ACancelledContextHearsNothingMoreWhileOthersStillDo) {
    static const char a[] = "a", b[] = "b";
    ASSERT_EQ(listen(1, a), 0u);
    ASSERT_EQ(listen(1, b), 0u);
    ASSERT_EQ(cancel(1, a), 0u);
    m_raise(1);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"1@b"}));
    ASSERT_EQ(cancel(2, b), 0u);  // another class: b still listens to 1
    g_heard.clear();
    m_raise(1);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"1@b"}));
}

TEST_F(SimEventCallbacks, ARecordOfTheWrongSizeIsRefusedAndOneWithoutACallbackIsNeverCalled) {
    static const char a[] = "a", b[] = "b";
    // Uses send and not listen, so this registration is not in m_listening and the case has to
    // cancel it itself.
    EXPECT_EQ(send(InfoMgr::kSetRegisterEvents, 1, 0, b, nullptr), 0u);
    m_raise(1);
    EXPECT_EQ(send(InfoMgr::kSetUnregisterEvents, 1, 0, b, nullptr), 0u);
    _INFOMGR_EVENT_REGISTRATION record{1, 0, hear, const_cast<char*>(a)};
    // On a 64-bit platform the record's two pointers alone fill 16 bytes, so this length cannot
    // cover the whole record.
    uint32_t shortSize = 16;
    EXPECT_NE(m_lib.set(nullptr, InfoMgr::kSetRegisterEvents, 0, &record, &shortSize), 0u);
    m_raise(1);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(SimEventCallbacks, TheLogKeepsEachRecordsClassAndPeriod) {
    static const char a[] = "a";
    ASSERT_EQ(listen(1, a, 5), 0u);
    ASSERT_EQ(listen(2, a, 5), 0u);
    ASSERT_EQ(cancel(1, a), 0u);
    // The code is printed in hexadecimal: 6003 registers and 6004 cancels. The last row has period
    // 0 because cancel sends 0, whatever period was registered.
    EXPECT_EQ(query("SELECT printf('%x %d:%d', code, detail, unit) FROM request_log WHERE call = 'set' ORDER BY seq"),
              (std::vector<std::string>{"6003 1:5", "6003 2:5", "6004 1:0"}));
}

}  // namespace
