/*
 * Tests a string whose copies share one reference-counted heap text until a change detaches them,
 * and lookups that hand out one shared string per text and thread. The replaced global allocation
 * operators feed two counters, and heapUseOf runs an operation and returns how far they moved,
 * which tells sharing, detaching and sole ownership apart. Address comparisons of c_str() back
 * this up. Other tests fix the results of searching, ordering and editing, including texts with a
 * NUL inside, where some operations use the full length and others stop at the NUL.
 */
#include "common/ctlstring.h"
#include "common/sharedtext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

// Every heap allocation of this test program is counted, so that sharing and
// the sole-owner rule can be observed from outside.
namespace {
// Running totals that are not reset between tests, so a reading means something only as a
// difference between two moments.
long g_allocations = 0;
long g_releases = 0;

void* countedAllocation(std::size_t size) {
    ++g_allocations;
    // A zero-byte request still has to yield a non-null pointer, while malloc(0) may return null,
    // so one byte is asked for.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void countedRelease(void* p) {
    // Deleting null is legal and frees nothing; counting it would make releases exceed the blocks
    // really given back.
    if (p != nullptr) {
        ++g_releases;
        std::free(p);
    }
}

struct HeapUse {
    long allocations;
    long releases;
};

// Takes both totals before the call and subtracts them after it. Allocations made anywhere in the
// program meanwhile are included, so the operation should hold just the step being measured.
template <class F>
HeapUse heapUseOf(F operation) {
    const long a = g_allocations;
    const long r = g_releases;
    operation();
    return HeapUse{g_allocations - a, g_releases - r};
}
}  // namespace

// These replace the global operators for the whole program. The array and sized forms must be
// replaced together with the plain ones, because memory from malloc has to go back through free
// and a form left out would escape the count.
void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* p) noexcept { countedRelease(p); }
void operator delete[](void* p) noexcept { countedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { countedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { countedRelease(p); }

using Common::string;

namespace {
const unsigned int npos = string::npos;

// The length is passed explicitly because a bare pointer cannot tell where a text with a NUL
// inside ends. The result is three bytes: 'a', NUL, 'b'.
string withNul() { return string("a\0b", 3); }
}  // namespace

TEST(CtlString, AnEmptyStringTakesNoAllocation) {
    // Placement into local storage keeps the string object itself off the heap and lets
    // construction and destruction be measured separately.
    alignas(string) unsigned char storage[sizeof(string)];
    string* s = nullptr;
    const HeapUse built = heapUseOf([&] { s = new (storage) string(); });
    EXPECT_EQ(0, built.allocations);
    EXPECT_EQ(0u, s->size());
    EXPECT_TRUE(s->empty());
    EXPECT_STREQ("", s->c_str());
    const HeapUse destroyed = heapUseOf([&] {
        const string copy(*s);
        string assigned("x");
        // Drops the one-letter text, which accounts for the single release; copying and destroying
        // the empty string add nothing to either count.
        assigned = *s;
        s->~string();
    });
    EXPECT_EQ(1, destroyed.allocations) << "only the one-letter text";
    EXPECT_EQ(1, destroyed.releases) << "only the one-letter text";
}

TEST(CtlString, EmptyingAStringLeavesItsTextAndEveryEmptyStringStaysEmpty) {
    string owner("abc");
    string emptied(owner);
    // The text still belongs to owner, so clearing lets go of a share without building a new text.
    const HeapUse cleared = heapUseOf([&] { emptied.clear(); });
    EXPECT_EQ(0, cleared.allocations);
    EXPECT_STREQ("abc", owner.c_str());
    EXPECT_EQ(1, heapUseOf([&] { owner.assign(""); }).releases) << "the last holder of the text lets it go";
    EXPECT_TRUE(owner.empty());

    // A text built from an empty string is a text of its own; the empty ones stay empty.
    string grown;
    grown += "de";
    // Writes straight into the buffer of a string that began empty. If that buffer were the one
    // behind other empty strings, the checks below would see the 'D'.
    grown.rawData()[0] = 'D';
    EXPECT_STREQ("De", grown.c_str());
    EXPECT_STREQ("", string().c_str());
    EXPECT_STREQ("", emptied.c_str());
    EXPECT_EQ(0u, string("", 0u).size());

    // Empty strings of other threads come and go while this thread's stay whole.
    std::thread([] {
        for (int i = 0; i < 1000; ++i) {
            string made;
            string copy(made);
            copy = string();
        }
    }).join();
    EXPECT_TRUE(emptied.empty());
}

TEST(CtlString, NulCharacterConstructsOneByteButAssignsEmptyText) {
    // Construction and assignment treat the NUL character differently: the constructor keeps it as
    // one byte, while assignment gives size zero. Replacing one with the other changes the result.
    const string built('\0');
    EXPECT_EQ(1u, built.size());
    EXPECT_EQ('\0', built[0]);

    string assigned("abc");
    assigned = '\0';
    EXPECT_EQ(0u, assigned.size());
    assigned = 'x';
    EXPECT_EQ(1u, assigned.size());
    EXPECT_STREQ("x", assigned.c_str());
}

TEST(CtlString, ConstructorLengthsAndPositions) {
    EXPECT_STREQ("abc", string("abcdef", 3).c_str());
    EXPECT_EQ(3u, string("abcdef", 3).size());
    // With two numbers the first is the start and the second the count: from index 2 of "abcdef",
    // two characters give "cd".
    EXPECT_STREQ("cd", string("abcdef", 2, 2).c_str());
    EXPECT_EQ(6u, string("abcdef").size());
    EXPECT_EQ(0u, string("abc", 0).size());
}

TEST(CtlString, CopySharesTheBufferWithoutAllocating) {
    const string source("shared text");
    alignas(string) unsigned char storage[sizeof(string)];
    string* copy = nullptr;
    const HeapUse copied = heapUseOf([&] { copy = new (storage) string(source); });
    EXPECT_EQ(0, copied.allocations);
    // Equal addresses prove that the copy refers to the same text and not to an equal one.
    EXPECT_EQ(source.c_str(), copy->c_str());
    const HeapUse destroyed = heapUseOf([&] { copy->~string(); });
    EXPECT_EQ(0, destroyed.releases);
    EXPECT_STREQ("shared text", source.c_str());
}

TEST(CtlString, ChangingACopyDetachesAndLeavesTheSourceSoleOwner) {
    string source("abc");
    string copy(source);
    // The new text is one block; the old one stays with the source.
    const HeapUse detach = heapUseOf([&] { copy.assign("xyz"); });
    EXPECT_EQ(1, detach.allocations);
    EXPECT_EQ(0, detach.releases);
    EXPECT_STREQ("abc", source.c_str());
    EXPECT_STREQ("xyz", copy.c_str());
    EXPECT_NE(source.c_str(), copy.c_str());
    // The source is now sole owner: a change frees the old text.
    const HeapUse change = heapUseOf([&] { source.assign("q"); });
    EXPECT_EQ(1, change.allocations);
    EXPECT_EQ(1, change.releases);
}

TEST(CtlString, EveryChangeOfACopyLeavesTheSourceUntouched) {
    const string source("abc");
    string appended(source);
    // The copies in this test begin on the source's text, so each kind of change has to detach
    // before it writes.
    appended += "d";
    string replaced(source);
    replaced.replace(0, 1, "Z");
    string cleared(source);
    cleared.clear();
    string assigned(source);
    assigned = "other";
    EXPECT_STREQ("abc", source.c_str());
    EXPECT_STREQ("abcd", appended.c_str());
    EXPECT_STREQ("Zbc", replaced.c_str());
    EXPECT_STREQ("", cleared.c_str());
    EXPECT_STREQ("other", assigned.c_str());
}

TEST(CtlString, AssigningAStringShares) {
    const string source("abc");
    string target("old");
    const HeapUse use = heapUseOf([&] { target = source; });
    EXPECT_EQ(0, use.allocations);
    EXPECT_EQ(1, use.releases);  // the old text had no other owner
    EXPECT_EQ(source.c_str(), target.c_str());
}

TEST(CtlString, SelfAssignmentKeepsTextAndCount) {
    string s("abc");
    string& alias = s;
    // Letting go of the old text before taking hold of the new one would free it here, since both
    // are the same and there is no other owner.
    EXPECT_EQ(0, heapUseOf([&] { s = alias; }).releases);
    s.assign(alias);
    EXPECT_STREQ("abc", s.c_str());
    // Still sole owner: a change frees the old text.
    EXPECT_EQ(1, heapUseOf([&] { s.assign("x"); }).releases);
}

TEST(CtlString, AppendingToItselfDoublesTheText) {
    string s("ab");
    // The appended text is the one being replaced, so its bytes must be read before it is
    // released.
    s += s;
    EXPECT_STREQ("abab", s.c_str());
    EXPECT_EQ(4u, s.size());
}

TEST(CtlString, AssignFromItsOwnBuffer) {
    string s("hello");
    // The argument points into the string's own buffer, one past the 'h'. Releasing that buffer
    // before copying would leave the pointer dangling.
    s.assign(s.c_str() + 1);
    EXPECT_STREQ("ello", s.c_str());
    s.assign(s.c_str(), 2);
    EXPECT_STREQ("el", s.c_str());
}

TEST(CtlString, AppendKeepsEmbeddedNulBytes) {
    string s("x");
    s += withNul();
    ASSERT_EQ(4u, s.size());
    // Compares five bytes: the four characters x, a, NUL and b, plus the terminator.
    EXPECT_EQ(0, std::memcmp("xa\0b", s.c_str(), 5));
}

TEST(CtlString, EmbeddedNulComparisons) {
    const string s = withNul();
    EXPECT_EQ(3u, s.size());
    // Equality takes the length into account: three bytes against one, although both read as "a"
    // up to the NUL.
    EXPECT_FALSE(s == "a");
    EXPECT_TRUE(s == withNul());
    // Inequality with a string sees the other only up to its first NUL.
    EXPECT_TRUE(s != withNul());
    // These differ only in the byte after the NUL, so equality must look past it.
    EXPECT_FALSE(s == string("a\0c", 3));
    // Ordering stops at the NUL, so both sides read as "a" and neither is less. Such strings are
    // unequal yet equivalent in order, and an ordered container would treat them as one key.
    EXPECT_FALSE(s < string("a"));
    EXPECT_FALSE(string("a") < s);
    EXPECT_STREQ("a", s.substr(0).c_str());
    EXPECT_EQ(2u, s.substr(1, 2).size());
}

TEST(CtlString, PointerEquality) {
    EXPECT_TRUE(string("abc") == "abc");
    EXPECT_FALSE(string("abc") == "ab");
    EXPECT_FALSE(string("ab") == "abc");
    EXPECT_FALSE(string("abc") == "abd");
    EXPECT_TRUE(string("abc") != "abd");
    EXPECT_FALSE(string("abc") != "abc");
    EXPECT_TRUE(string() == "");
    EXPECT_FALSE(string("abc") != string("abc"));
    EXPECT_TRUE(string("abc") != string("abd"));
}

struct OrderCase {
    const char* left;
    const char* right;
    bool less;
};

// The byte 0xE9 is 233 unsigned but -23 as a signed char, so a signed comparison would put it
// before 'z' (122) and flip the last two cases.
TEST(CtlString, OrderIsUnsignedByteOrderUpToNul) {
    const OrderCase cases[] = {
        {"B", "a", true},  {"a", "B", false},   {"", "a", true},      {"a", "", false},    {"a", "a", false},
        {"ab", "b", true}, {"ab", "abc", true}, {"abc", "ab", false}, {"z", "\xe9", true}, {"\xe9", "z", false},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(c.less, string(c.left) < string(c.right)) << c.left << " < " << c.right;
        EXPECT_EQ(c.less, string(c.left) < c.right) << c.left << " < " << c.right;
    }
}

struct SearchCase {
    string haystack;
    string needle;
    unsigned int pos;
    unsigned int expected;
};

// The position is the earliest start allowed: in "abcabc" the match of "bc" at 1 is skipped from
// position 2, giving 4. An empty needle matches at the position itself up to and including the
// size, so 3 works for "abc" and 4 does not.
TEST(CtlString, Find) {
    const SearchCase cases[] = {
        {"ab", "abc", 0, npos},   {"abc", "b", 2, npos},
        {"abc", "b", 0, 1},       {"abc", "c", 0, 2},
        {"abcabc", "bc", 2, 4},   {"abcabc", "abc", 1, 3},
        {"abc", "", 0, 0},        {"abc", "", 3, 3},
        {"abc", "", 4, npos},     {"", "", 0, 0},
        {"", "a", 0, npos},       {"abc", "abc", 0, 0},
        {"abc", "c", npos, npos}, {withNul(), string("\0b", 2), 0, 1},
    };
    for (const SearchCase& c : cases) {
        EXPECT_EQ(c.expected, c.haystack.find(c.needle, c.pos))
            << "'" << c.haystack.c_str() << "' find '" << c.needle.c_str() << "' from " << c.pos;
    }
    EXPECT_EQ(2u, string("abc").find('c'));
    EXPECT_EQ(npos, string("abc").find('c', 3));
    EXPECT_EQ(1u, withNul().find('\0'));
    // The last argument limits the needle to its first two characters, so "bc" is searched for and
    // found at 1.
    EXPECT_EQ(1u, string("abc").find("bcd", 0, 2));
    EXPECT_EQ(3u, string("a-b-c").find("-", 2));
}

// The position is the latest start allowed: "bc" occurs in "abcabc" at 1 and 4, so a limit of 3
// gives 1 and a limit of 4 gives 4. An empty needle in "abc" without a limit gives 2, the last
// character, where std::string would give 3.
TEST(CtlString, ReverseFind) {
    const SearchCase cases[] = {
        {"abca", "a", npos, 3},    {"abc", "a", npos, 0},    {"abc", "abc", npos, 0}, {"abc", "abcd", npos, npos},
        {"aaaa", "a", 2, 2},       {"abc", "z", npos, npos}, {"abcabc", "bc", 3, 1},  {"abcabc", "bc", 4, 4},
        {"abcabc", "bc", 0, npos}, {"abc", "", npos, 2},     {"abc", "", 1, 1},       {"", "", npos, 0},
        {"", "a", npos, npos},     {"abcab", "ab", 3, 3},
    };
    for (const SearchCase& c : cases) {
        EXPECT_EQ(c.expected, c.haystack.rfind(c.needle, c.pos))
            << "'" << c.haystack.c_str() << "' rfind '" << c.needle.c_str() << "' from " << c.pos;
    }
    EXPECT_EQ(3u, string("abca").rfind('a'));
    EXPECT_EQ(0u, string("abca").rfind('a', 2));
    EXPECT_EQ(0u, string("abca").rfind("a", 2));
    // Just "ab" of the needle is compared, and its last occurrence in "abcab" starts at 3.
    EXPECT_EQ(3u, string("abcab").rfind("abx", npos, 2));
}

TEST(CtlString, Substr) {
    EXPECT_STREQ("bc", string("abc").substr(1).c_str());
    EXPECT_STREQ("", string("abc").substr(0, 0).c_str());
    EXPECT_STREQ("b", string("abc").substr(1, 1).c_str());
    // A start equal to the size is accepted and yields an empty text.
    EXPECT_STREQ("", string("abc").substr(3).c_str());
}

TEST(CtlString, Replace) {
    EXPECT_STREQ("aXYc", string("abc").replace(1, 1, string("XY")).c_str());
    EXPECT_STREQ("", string("abc").replace(0, 3, string()).c_str());
    // Replacing zero characters at the end position acts as an append.
    EXPECT_STREQ("abcZ", string("abc").replace(3, 0, "Z").c_str());
    EXPECT_STREQ("Zc", string("abc").replace(0, 2, "Z").c_str());
    string s("abc");
    // The inserted text is the string being changed, so it must be taken whole before the edit:
    // "a" + "abc" + "c" gives "aabcc".
    s.replace(1, 1, s);
    EXPECT_STREQ("aabcc", s.c_str());
    string nul("xyz");
    nul.replace(1, 1, withNul());
    EXPECT_EQ(5u, nul.size());
    EXPECT_EQ(0, std::memcmp("xa\0bz", nul.c_str(), 6));
}

TEST(CtlString, ConcatenationOperators) {
    const string left("ab");
    EXPECT_STREQ("abcd", (left + "cd").c_str());
    EXPECT_STREQ("cdab", ("cd" + left).c_str());
    EXPECT_STREQ("abab", (left + left).c_str());
    const string joined = left + withNul();
    EXPECT_EQ(5u, joined.size());
    EXPECT_STREQ("ab", left.c_str());
}

TEST(CtlString, ConcatenationResultOwnsItsBuffer) {
    const string left("ab");
    string joined = left + "";
    // Adding nothing still makes a separate text, so the result can be changed without affecting
    // the left operand.
    EXPECT_NE(left.c_str(), joined.c_str());
    EXPECT_EQ(1, heapUseOf([&] { joined.assign("x"); }).releases);
}

TEST(CtlString, RawDataWritesAreSeenByEverySharingCopy) {
    const string source("abc");
    string copy(source);
    // rawData does not detach, unlike the editing methods. A caller that writes through it changes
    // the text for the const source too.
    const HeapUse use = heapUseOf([&] { copy.rawData()[1] = 'X'; });
    EXPECT_EQ(0, use.allocations);
    EXPECT_STREQ("aXc", source.c_str());
    EXPECT_STREQ("aXc", copy.c_str());
}

TEST(CtlString, IndexReadsTheTerminatingNul) {
    const string s("ab");
    EXPECT_EQ('a', s[0]);
    EXPECT_EQ('b', s[1]);
    // Reading at index size() is allowed and gives the terminator.
    EXPECT_EQ('\0', s[2]);
}

namespace {
// A string literal cannot be a template argument, so the text needs a named array with static
// storage.
constexpr char kSharedName[] = "ATTR_NAME_SHARED";
}  // namespace

TEST(SharedText, CopiesShareTheThreadsOneBuffer) {
    // The first use builds the string before measuring starts, so the counts below cover just the
    // copy.
    const string& shared = Common::sharedText<kSharedName>();
    EXPECT_TRUE(shared == "ATTR_NAME_SHARED");
    const HeapUse copied = heapUseOf([&] {
        const string copy = Common::sharedText<kSharedName>();
        EXPECT_EQ(shared.c_str(), copy.c_str());
    });
    EXPECT_EQ(0, copied.allocations);
    EXPECT_EQ(0, copied.releases);

    // A string's count is not atomic, so another thread must not share this one.
    const char* other = nullptr;
    bool same = false;
    // The bytes are compared inside the thread, while its string surely exists; after the join
    // only the address is looked at.
    std::thread([&] {
        other = Common::sharedText<kSharedName>().c_str();
        same = Common::sharedText<kSharedName>() == "ATTR_NAME_SHARED";
    }).join();
    EXPECT_NE(shared.c_str(), other);
    EXPECT_TRUE(same);
}

TEST(SharedText, ATextKnownAtRunTimeIsFoundByItsBytes) {
    // Two buffers holding the same bytes find one string; another text finds its own.
    char first[] = "ATTR_NAME_RUNTIME";
    char second[] = "ATTR_NAME_RUNTIME";
    const string& one = Common::sharedTextOf(first);
    EXPECT_TRUE(one == "ATTR_NAME_RUNTIME");
    // A lookup that finds its text allocates nothing, so the search does not build a temporary
    // heap string from the argument.
    const HeapUse again = heapUseOf([&] { EXPECT_EQ(one.c_str(), Common::sharedTextOf(second).c_str()); });
    EXPECT_EQ(0, again.allocations);
    const string& other = Common::sharedTextOf("ATTR_NAME_RUNTIME_OTHER");
    EXPECT_TRUE(other == "ATTR_NAME_RUNTIME_OTHER");
    EXPECT_NE(one.c_str(), other.c_str());
    // The table keys on the bytes, not the buffer: changing the caller's buffer changes nothing.
    first[0] = 'X';
    EXPECT_TRUE(Common::sharedTextOf(second) == "ATTR_NAME_RUNTIME");
}

TEST(SharedText, ATextIsStillFoundOnceTheBufferItCameFromHoldsAnotherText) {
    char caller[] = "ATTR_NAME_FROM_A_CALLERS_BUFFER";
    const char* const made = Common::sharedTextOf(caller).c_str();
    // The terminator is left in place, so the buffer still holds a valid C string of the same
    // length.
    std::memset(caller, 'X', sizeof(caller) - 1);
    const string& again = Common::sharedTextOf("ATTR_NAME_FROM_A_CALLERS_BUFFER");
    EXPECT_TRUE(again == "ATTR_NAME_FROM_A_CALLERS_BUFFER");
    EXPECT_EQ(again.c_str(), made) << "the string made first, not a second one";
    // A table that kept the caller's pointer as its key would now match the old entry and return
    // the earlier text.
    EXPECT_TRUE(Common::sharedTextOf(caller) == caller) << "the buffer's new text is a text of its own";
}
