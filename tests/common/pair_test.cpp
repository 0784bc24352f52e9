/*
 * Checks how the pair initialises, copies, assigns, compares, converts and destroys its two
 * members. Most order checks rest on Member, which writes its copies, assignments, comparisons and
 * destructions to the global g_events; a test builds its objects, clears that list, performs one
 * operation and compares the whole list. Temporaries write to it as well, so the clearing must
 * come directly before the operation under test.
 */
#include "common/ctllist.h"
#include "common/ctlstring.h"
#include "common/ctlpair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// It has no constructor, so its fields are zero only if the pair value-initialises its members.
// Plain default initialisation would leave them undefined.
struct PlainRecord {
    unsigned int word;
    unsigned char bytes[6];
};

// Records the order in which members are built, compared and destroyed.
std::vector<std::string> g_events;

struct Member {
    Member() : name("default") {}
    Member(const std::string& n) : name(n) {}
    Member(const Member& other) : name(other.name) { g_events.push_back("copy " + name); }
    Member& operator=(const Member& other) {
        name = other.name;
        g_events.push_back("assign " + name);
        return *this;
    }
    ~Member() { g_events.push_back("destroy " + name); }
    bool operator==(const Member& other) const {
        g_events.push_back("compare " + name);
        return name == other.name;
    }
    std::string name;
};

typedef Common::pair<Member, Member> MemberPair;

class PairTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
};

TEST_F(PairTest, DefaultPairValueInitialisesBothMembers) {
    Common::pair<unsigned char, unsigned char> bytes;
    EXPECT_EQ(bytes.first, 0);
    EXPECT_EQ(bytes.second, 0);

    Common::pair<void*, PlainRecord> handleAndRecord;
    EXPECT_EQ(handleAndRecord.first, nullptr);
    EXPECT_EQ(handleAndRecord.second.word, 0u);
    for (unsigned char b : handleAndRecord.second.bytes) EXPECT_EQ(b, 0);

    Common::pair<Common::list<int>::iterator, bool> insertion;
    EXPECT_FALSE(insertion.second);
    EXPECT_TRUE(insertion.first == Common::list<int>::iterator());

    Common::pair<std::string, double> textAndNumber;
    EXPECT_EQ(textAndNumber.first, "");
    EXPECT_EQ(textAndNumber.second, 0.0);
}

TEST_F(PairTest, ValueConstructorCopiesFirstThenSecond) {
    Member a("a"), b("b");
    g_events.clear();
    MemberPair p(a, b);
    // The exact list also rules out extra copies: one copy per member, first before second.
    EXPECT_EQ(g_events, (std::vector<std::string>{"copy a", "copy b"}));
    MemberPair q(p);
    EXPECT_EQ(g_events, (std::vector<std::string>{"copy a", "copy b", "copy a", "copy b"}));
}

TEST_F(PairTest, AssignmentAssignsFirstThenSecond) {
    MemberPair source(Member("x"), Member("y"));
    MemberPair target;
    g_events.clear();
    target = source;
    EXPECT_EQ(g_events, (std::vector<std::string>{"assign x", "assign y"}));
    EXPECT_EQ(target.first.name, "x");
    EXPECT_EQ(target.second.name, "y");
}

TEST_F(PairTest, SelfAssignmentKeepsBothMembers) {
    Common::pair<std::string, std::string> p("left", "right");
    Common::pair<std::string, std::string>& alias = p;
    p = alias;
    EXPECT_EQ(p.first, "left");
    EXPECT_EQ(p.second, "right");
}

TEST_F(PairTest, EqualityComparesSecondsOnlyWhenFirstsAreEqual) {
    MemberPair p(Member("a"), Member("b"));
    MemberPair differentFirst(Member("z"), Member("b"));
    MemberPair differentSecond(Member("a"), Member("c"));
    MemberPair same(Member("a"), Member("b"));
    g_events.clear();

    EXPECT_FALSE(p == differentFirst);
    // "compare b" is missing because unequal firsts settle the result. The second member's
    // operator is not called at all.
    EXPECT_EQ(g_events, (std::vector<std::string>{"compare a"}));

    g_events.clear();
    EXPECT_FALSE(p == differentSecond);
    EXPECT_EQ(g_events, (std::vector<std::string>{"compare a", "compare b"}));

    EXPECT_TRUE(p == same);
}

TEST_F(PairTest, EqualityOfNumberAndTextPair) {
    typedef Common::pair<unsigned short, std::string> Entry;
    EXPECT_TRUE(Entry(3, "x") == Entry(3, "x"));
    EXPECT_FALSE(Entry(3, "x") == Entry(4, "x"));
    EXPECT_FALSE(Entry(3, "x") == Entry(3, "y"));
}

struct Derived : MemberPair {
    Derived() : MemberPair(Member("first"), Member("second")) {}
    // override compiles only if the pair's destructor is virtual, which deleting through a
    // MemberPair pointer depends on.
    ~Derived() override { g_events.push_back("destroy derived"); }
};

TEST_F(PairTest, DerivedObjectIsDestroyedCompletelyThroughThePair) {
    MemberPair* p = new Derived;
    g_events.clear();
    delete p;
    // Destruction runs from the derived class inwards, and members go in reverse order of
    // declaration, so second is destroyed before first.
    EXPECT_EQ(g_events, (std::vector<std::string>{"destroy derived", "destroy second", "destroy first"}));
}

TEST_F(PairTest, TextPointerPairConvertsToStrings) {
    const char* one = "a";
    const char* two = "bc";
    Common::pair<const char*, const char*> texts(one, two);
    // Converting one pair type into another builds each member from its counterpart, here a
    // Common::string from a const char pointer.
    Common::pair<Common::string, Common::string> strings(texts);
    EXPECT_EQ(strings.first.size(), 1u);
    EXPECT_EQ(strings.second.size(), 2u);
    EXPECT_TRUE(strings.second == "bc");
}

TEST_F(PairTest, WideningKeepsTheLargest32BitValue) {
    Common::pair<unsigned int, unsigned int> narrow(0xFFFFFFFFu, 7u);
    Common::pair<unsigned long long, unsigned long long> wide(narrow);
    // Had the value passed through a signed 32-bit type, it would have become -1 and been widened
    // to 0xFFFFFFFFFFFFFFFF.
    EXPECT_EQ(wide.first, 0xFFFFFFFFull);
    EXPECT_EQ(wide.second, 7ull);
}

}  // namespace
