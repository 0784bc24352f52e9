// The shell's vocabulary: synonym rewriting, quoting of free-text arguments and the read-only rule.
#include <gtest/gtest.h>

#include "cli/words/clihelpers.h"

namespace {

struct Rewrite {
    const char* typed;
    const char* rewritten;
};

// Names and values follow different rules. Names are lowered and expanded whatever their case. A
// value is expanded only for some names, so csn=ld changes and cn=ld does not, while csn=LD keeps
// its capitals and is not taken for the short form. After "array" a one-letter label is raised, a
// to A, but "all" stays a word in lower case.
const Rewrite kRewrites[] = {
    {"ctrl all show", "controller all show"},
    {"CTRL ALL SHOW", "controller all show"},
    {"ctrl slot=1 array a add drives=1:1,1:2", "controller slot=1 array A add drives=1:1,1:2"},
    {"ctrl slot=1 array all show", "controller slot=1 array all show"},
    {"ctrl slot=1 array ALL show", "controller slot=1 array all show"},
    {"ctrl slot=1 create type=ld drives=1:1", "controller slot=1 create type=logicaldrive drives=1:1"},
    {"Hostmode=Windows", "hostmode=Windows"},
    {"DWC=Enable", "drivewritecache=enable"},
    {"cn=ld", "connectionname=ld"},
    {"csn=ld", "chassisserialnumber=logicaldrive"},
    {"csn=LD", "chassisserialnumber=LD"},
    {"sbc=enable", "redundantcontroller=enable"},
    {"rc=enable", "redundantcontroller=enable"},
    {"ldl=\"My Label\"", "logicaldrivelabel=\"My Label\""},
    {"ctrl ch=\"Lab C\" show", "controller chassisname=\"Lab C\" show"},
    {"ctrl sn=P56350GXYZ show", "controller serialnumber=p56350gxyz show"},
    // A value that equals a short form becomes the long form unless its name keeps values.
    {"ss=aa", "stripesize=arrayaccelerator"},
    {"ai=aa", "adapterid=aa"},
    {"ctrl slot=1 pd 1e:1:1 show", "controller slot=1 physicaldrive 1e:1:1 show"},
    {"ctrl slot=1 td all show", "controller slot=1 tapedrive all show"},
    {"ctrl slot=1 ld 1 del", "controller slot=1 logicaldrive 1 delete"},
    {"ctrl slot=1 pd au show", "controller slot=1 physicaldrive allunassigned show"},
    // The second of two "array" words takes the array counter to the letter position.
    {"array array b", "array ARRAY b"},
    {"ssp", "ssp"},
    {"exit", "exit"},
    {"QUIT", "quit"},
    {"   ctrl    all   show   ", " controller all show"},
    {"", ""},
    {"\"Unclosed Quote", "\"unclosed quote"},
    {"ldl=\"unclosed Label", "logicaldrivelabel=\"unclosed Label"},
    // Only ASCII letters change case; other bytes pass unchanged.
    {"CH=\xC3\x89t\xC3\xA9 SHOW", "chassisname=\xC3\x89t\xC3\xA9 show"},
    {"\xFF\xFE ARRAY \xC3\xA9", "\xFF\xFE array \xC3\xA9"},
};

TEST(ReplaceSynonyms, RewritesLinesAsTheTableShows) {
    for (const Rewrite& rewrite : kRewrites) {
        EXPECT_EQ(CLI_HELPERS::ReplaceSynonyms(rewrite.typed), rewrite.rewritten) << rewrite.typed;
    }
}

TEST(ReplaceSynonyms, RewritingARewrittenLineChangesNothing) {
    for (const Rewrite& rewrite : kRewrites) {
        // Each rewritten text must itself be left alone by a second pass; a long form that was
        // rewritten again would show up here.
        const std::string once = CLI_HELPERS::ReplaceSynonyms(rewrite.typed);
        // The filter looks at the result, not at the typed line: the row with ARRAY typed in
        // capitals comes out in lower case and is still checked.
        if (once.find("ARRAY") != std::string::npos) continue;  // "array array" is not stable by design
        EXPECT_EQ(CLI_HELPERS::ReplaceSynonyms(once), once) << rewrite.typed;
    }
}

TEST(AddQuotes, QuotesTheValuesOfFreeTextNamesOnly) {
    // Names are matched exactly and in lower case, so CH=x stays bare. All text after the first
    // "=" is the value: a=b is quoted whole, and an empty value still gets its pair of quotes.
    const Rewrite cases[] = {
        {"ch=My Box", "ch=\"My Box\""},
        {"chassisname=My Box", "chassisname=\"My Box\""},
        {"unmask=abc", "unmask=\"abc\""},
        {"cn=a=b", "cn=\"a=b\""},
        {"ldl=", "ldl=\"\""},
        {"CH=x", "CH=x"},
        {"ssp=on", "ssp=on"},
        {"show", "show"},
    };
    for (const Rewrite& c : cases) EXPECT_EQ(CLI_HELPERS::addQuotes(c.typed), c.rewritten) << c.typed;
}

TEST(IsReadOperation, OnlyReadingLinesWithoutConnectionNamesPass) {
    // "helpme" and "xshow" pass because the rule looks at how the line begins and ends as text,
    // not at whole words.
    const char* reading[] = {
        "controller all show",
        "controller slot=1 show config",
        "controller slot=1 show detail",
        "controller slot=1 show status",
        "controller slot=1 show ssp",
        "help create",
        "helpme",
        "controller slot=1 xshow",
    };
    for (const char* line : reading) EXPECT_TRUE(CLI_HELPERS::isReadOperation(line)) << line;
    // A connectionname overrides both ways of passing: the line that ends in show and the one that
    // begins with help are both refused. Only one form may follow show, so "show config detail" is
    // not a read either.
    const char* writing[] = {
        "controller slot=1 modify drivewritecache=enable",
        "rescan",
        "version",
        "controller slot=1 show config detail",
        "controller slot=1 modify connectionname=\"x\" show",
        "help connectionname",
        "",
    };
    for (const char* line : writing) EXPECT_FALSE(CLI_HELPERS::isReadOperation(line)) << line;
}

// A one-shot line may run beside another instance only when it ends with show, alone or with one
// of its forms, or asks for help.
TEST(IsReadOperation, OfTheCommandWordsOnlyShowAloneOrWithAFormEndsALineThatOnlyReads) {
    // The two halves of the rule differ in place: help counts at the start of a line, so "help
    // show" reads and "controller slot=1 help" does not. "show forced" is refused although forced
    // is an unsettable keyword just like the four accepted forms.
    const struct {
        const char* line;
        bool reads;
    } cases[] = {
        {"controller slot=1 show", true},         {"controller slot=1 show status", true},
        {"controller slot=1 show ssp", true},     {"controller slot=1 show detail", true},
        {"controller slot=1 show config", true},  {"help show", true},
        {"controller slot=1 show forced", false}, {"controller slot=1 show shorthand", false},
        {"controller slot=1 create", false},      {"controller slot=1 modify", false},
        {"controller slot=1 delete", false},      {"controller slot=1 add", false},
        {"controller slot=1 remove", false},      {"controller slot=1 help", false},
        {"controller slot=1 rescan", false},      {"controller slot=1 target", false},
        {"controller slot=1 autoconfig", false},  {"controller slot=1 status", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CLI_HELPERS::isReadOperation(c.line), c.reads) << c.line;
}

TEST(Vocabulary, WordListsAreExactAndCaseSensitive) {
    for (const char* word : {"create", "modify", "delete", "add", "remove", "help", "rescan", "show", "target"}) {
        EXPECT_TRUE(CLI_HELPERS::isCommand(word)) << word;
    }
    // Not every word that looks like a command is in this list: version, exit and autoconfig are
    // answered with false, as is an empty word. "Show" fails because the lookup does not fold
    // case.
    for (const char* word : {"Show", "version", "exit", "controller", "autoconfig", ""})
        EXPECT_FALSE(CLI_HELPERS::isCommand(word)) << word;
    for (const char* word : {"forced", "ssp", "detail", "config", "status", "erase"}) {
        EXPECT_TRUE(CLI_HELPERS::isUnsettableKeyword(word)) << word;
    }
    EXPECT_FALSE(CLI_HELPERS::isUnsettableKeyword("drives"));
    // ssp is in both lists, so the two predicates do not exclude each other. The word forced shows
    // the other case: it is an unsettable keyword but not a keyword.
    for (const char* word : {"adapterid", "ssp", "drives", "spares", "capfile", "redundantcontroller"}) {
        EXPECT_TRUE(CLI_HELPERS::isKeyword(word)) << word;
    }
    // Target words and selectors are kept out of the keyword list, and the capital in "Drives" is
    // enough to miss.
    for (const char* word : {"controller", "logicaldrive", "allunassigned", "serialnumber", "Drives", "forced"}) {
        EXPECT_FALSE(CLI_HELPERS::isKeyword(word)) << word;
    }
}

}  // namespace
