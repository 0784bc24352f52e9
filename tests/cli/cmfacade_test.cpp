// The facade's capability options, parameter processing and keyword values on capability trees
// built by hand, and the names and lookups of parallel-SCSI drives, which the simulated
// topologies do not have.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/model/cmfacade.h"
#include "cli/report/target_run.h"
#include "core/typesearch.h"
#include "schema/array.h"
#include "tests/cli/scriptedwrites.h"
#include "tests/cli/shelltree.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::below;
using kdxtest::capabilityRoot;
using kdxtest::listClass;
using kdxtest::option;
using kdxtest::sizeClass;

// Builds small capability trees in memory, offers them on an array as a scripted write operation,
// and compares what the static CMFacade methods return, print and rewrite. Typed values go through
// keyword translation, are matched against the tree from the root downwards, and come back as
// attribute values or as a refusal listing the options. The error code is shared global state, so
// tests that read it create a StandardStreams first and compare the captured text with the code.
// The later tests use the ready-made shell tree for the names and lookups of drives, including
// drives addressed by bus and ID.
const char kCreateLd[] = "OPERATION_WRITE_CREATE_LOGICAL_DRIVE";

// RAID 0 (current) or 5 (default); below RAID 5 the stripe sizes 32 and 128 KB (in blocks), and
// below 128 KB the size, 100 MB to 5000 MB and a part; the accelerator beside the RAID level.
CapabilityPtr logicalDriveTree() {
    // The two flags of option() are default first, current second, so RAID 0 is (false, true) and
    // RAID 5 is (true, false). Nothing hangs below RAID 0, which lets tests choose a level under
    // which no stripe size exists. Below RAID 5 no stripe is marked current, only 256 is the
    // default, and that is what the "current" fallback case relies on.
    const CapabilityPtr root = capabilityRoot();
    const CapabilityPtr raid = below(root, listClass(ATTR_NAME_RAID));
    option(raid, ATTR_VALUE_RAID_0, false, true);
    const CapabilityPtr raid5 = option(raid, ATTR_VALUE_RAID_5, true, false);
    const CapabilityPtr stripe = below(raid5, listClass(ATTR_NAME_STRIPE_SIZE));
    option(stripe, "64");
    const CapabilityPtr stripe128 = option(stripe, "256", true);
    // The limits are in blocks of 512 bytes, 2048 to the MB: 204800 is exactly 100 MB, while
    // 10241000 is 5000 MB (10240000) and 1000 blocks more. The uneven maximum tells a result
    // capped at the maximum from one that is merely multiplied.
    below(stripe128, sizeClass("204800", "10241000"));
    const CapabilityPtr accelerator = below(root, listClass(ATTR_NAME_ARRAY_ACCELERATOR));
    option(accelerator, ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, false, true);
    option(accelerator, ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED, true, false);
    return root;
}

// Google Test builds a new fixture for each TEST_F, so a tree changed by one test does not reach
// the next. Array A alone is given the create operation; array B stays without it, and the test
// for an unsupported operation depends on that.
class FacadeOptions : public ::testing::Test {
protected:
    void SetUp() override {
        // The write has to be in m_writes before offerWrites connects array A, since
        // getOperation(kCreateLd) on that array must then find this tree.
        m_writes.add(new kdxtest::ScriptedWrite(kCreateLd, logicalDriveTree()));
        kdxtest::offerWrites(m_tree.arrayA);
    }
    kdxtest::OfferedWrites<Schema::Array> m_writes;
    kdxtest::ShellTree m_tree;
};

// The values stand in the order in which the tree received them, with their marks behind them.
// These texts are what capOptions returns; processParams prints one more line break after them,
// hence the added "\n" in the expectations.
const char kRaidOptions[] = "\nAvailable options are:\n   raid 0 (current value)\n   raid 5 (default value)\n";
// Blocks are shown as whole MB with the rest cut off: 10241000 / 2048 is 5000.49 and appears as
// 5000, 204800 / 2048 as 100.
const char kSizeOptions[] = "\nAvailable options are:\n   Max: 5000 (Units in MB)\n   Min: 100 (Units in MB)\n";
// Expected when there is no capability class for the argument. A class that exists but holds no
// values gives the bare heading instead.
const char kNoOptions[] = "\n   There are no options currently available.\n";

// One call of processParams: the arguments as typed, the expected return value, the same list
// after the call, and the exact text printed. The list is compared even after a refusal, because
// arguments accepted before the failing one stay rewritten.
struct ParamsCase {
    const char* what;
    CNameValueList params;
    bool result;
    CNameValueList rewritten;
    std::string output;
};

// Arguments are taken in list order, and an accepted value moves the search to the classes below
// it. For raid=5, stripesize=128, size=? the first becomes ATTR_VALUE_RAID_5, the second 256
// blocks, and the query then lists the limits below that stripe. With stripesize first, the root
// has no stripe class, so it is refused and raid keeps its typed "5".
TEST_F(FacadeOptions, ParametersAreCheckedWithinTheValuesChosenBeforeThemAndRewritten) {
    // "current" has three outcomes. Where a value is marked current, that one is taken; where the
    // class exists without such a mark, the default is taken, so the stripe below RAID 5 becomes
    // 256. Where an earlier choice leaves no such class, as the parity groups below RAID 0, the
    // text becomes "default", but without an earlier choice it is refused. "default" for a class
    // that is not there passes unchanged, and processing goes on to the next argument.
    const std::vector<ParamsCase> cases = {
        {"a short value", {{ATTR_NAME_RAID, "5"}}, true, {{ATTR_NAME_RAID, ATTR_VALUE_RAID_5}}, ""},
        {"default", {{ATTR_NAME_RAID, "default"}}, true, {{ATTR_NAME_RAID, ATTR_VALUE_RAID_5}}, ""},
        {"current", {{ATTR_NAME_RAID, "current"}}, true, {{ATTR_NAME_RAID, ATTR_VALUE_RAID_0}}, ""},
        {"enable",
         {{ATTR_NAME_ARRAY_ACCELERATOR, "enable"}},
         true,
         {{ATTR_NAME_ARRAY_ACCELERATOR, ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED}},
         ""},
        {"a query", {{ATTR_NAME_RAID, "?"}}, false, {{ATTR_NAME_RAID, "?"}}, std::string(kRaidOptions) + "\n"},
        {"a query below a choice",
         {{ATTR_NAME_RAID, "5"}, {ATTR_NAME_STRIPE_SIZE, "128"}, {ATTR_NAME_USEABLE_BLOCKS, "?"}},
         false,
         {{ATTR_NAME_RAID, ATTR_VALUE_RAID_5}, {ATTR_NAME_STRIPE_SIZE, "256"}, {ATTR_NAME_USEABLE_BLOCKS, "?"}},
         std::string(kSizeOptions) + "\n"},
        {"two queries",
         {{ATTR_NAME_RAID, "?"}, {ATTR_NAME_ARRAY_ACCELERATOR, "?"}},
         false,
         {{ATTR_NAME_RAID, "?"}, {ATTR_NAME_ARRAY_ACCELERATOR, "?"}},
         kdxtest::errorReport("Only one query can be issued at a time.")},
        {"a value not offered",
         {{ATTR_NAME_RAID, "6"}},
         false,
         {{ATTR_NAME_RAID, "6"}},
         "\nError: \"raid=6\" is not a valid option for array A\n" + std::string(kRaidOptions) + "\n"},
        {"a value in another case",
         {{ATTR_NAME_ARRAY_ACCELERATOR, "Enable"}},
         false,
         {{ATTR_NAME_ARRAY_ACCELERATOR, "Enable"}},
         "\nError: \"arrayaccelerator=Enable\" is not a valid option for array A\n"
         "\nAvailable options are:\n   enable (current value)\n   disable (default value)\n\n"},
        {"an argument before the one it depends on",
         {{ATTR_NAME_STRIPE_SIZE, "128"}, {ATTR_NAME_RAID, "5"}},
         false,
         {{ATTR_NAME_STRIPE_SIZE, "128"}, {ATTR_NAME_RAID, "5"}},
         "\nError: \"stripesize=128\" is not a valid option for array A\n" + std::string(kNoOptions) + "\n"},
        {"current below a choice that marks none current",
         {{ATTR_NAME_RAID, "5"}, {ATTR_NAME_STRIPE_SIZE, "current"}},
         true,
         {{ATTR_NAME_RAID, ATTR_VALUE_RAID_5}, {ATTR_NAME_STRIPE_SIZE, "256"}},
         ""},
        {"current below a choice that offers no such argument",
         {{ATTR_NAME_RAID, "0"}, {ATTR_NAME_PARITY_GROUP_COUNT, "current"}},
         true,
         {{ATTR_NAME_RAID, ATTR_VALUE_RAID_0}, {ATTR_NAME_PARITY_GROUP_COUNT, "default"}},
         ""},
        {"current of an argument the tree does not offer at all",
         {{ATTR_NAME_PARITY_GROUP_COUNT, "current"}},
         false,
         {{ATTR_NAME_PARITY_GROUP_COUNT, "current"}},
         "\nError: \"numberparitygroups=current\" is not a valid option for array A\n" + std::string(kNoOptions) +
             "\n"},
        {"default where nothing is offered",
         {{ATTR_NAME_STRIPE_SIZE, "default"}, {ATTR_NAME_RAID, "5"}},
         true,
         {{ATTR_NAME_STRIPE_SIZE, "default"}, {ATTR_NAME_RAID, ATTR_VALUE_RAID_5}},
         ""},
    };
    for (const ParamsCase& c : cases) {
        // New streams in each round keep output and error code to one case. An error code still at
        // 1 from the case before would make processParams stop before looking at its arguments.
        kdxtest::StandardStreams streams;
        // processParams rewrites the list in place, so it works on a copy and the table entry
        // stays as written.
        CNameValueList params = c.params;
        EXPECT_EQ(CMFacade::processParams(m_tree.arrayA, kCreateLd, params, CError::report), c.result) << c.what;
        EXPECT_EQ(params, c.rewritten) << c.what;
        EXPECT_EQ(streams.output(), c.output) << c.what;
        // A false result alone does not mean an error: a single query also returns false, yet
        // prints just its options and leaves the code at 0. Refusals print "Error: " and set it to
        // 1.
        EXPECT_EQ(CError::errorCode(), c.output.find("Error: ") == std::string::npos ? 0 : 1) << c.what;
    }
}

// A size is accepted in MB and stored in blocks, so the RAID level and stripe have to come first
// to reach the class with the limits. The result is the last block count still within that MB,
// capped at the maximum: 5000 x 2048 + 2047 would be 10242047, above 10241000. The minimum is the
// exception, as 100 gives exactly 204800 with nothing added.
TEST_F(FacadeOptions, ASizeInMegabytesBecomesBlocksAndTheBoundsAreExact) {
    const struct {
        const char* typed;
        const char* blocks;
    } cases[] = {
        {"1000", "2050047"},   // 1000 x 2048 + 2047
        {"5000", "10241000"},  // the whole-MB maximum is the maximum itself
        {"100", "204800"},       {"max", "10241000"},
        {"default", "10241000"}, {"999.5", "2049023"},  // the whole part of 999.5 x 2048, + 2047
    };
    for (const auto& c : cases) {
        kdxtest::StandardStreams streams;
        CNameValueList params = {
            {ATTR_NAME_RAID, "5"}, {ATTR_NAME_STRIPE_SIZE, "128"}, {ATTR_NAME_USEABLE_BLOCKS, c.typed}};
        ASSERT_TRUE(CMFacade::processParams(m_tree.arrayA, kCreateLd, params, CError::report))
            << c.typed << streams.output();
        EXPECT_EQ(params[2].second, c.blocks) << c.typed;
    }
    // 5001 MB is 10242048 blocks, beyond the maximum. The refusal repeats the typed number under
    // the keyword "size", followed by the limits in MB.
    kdxtest::StandardStreams streams;
    CNameValueList outside = {
        {ATTR_NAME_RAID, "5"}, {ATTR_NAME_STRIPE_SIZE, "128"}, {ATTR_NAME_USEABLE_BLOCKS, "5001"}};
    EXPECT_FALSE(CMFacade::processParams(m_tree.arrayA, kCreateLd, outside, CError::report));
    EXPECT_EQ(streams.output(),
              "\nError: \"size=5001\" is not a valid option for array A\n" + std::string(kSizeOptions) + "\n");
}

// An error code that is already set ends the call at once: raid=5 would be accepted otherwise, but
// it is neither translated nor reported on. The code is set after the streams are created, so that
// their setup cannot clear it.
TEST_F(FacadeOptions, AnErrorReportedBeforeStopsProcessingWithoutPerforming) {
    kdxtest::StandardStreams streams;
    CError::setErrorCode(1);
    CNameValueList params = {{ATTR_NAME_RAID, "5"}};
    EXPECT_FALSE(CMFacade::processParams(m_tree.arrayA, kCreateLd, params, CError::report));
    EXPECT_EQ(params[0].second, "5") << "nothing rewritten";
    EXPECT_EQ(streams.output(), "");
}

// Two checks come before any value is looked at, and their order shows on array B, which does not
// offer the operation. One argument gets the "not supported" report; two queries get the query
// report, although the operation is missing there too. Neither needs a tree, and the typed "5"
// stays as it was.
TEST_F(FacadeOptions, AnOperationTheDeviceDoesNotOfferIsNotSupportedButTwoQueriesAreReportedFirst) {
    {
        kdxtest::StandardStreams streams;
        CNameValueList params = {{ATTR_NAME_RAID, "5"}};
        EXPECT_FALSE(CMFacade::processParams(m_tree.arrayB, kCreateLd, params, CError::report));
        EXPECT_EQ(streams.output(), kdxtest::errorReport("This operation is not supported with the current "
                                                         "configuration. Use the \"show\" command on devices to show "
                                                         "additional details about the configuration."));
        EXPECT_EQ(params[0].second, "5");
    }
    kdxtest::StandardStreams streams;
    CNameValueList params = {{ATTR_NAME_RAID, "?"}, {ATTR_NAME_SECTORS, "?"}};
    EXPECT_FALSE(CMFacade::processParams(m_tree.arrayB, kCreateLd, params, CError::report));
    EXPECT_EQ(streams.output(), kdxtest::errorReport("Only one query can be issued at a time."));
}

// The form of the list depends on the class: a null pointer gives the "no options" text, a list
// class without values the heading alone, a numeric class its two limits in MB, where 4097 blocks
// are cut to 2. RAID values carry the word "raid" in front, host modes appear as they are. With
// both marks set, current is printed before default, the reverse of option()'s arguments.
TEST(FacadeCapabilities, OptionTextsListEachValueOnItsOwnLine) {
    EXPECT_EQ(CMFacade::capOptions(CapabilityPtr(), ATTR_NAME_RAID), kNoOptions);
    EXPECT_EQ(CMFacade::capOptions(listClass(ATTR_NAME_RAID), ATTR_NAME_RAID), "\nAvailable options are:\n");
    EXPECT_EQ(CMFacade::capOptions(sizeClass("2048", "4097"), ATTR_NAME_USEABLE_BLOCKS),
              "\nAvailable options are:\n   Max: 2 (Units in MB)\n   Min: 1 (Units in MB)\n");
    const CapabilityPtr modes = listClass(ATTR_NAME_HOST_MODE);
    option(modes, "Default", true);
    option(modes, "Cluster", false, true);
    EXPECT_EQ(CMFacade::capOptions(modes, ATTR_NAME_HOST_MODE),
              "\nAvailable options are:\n   Default (default value)\n   Cluster (current value)\n");
    const CapabilityPtr both = listClass(ATTR_NAME_RAID);
    option(both, ATTR_VALUE_RAID_5, true, true);
    EXPECT_EQ(CMFacade::capOptions(both, ATTR_NAME_RAID),
              "\nAvailable options are:\n   raid 5 (current value) (default value)\n");
}

// A choice the controller offers that no typed word selects is left out of the options: a cache
// ratio the vocabulary has no word for, where its key typed would reach the line in lower case.
// A value typed as itself (a stripe size in blocks, a host mode that keeps its case) stays.
TEST(FacadeCapabilities, AChoiceNoTypedWordSelectsIsNotOffered) {
    // Both ratios are in the class, but the text has to hold just the second, so the filter works
    // on the printed list and not on the tree.
    const CapabilityPtr ratios = listClass(ATTR_NAME_CACHE_RATIO);
    option(ratios, "ATTR_VALUE_CACHE_RATIO_0_75");
    option(ratios, ATTR_VALUE_CACHE_RATIO_25_75, true, true);
    EXPECT_EQ(CMFacade::capOptions(ratios, ATTR_NAME_CACHE_RATIO),
              "\nAvailable options are:\n   25% read / 75% write (current value) (default value)\n");
    const CapabilityPtr stripes = listClass(ATTR_NAME_STRIPE_SIZE);
    // 2048 blocks of 512 bytes are 1024 KB, which is the number printed.
    option(stripes, "2048");
    EXPECT_EQ(CMFacade::capOptions(stripes, ATTR_NAME_STRIPE_SIZE), "\nAvailable options are:\n   1024 kb\n");
    const CapabilityPtr modes = listClass(ATTR_NAME_HOST_MODE);
    option(modes, "ClusterNode");
    EXPECT_EQ(CMFacade::capOptions(modes, ATTR_NAME_HOST_MODE), "\nAvailable options are:\n   ClusterNode\n");
}

// Pointers are compared, not texts, because callers go on searching below the returned instance. A
// null pointer means that nothing was selected: a different case, a "default" where no value is
// marked, or "max" on a list class, where the word has a meaning for sizes alone.
TEST(FacadeCapabilities, AValueSelectsItsInstanceExactly) {
    const CapabilityPtr raid = listClass(ATTR_NAME_RAID);
    const CapabilityPtr zero = option(raid, ATTR_VALUE_RAID_0, false, true);
    const CapabilityPtr five = option(raid, ATTR_VALUE_RAID_5, true);
    EXPECT_EQ(CMFacade::hasCapOption2(raid, ATTR_NAME_RAID, ATTR_VALUE_RAID_5).get(), five.get());
    EXPECT_EQ(CMFacade::hasCapOption2(raid, ATTR_NAME_RAID, "attr_value_raid_5").get(), nullptr);
    EXPECT_EQ(CMFacade::hasCapOption2(raid, ATTR_NAME_RAID, "default").get(), five.get());
    EXPECT_EQ(CMFacade::hasCapOption2(raid, ATTR_NAME_RAID, "current").get(), zero.get());
    EXPECT_EQ(CMFacade::hasCapOption2(raid, ATTR_NAME_RAID, "max").get(), nullptr);
    const CapabilityPtr unmarked = listClass(ATTR_NAME_RAID);
    option(unmarked, ATTR_VALUE_RAID_0);
    EXPECT_EQ(CMFacade::hasCapOption2(unmarked, ATTR_NAME_RAID, "default").get(), nullptr);

    // This class carries a maximum as an attribute but has no instance below it. "max" still
    // selects nothing, since the result must be an instance and not a number.
    const CapabilityPtr empty(new Core::CapabilityClass(ATTR_NAME_USEABLE_BLOCKS, ATTR_VALUE_INSTANCE_TYPE_NUMERIC,
                                                        ATTR_VALUE_CARDINALITY_SINGLE, "",
                                                        ATTR_VALUE_INSTANCE_RANGE_OPEN));
    empty->Receive(Core::Attribute(ATTR_NAME_MAXIMUM_VALUE, "10241000"));
    EXPECT_EQ(CMFacade::hasCapOption2(empty, ATTR_NAME_USEABLE_BLOCKS, "max").get(), nullptr) << "nothing to select";

    // Typed sizes are compared in MB here, bounds included. 5000.4 is refused although 5000.4 x
    // 2048 is about 10240819 blocks and so less than 10241000: the limit is the 5000 MB that the
    // options show. Text that is no number, such as "big", selects nothing.
    const CapabilityPtr size = sizeClass("204800", "10241000");
    for (const char* inside : {"100", "5000", "max", "default", "2500"})
        EXPECT_NE(CMFacade::hasCapOption2(size, ATTR_NAME_USEABLE_BLOCKS, inside).get(), nullptr) << inside;
    for (const char* outside : {"99", "5000.4", "5001", "0", "big"})
        EXPECT_EQ(CMFacade::hasCapOption2(size, ATTR_NAME_USEABLE_BLOCKS, outside).get(), nullptr) << outside;
}

// The overloads that take an operation search the classes directly below the root of its tree.
// Stripe 256 exists in the tree, but one level further down under RAID 5, so it is not found;
// processParams is the way to reach it, through the choices made before it.
TEST_F(FacadeOptions, TheOperationsTreeAnswersForItsArguments) {
    const OperationPtr operation = m_tree.arrayA->getOperation(kCreateLd);
    EXPECT_TRUE(CMFacade::hasCapOption(m_tree.arrayA, operation, ATTR_NAME_RAID, ATTR_VALUE_RAID_5));
    EXPECT_FALSE(CMFacade::hasCapOption(m_tree.arrayA, operation, ATTR_NAME_RAID, "attr_value_raid_5"));
    EXPECT_FALSE(CMFacade::hasCapOption(m_tree.arrayA, operation, ATTR_NAME_STRIPE_SIZE, "256"))
        << "a class below an instance is not the operation's own";
    EXPECT_EQ(CMFacade::capOptionsEx(m_tree.arrayA, operation, ATTR_NAME_RAID), kRaidOptions);

    // RAID 0 is offered but has nothing below it, so the descent ends there. Both strings must
    // keep their old text on failure, because a caller may have set defaults in them.
    std::string minimum = "untouched", maximum = "untouched";
    EXPECT_FALSE(CMFacade::GetMinMaxBlocks(m_tree.arrayA, operation, ATTR_VALUE_RAID_0, "256", "32", minimum, maximum));
    EXPECT_EQ(minimum + maximum, "untoucheduntouched");
}

// The lookup first wants a class of that name below the root and reads the attribute of the same
// name from it; only without such a class does it turn to the root's own attribute. The return
// value tells "found but empty" from "not there": the stripe class without the attribute gives
// true and "", the size gives false and leaves the string alone.
TEST(FacadeCapabilities, AnArgumentsValueIsTheClasssOverTheRoots) {
    kdxtest::ShellTree tree;
    kdxtest::OfferedWrites<Schema::Array> writes;
    const CapabilityPtr root = capabilityRoot();
    root->Receive(Core::Attribute(ATTR_NAME_RAID, "from the root"));
    root->Receive(Core::Attribute(ATTR_NAME_SECTORS, "32"));
    const CapabilityPtr raid = below(root, listClass(ATTR_NAME_RAID));
    raid->Receive(Core::Attribute(ATTR_NAME_RAID, "from the class"));
    below(root, listClass(ATTR_NAME_STRIPE_SIZE));
    writes.add(new kdxtest::ScriptedWrite(kCreateLd, root));
    kdxtest::offerWrites(tree.arrayA);
    const OperationPtr operation = tree.arrayA->getOperation(kCreateLd);

    std::string value = "untouched";
    EXPECT_TRUE(CMFacade::capAttrVal(tree.arrayA, operation, ATTR_NAME_RAID, value));
    EXPECT_EQ(value, "from the class");
    EXPECT_TRUE(CMFacade::capAttrVal(tree.arrayA, operation, ATTR_NAME_SECTORS, value));
    EXPECT_EQ(value, "32");
    EXPECT_TRUE(CMFacade::capAttrVal(tree.arrayA, operation, ATTR_NAME_STRIPE_SIZE, value));
    EXPECT_EQ(value, "") << "a class without the attribute gives the empty text";
    // The call before left the string empty, so it is filled again to show that a failed lookup
    // does not write to it.
    value = "untouched";
    EXPECT_FALSE(CMFacade::capAttrVal(tree.arrayA, operation, ATTR_NAME_USEABLE_BLOCKS, value));
    EXPECT_EQ(value, "untouched");
}

// GetMinMaxBlocks walks a fixed path: RAID level, stripe size, sectors, then the size class, whose
// limits it returns in blocks without conversion. The arguments are attribute values, so "128"
// matches the stripe instance of 128 blocks and is not translated from KB. At each level the
// instance's first child has to be the class expected next.
TEST(FacadeCapabilities, SizeLimitsFollowOnlyTheFirstChildOfEachChoice) {
    kdxtest::ShellTree tree;
    kdxtest::OfferedWrites<Schema::Array> writes;
    const CapabilityPtr root = capabilityRoot();
    const CapabilityPtr raid = below(root, listClass(ATTR_NAME_RAID));
    const CapabilityPtr stripe = below(option(raid, ATTR_VALUE_RAID_5), listClass(ATTR_NAME_STRIPE_SIZE));
    const CapabilityPtr sectors = below(option(stripe, "128"), listClass(ATTR_NAME_SECTORS));
    below(option(sectors, "32"), sizeClass("2048", "999999"));
    // Parity groups come before the stripe sizes below RAID 50, so no limits are found there.
    const CapabilityPtr raid50 = option(raid, ATTR_VALUE_RAID_50);
    // The order of these two calls is what the test is about: with the parity groups attached
    // first, the stripe class is the second child and is not looked at.
    below(raid50, listClass(ATTR_NAME_PARITY_GROUP_COUNT));
    below(option(below(raid50, listClass(ATTR_NAME_STRIPE_SIZE)), "128"), listClass(ATTR_NAME_SECTORS));
    writes.add(new kdxtest::ScriptedWrite(kCreateLd, root));
    kdxtest::offerWrites(tree.arrayA);
    const OperationPtr operation = tree.arrayA->getOperation(kCreateLd);

    std::string minimum, maximum;
    ASSERT_TRUE(CMFacade::GetMinMaxBlocks(tree.arrayA, operation, ATTR_VALUE_RAID_5, "128", "32", minimum, maximum));
    EXPECT_EQ(minimum, "2048");
    EXPECT_EQ(maximum, "999999");
    // The three failures end at different steps: RAID 50 at its first child, RAID 6 at a level
    // that is not offered, and 63 at the sectors below a valid RAID 5 path. None may touch the
    // strings.
    minimum = maximum = "kept";
    EXPECT_FALSE(CMFacade::GetMinMaxBlocks(tree.arrayA, operation, ATTR_VALUE_RAID_50, "128", "32", minimum, maximum));
    EXPECT_FALSE(CMFacade::GetMinMaxBlocks(tree.arrayA, operation, ATTR_VALUE_RAID_6, "128", "32", minimum, maximum));
    EXPECT_FALSE(CMFacade::GetMinMaxBlocks(tree.arrayA, operation, ATTR_VALUE_RAID_5, "128", "63", minimum, maximum));
    EXPECT_EQ(minimum + maximum, "keptkept");
}

// The translation looks up the attribute and the typed word together and returns the word
// unchanged when the pair is not in the table. So "enable" means something for the accelerator but
// nothing for the rebuild priority, and "10" is not another spelling of "1+0". Case counts: "PKW"
// and "pkw" are two entries, "Pkw" is none. Stripe sizes go from KB to blocks, 64 to 128, up to
// 512; "1024" passes as typed. Sizes, "default" and "?" pass too, as they need a tree to be
// resolved.
TEST(FacadeCapabilities, KeywordValuesBecomeAttributeValuesOnlyWhereTheTableSaysSo) {
    const struct {
        const char* name;
        const char* typed;
        const char* value;
    } cases[] = {
        {ATTR_NAME_RAID, "1+0", ATTR_VALUE_RAID_10},
        {ATTR_NAME_RAID, "10", "10"},
        {ATTR_NAME_RAID, "PKW", ATTR_VALUE_RAID_6},
        {ATTR_NAME_RAID, "pkw", ATTR_VALUE_RAID_6},
        {ATTR_NAME_RAID, "Pkw", "Pkw"},
        {ATTR_NAME_RAID, "60", ATTR_VALUE_RAID_60},
        {ATTR_NAME_STRIPE_SIZE, "64", "128"},
        {ATTR_NAME_STRIPE_SIZE, "8", "16"},
        {ATTR_NAME_STRIPE_SIZE, "512", "1024"},
        {ATTR_NAME_STRIPE_SIZE, "1024", "1024"},
        {ATTR_NAME_IO_SLOT, "2", "1"},
        {ATTR_NAME_IO_SLOT, "3", "3"},
        {ATTR_NAME_CACHE_RATIO, "25/75", "ATTR_VALUE_CACHE_RATIO_25_75"},
        {ATTR_NAME_CACHE_RATIO, "25:75", "25:75"},
        {ATTR_NAME_QUEUE_DEPTH, "automatic", "ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC"},
        {ATTR_NAME_QUEUE_DEPTH, "64", "64"},
        {ATTR_NAME_ARRAY_ACCELERATOR, "Enable", "Enable"},
        {ATTR_NAME_ARRAY_ACCELERATOR, "disable", ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED},
        {ATTR_NAME_INTERFACE, "satalogical", ATTR_VALUE_INTERFACE_SATA_LOGICAL},
        {ATTR_NAME_ERASE_PATTERN, "random_random_zero", "ATTR_VALUE_ERASE_PATTERN_4"},
        {ATTR_NAME_ERASE_WITH_DELETE, "yes", "ATTR_VALUE_ERASE_WITH_DELETE_TRUE"},
        {ATTR_NAME_EXPAND_TYPE, "no", "ATTR_VALUE_EXPAND_TYPE_ORIGINAL"},
        {ATTR_NAME_CONFIGURATION_MODE, "7", "ATTR_VALUE_CONFIGURATION_MODE_7"},
        {"ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE", "manual",
         "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT"},
        {ATTR_NAME_USEABLE_BLOCKS, "500", "500"},
        {ATTR_NAME_REBUILD_PRIORITY, "enable", "enable"},
        {ATTR_NAME_RAID, "default", "default"},
        {ATTR_NAME_RAID, "?", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(CMFacade::toConfigMod(c.name, c.typed), c.value) << c.name << " " << c.typed;
}

// The expand priority's words are translated like every setting's, but it has no keyword in the
// refusal messages: they name its attribute.
TEST(FacadeCapabilities, TheExpandPriorityIsTranslatedYetRefusalsNameItsAttribute) {
    EXPECT_EQ(CMFacade::toConfigMod(ATTR_NAME_EXPAND_PRIORITY, "high"), ATTR_VALUE_EXPAND_PRIORITY_HIGH);
    EXPECT_EQ(CMFacade::attrNameToKeyword(ATTR_NAME_EXPAND_PRIORITY), ATTR_NAME_EXPAND_PRIORITY);
    EXPECT_EQ(CMFacade::attrNameToKeyword(ATTR_NAME_REBUILD_PRIORITY), "rebuildpriority");
    EXPECT_EQ(CMFacade::attrNameToKeyword(ATTR_NAME_EXPAND_TYPE), "modifyparitygroups");
}

// capError only returns the text, built from the keyword, the typed value and the device name;
// printing is left to the caller. An attribute without a keyword appears under its own name.
TEST(FacadeCapabilities, RefusalsNameTheKeywordAndTheDeviceAsShown) {
    kdxtest::ShellTree tree;
    EXPECT_EQ(CMFacade::attrNameToKeyword(ATTR_NAME_USEABLE_BLOCKS), "size");
    EXPECT_EQ(CMFacade::attrNameToKeyword(ATTR_NAME_INTERFACE), "drivetype");
    EXPECT_EQ(CMFacade::attrNameToKeyword(ATTR_NAME_TYPE), ATTR_NAME_TYPE);
    EXPECT_EQ(CMFacade::capError(tree.ldA, ATTR_NAME_RAID, "7"), "\"raid=7\" is not a valid option for logicaldrive 1");
    EXPECT_EQ(CMFacade::capError(tree.dataB, ATTR_NAME_TYPE, "x"),
              "\"ATTR_NAME_TYPE=x\" is not a valid option for physicaldrive 1I:1:2");

    kdxtest::StandardStreams streams;
    // A default OperationReturn counts as success and must leave output and error code untouched.
    // It runs before the failure, as both share the same streams and the code stays at 1
    // afterwards.
    CTargetRun::ended(Core::OperationReturn());
    EXPECT_EQ(streams.output(), "");
    EXPECT_EQ(CError::errorCode(), 0);
    CTargetRun::ended(Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE));
    EXPECT_EQ(streams.output(), kdxtest::errorReport("This command did not complete properly. Please check your "
                                                     "configuration for possible hardware or configuration problems. "
                                                     "Use the \"show\" command on devices to show additional details "
                                                     "about the configuration."));
    EXPECT_EQ(CError::errorCode(), 1);
}

// The model stores the bus from 0, while names and typed places count from 1, so bus "0" and ID
// "3" are shown and found as 1:3. A typed "0" or "x" has no bus to match and finds nothing. A
// trailing "*" is dropped before comparing, and three parts do not match a drive that has no port,
// box and bay.
TEST(FacadeNames, AParallelScsiDriveIsNamedAndFoundByItsOneBasedBus) {
    kdxtest::ShellTree tree;
    const DevicePtr controller = tree.addController("AC:KDXC00077", "2", "KDXC00077");
    const DevicePtr drive = HandBuiltTree::adopt(controller, HandBuiltTree::physicalDrive(3));
    kdxtest::set(drive, ATTR_NAME_SCSI_BUS, "0");
    kdxtest::set(drive, ATTR_NAME_SCSI_ID, "3");
    EXPECT_EQ(CMFacade::deviceName(drive, 0), "physicaldrive 1:3");
    // Width 6 pads to five digits, which leaves one place of the width free; width 0 means no
    // padding.
    EXPECT_EQ(CMFacade::deviceName(drive, 6), "physicaldrive 00001:00003");
    EXPECT_EQ(CMFacade::findDrive(controller, {"1", "3"}, false).get(), drive.get());
    EXPECT_EQ(CMFacade::findDrive(controller, {"1", "3*"}, false).get(), drive.get());
    EXPECT_EQ(CMFacade::findDrive(controller, {"0", "3"}, false).get(), nullptr);
    EXPECT_EQ(CMFacade::findDrive(controller, {"x", "3"}, false).get(), nullptr);
    EXPECT_EQ(CMFacade::findDrive(controller, {"1", "1", "3"}, false).get(), nullptr);

    // Without bus and ID there is no place to print, so the name is the bare unique ID, without
    // the word "physicaldrive".
    const DevicePtr nameless = HandBuiltTree::adopt(controller, HandBuiltTree::physicalDrive(4));
    EXPECT_EQ(CMFacade::deviceName(nameless, 0), HandBuiltTree::text(nameless->getValueFor(ATTR_NAME_UNIQUE_ID)));
}

// Two drives report the same place: a lookup takes the first the downward search meets, or the
// first unassigned one when only those count; looked up in one pass or one by one, and from
// each controller its own drives.
TEST(FacadeNames, ADriveIsTheFirstAtItsPlaceInSearchOrder) {
    kdxtest::ShellTree tree;
    // The twin sits in the same bay 2 as tree.dataB but comes later in the search. It is therefore
    // the answer only when the last argument of findDrive limits the search to unassigned drives.
    const DevicePtr twin = tree.addDrive(7, "2", ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
    const DevicePtr other = tree.addController("AC:KDXC00078", "2", "KDXC00078");
    const DevicePtr elsewhere = HandBuiltTree::adopt(other, HandBuiltTree::physicalDrive(1));
    for (const auto& attribute :
         {std::make_pair(ATTR_NAME_PORT, "1I"), std::make_pair(ATTR_NAME_BOX, "1"), std::make_pair(ATTR_NAME_BAY, "2")})
        kdxtest::set(elsewhere, attribute.first, attribute.second);
    for (bool inOnePass : {false, true}) {
        // The pass is not handed to findDrive; it takes effect by being alive during the calls. It
        // is created after the tree is complete and destroyed at the end of the round, and both
        // rounds must give the same drives.
        std::unique_ptr<Core::TypeSearch::Pass> pass(inOnePass ? new Core::TypeSearch::Pass() : nullptr);
        EXPECT_EQ(CMFacade::findDrive(tree.controller, {"1I", "1", "2"}, false).get(), tree.dataB.get());
        EXPECT_EQ(CMFacade::findDrive(tree.controller, {"1I", "1", "2*"}, true).get(), twin.get());
        EXPECT_EQ(CMFacade::findDrive(other, {"1I", "1", "2"}, false).get(), elsewhere.get());
        EXPECT_EQ(CMFacade::findDrive(other, {"1I", "1", "2"}, true).get(), nullptr);
        EXPECT_EQ(CMFacade::findDrive(tree.controller, {"1I", "1", "4"}, true).get(), tree.unassigned.get());
        EXPECT_EQ(CMFacade::findDrive(tree.controller, {"1I", "2", "2"}, false).get(), nullptr);
    }
}

// The transient association is set in both directions, yet only the lookup from drive to array
// follows it. getChildren on array B returns the spare alone, so code that needs a drive still
// being added has to start from the drive.
TEST(FacadeNames, ADriveBeingAddedBelongsToItsArrayButIsNoChildOfIt) {
    kdxtest::ShellTree tree;
    kdxtest::associate(tree.unassigned, ASSOCIATION_TRANSIENT_DATA_DRIVE, {tree.arrayB});
    kdxtest::associate(tree.arrayB, ASSOCIATION_TRANSIENT_DATA_DRIVE, {tree.unassigned});
    EXPECT_EQ(CMFacade::array(tree.unassigned).get(), tree.arrayB.get());
    const std::vector<DevicePtr> children = Common::getChildren(tree.arrayB, ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    EXPECT_EQ(children, std::vector<DevicePtr>{tree.spare}) << "no association of array B lists its data drive";
    // Clearing changes the collection, so the first association is fetched anew in each round
    // instead of advancing an iterator. The loop removes all associations of the drive, not just
    // the transient one.
    while (tree.unassigned->beginAssociation() != tree.unassigned->endAssociation())
        tree.unassigned->clear(*tree.unassigned->beginAssociation());
}

// The target length is the width less one: "123" with 6 becomes five characters. Longer text is
// never cut, so "123456" stays whole, and letters are padded like digits. Width 0 and an empty
// text with width 1 are the edges at which nothing may be added.
TEST(FacadeNames, PaddingLeavesTextsOfWidthLessOneOrMoreAlone) {
    EXPECT_EQ(CMFacade::padDigits("123", 6), "00123");
    EXPECT_EQ(CMFacade::padDigits("1E", 6), "0001E");
    EXPECT_EQ(CMFacade::padDigits("12345", 6), "12345");
    EXPECT_EQ(CMFacade::padDigits("123456", 6), "123456");
    EXPECT_EQ(CMFacade::padDigits(ATTR_VALUE_BAY_UNKNOWN, 6), ATTR_VALUE_BAY_UNKNOWN);
    EXPECT_EQ(CMFacade::padDigits("7", 0), "7");
    EXPECT_EQ(CMFacade::padDigits("", 1), "");
}

// Text is read as a whole number: empty or unreadable text counts as 0 and a fraction is dropped,
// so "2.7" becomes 2 + 1 = 3. Going down from 0 wraps around to 4294967295 in 32 bits, which is
// why a typed bus of "0" or "x" matches no drive.
TEST(FacadeNames, SkippableTagsAndIndexShifts) {
    EXPECT_EQ(StripSkippableTag("5*"), "5");
    EXPECT_EQ(StripSkippableTag("5"), "5");
    EXPECT_EQ(StripSkippableTag("*"), "");
    EXPECT_EQ(CMFacade::toOneIndex(""), "1");
    EXPECT_EQ(CMFacade::toOneIndex("2.7"), "3");
    EXPECT_EQ(CMFacade::toZeroIndex("1"), "0");
    EXPECT_EQ(CMFacade::toZeroIndex("abc"), "4294967295") << "-1 as the model writes numbers, no device's";
}

}  // namespace
