// The words a user sees for the values on devices: every value that the vocabularies of the
// modules that read and change devices list for a device kind, of an attribute the English table
// labels, has an English row, so that no key reaches the screen as it is; the other languages
// show the English text of a row they do not carry.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/text/added_rows.h"
#include "tests/text/catalogue_fixture.h"
#include "text/guitranslator.h"
#include "text/keys.h"
#include "text/texttable.h"

namespace screenvalues_test {

struct NameGroup {
    const char* group;
    std::vector<std::string> names;
};

// A neighbour compiled in the same unit may have left its own forms of these defined.
#undef KDX_NAMES_BEGIN
#undef KDX_NAME
#undef KDX_NAMES_END
#define KDX_NAMES_BEGIN(group) \
    {                          \
#group, {
#define KDX_NAME(name) #name,
#define KDX_NAMES_END(group) \
    }                        \
    }                        \
    ,
// The modules whose readers and operations publish values on devices. The diagnostic module's
// values belong to reports that no command prints.
const NameGroup kVocabularies[] = {
#include "modules/cachemod/cachemod_names.def"
#include "modules/presentationmod/presentationmod_names.def"
#include "operations/configmod_names.def"
#include "schema/storagemod_names.def"
};
#undef KDX_NAMES_BEGIN
#undef KDX_NAME
#undef KDX_NAMES_END

// Groups that hold no device kind's names: operation results, availability reasons, the root.
const std::set<std::string> kNotDeviceKinds = {"Device", "ModRoot", "OperationReturn", "UnavailableOperationReason"};

// Model code names are shown through the controller's display name, which names a model without
// a row an unknown controller.
const std::set<std::string> kShownByModelName = {"CONTROLLER_NAME", "STORAGE_SYSTEM_NAME"};

const char kName[] = "ATTR_NAME_";
const char kValue[] = "ATTR_VALUE_";

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

std::map<std::string, std::string> englishRows() {
    std::map<std::string, std::string> rows;
    for (const Common::TextTables::TextRow& row : Common::TextTables::english()) rows[row.key] = row.text;
    return rows;
}

// The attribute (the part after "ATTR_NAME_") that a value belongs to: the longest attribute
// whose name the value continues; empty when none.
std::string attributeOf(const std::string& value, const std::set<std::string>& attributes) {
    const std::string rest = value.substr(std::strlen(kValue));
    std::string best;
    for (const std::string& attribute : attributes)
        if (attribute.size() > best.size() && startsWith(rest, attribute + "_")) best = attribute;
    return best;
}

// Every value of a device kind whose attribute the English table labels with a text.
std::set<std::string> valuesShownOnDevices() {
    const std::map<std::string, std::string> english = englishRows();
    std::set<std::string> attributes;
    for (const auto& row : english)
        if (startsWith(row.first, kName)) attributes.insert(row.first.substr(std::strlen(kName)));
    for (const NameGroup& group : kVocabularies)
        for (const std::string& name : group.names)
            if (startsWith(name, kName)) attributes.insert(name.substr(std::strlen(kName)));
    std::set<std::string> shown;
    for (const NameGroup& group : kVocabularies) {
        if (kNotDeviceKinds.count(group.group) != 0) continue;
        for (const std::string& name : group.names) {
            if (!startsWith(name, kValue)) continue;
            const std::string attribute = attributeOf(name, attributes);
            if (attribute.empty() || kShownByModelName.count(attribute) != 0) continue;
            const auto label = english.find(kName + attribute);
            if (label != english.end() && !label->second.empty()) shown.insert(name);
        }
    }
    return shown;
}

TEST(ScreenValues, EveryValueOfALabelledAttributeOfADeviceHasAnEnglishText) {
    const std::set<std::string> shown = valuesShownOnDevices();
    // The derivation reaches the states, modes and types of the device kinds.
    for (const char* sample : {ATTR_VALUE_STATUS_OK, ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS,
                               ATTR_VALUE_REDUNDANCY_MODE_PRIMARY_SECONDARY, ATTR_VALUE_INTERFACE_SAS,
                               ATTR_VALUE_ERASE_PATTERN_2, ATTR_VALUE_CACHE_RATIO_25_75})
        EXPECT_EQ(shown.count(sample), 1u) << sample;
    const std::map<std::string, std::string> english = englishRows();
    for (const std::string& value : shown) EXPECT_EQ(english.count(value), 1u) << value << " has no English row";
}

TEST(ScreenValues, TheAddedRowsEndTheEnglishTableAndEachIsAValueShownOnDevices) {
    const Common::TextTables::TextTable table = Common::TextTables::english();
    const std::size_t added = addedEnglishValueRows();
    // The table's own rows end with the messages; the added block follows them.
    ASSERT_GT(added, 0u);
    ASSERT_LT(added, table.count);
    const std::set<std::string> shown = valuesShownOnDevices();
    for (std::size_t i = table.count - added; i < table.count; ++i) {
        EXPECT_TRUE(startsWith(table.rows[i].key, "ATTR_VALUE_")) << table.rows[i].key;
        EXPECT_TRUE(shown.count(table.rows[i].key)) << table.rows[i].key;
        EXPECT_STRNE(table.rows[i].text, "") << table.rows[i].key;
    }
}

TEST_F(CatalogueTest, EveryLanguageShowsTheEnglishTextOfTheAddedRows) {
    const Common::TextTables::TextTable table = Common::TextTables::english();
    for (const char* code : {"fr", "de", "es", "it", "ja"}) {
        Common::GUITranslator::SetLanguage(code);
        for (std::size_t i = table.count - addedEnglishValueRows(); i < table.count; ++i) {
            const Common::string shown = Common::GUITranslator::LoadStr(table.rows[i].key);
            EXPECT_EQ(std::string(shown.c_str(), shown.size()), table.rows[i].text) << code << " " << table.rows[i].key;
        }
    }
}

TEST_F(CatalogueTest, AnArrayWithAGapShowsItsStatusInWords) {
    const Common::string shown = Common::GUITranslator::getDisplayValue(
        "ATTR_NAME_STATUS", ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS, ATTR_VALUE_TYPE_ARRAY);
    EXPECT_EQ(std::string(shown.c_str(), shown.size()), "Logical Drives Not Contiguous");
}

}  // namespace screenvalues_test
