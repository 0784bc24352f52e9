/*
 * Checks the English text table: its order, its unique keys, the size of each key family, the
 * numbering of placeholders and a sample of exact texts. Tests that care about position or repeats
 * walk the table itself, while those that look texts up by key first copy it into a map. The
 * placeholder tests share one small parser that takes a digit after "<" as the mark of a
 * parameter. No test selects a language or goes through the translator, so they need no order
 * among themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/kelmmod.h"
#include "schema/storagemodnames.h"
#include "tests/text/added_rows.h"
#include "text/keys.h"
#include "text/texttable.h"

using Common::TextTables::TextRow;

namespace {

// A repeated key would keep only its last text in this map, so tests built on it cannot notice
// repeats; the first test looks for them in the table itself.
std::map<std::string, std::string> englishRows() {
    std::map<std::string, std::string> rows;
    for (const TextRow& row : Common::TextTables::english()) rows[row.key] = row.text;
    return rows;
}

// The digits of the placeholders of text in order; a "<" digit without a later ">" is none.
std::vector<int> placeholderDigits(const std::string& text) {
    std::vector<int> digits;
    // The search resumes one character after each "<", so tags are stepped over singly:
    // "<0size><BR><1type>" gives 0 and 1, because the letter after the second "<" is no digit.
    for (std::size_t pos = text.find('<'); pos != std::string::npos; pos = text.find('<', pos + 1)) {
        if (pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9' &&
            text.find('>', pos) != std::string::npos)
            digits.push_back(text[pos + 1] - '0');
    }
    return digits;
}

// No prefix here begins another one, so a key fits at most one family and the order of the list
// has no effect. A family added here also needs its entry in the expected counts, since only the
// families listed there are compared.
const char* const kFamilies[] = {"ASSOCIATION_", "ATTR_NAME_", "ATTR_VALUE_", "OPERATION_",
                                 "STR_",         "GUI_",       "HELP_",       "LANG_"};

std::string familyOf(const std::string& key) {
    // The match is tied to the start of the key: GUI_ATTR_NAME_STATUS belongs to "GUI_", although
    // "ATTR_NAME_" follows later in it.
    for (const char* family : kFamilies)
        if (key.compare(0, std::strlen(family), family) == 0) return family;
    return std::string();
}

}  // namespace

TEST(EnglishTable, FirstRowIsTheCharacterSetAndNoKeyRepeats) {
    const Common::TextTables::TextTable table = Common::TextTables::english();
    // An assertion that ends the test, because the next two lines read row 0.
    ASSERT_GT(table.count, 0u);
    EXPECT_STREQ(table.rows[0].key, "LANG_CHARSET");
    EXPECT_STREQ(table.rows[0].text, "iso-8859-1");
    std::set<std::string> keys;
    // insert() reports false in its second member when the key was already in the set, so a repeat
    // fails with the key's name.
    for (const TextRow& row : table) EXPECT_TRUE(keys.insert(row.key).second) << row.key;
}

TEST(EnglishTable, FamiliesHoldTheirRowsEmptyRowsAndPatterns) {
    struct Count {
        int rows, empty, patterns;
    };
    // By family: rows, empty texts, texts with placeholders.
    const std::map<std::string, Count> expected = {
        {"ASSOCIATION_", {7, 3, 0}},
        {"ATTR_NAME_", {214, 48, 0}},
        {"ATTR_VALUE_", {380 + static_cast<int>(addedEnglishValueRows()), 45, 1}},
        {"OPERATION_", {87, 46, 1}},
        {"STR_", {501, 16, 110}},
        {"GUI_", {94, 44, 0}},
        {"HELP_", {77, 0, 0}},
        {"LANG_", {1, 0, 0}},
    };
    // A family seen for the first time gets a Count with all three members zero, which is what
    // lets the loop increment without setting anything up.
    std::map<std::string, Count> counted;
    for (const TextRow& row : Common::TextTables::english()) {
        const std::string family = familyOf(row.key);
        // An unknown prefix stops the test at once; otherwise its rows would be gathered under an
        // empty family that the comparison below never looks at.
        ASSERT_FALSE(family.empty()) << row.key;
        Count& c = counted[family];
        ++c.rows;
        if (*row.text == '\0') ++c.empty;
        // A text counts once however many placeholders it holds: "<0ctrlName> in Slot
        // <1SlotNumber>" adds one pattern, not two.
        if (!placeholderDigits(row.text).empty()) ++c.patterns;
    }
    // The loop runs over the expected families, so a family with no rows at all is still compared,
    // with counts of zero. Adding or emptying a row means changing the numbers of its family here.
    for (const auto& entry : expected) {
        EXPECT_EQ(counted[entry.first].rows, entry.second.rows) << entry.first;
        EXPECT_EQ(counted[entry.first].empty, entry.second.empty) << entry.first;
        EXPECT_EQ(counted[entry.first].patterns, entry.second.patterns) << entry.first;
    }
}

TEST(EnglishTable, PlaceholdersAreNumberedFromZeroOnceEachInOrder) {
    for (const TextRow& row : Common::TextTables::english()) {
        const std::vector<int> digits = placeholderDigits(row.text);
        // The digit must equal its position in the text, which rules out gaps, repeats and swapped
        // order in one comparison: digits 0, 2 fail at index 1, and 0, 0 fail there too.
        for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(digits[i], static_cast<int>(i)) << row.key;
        EXPECT_LE(digits.size(), 4u) << row.key;
    }
}

TEST(EnglishTable, KeysAreUpperCaseWordsAndTextsAreAscii) {
    for (const TextRow& row : Common::TextTables::english()) {
        for (const char* c = row.key; *c; ++c)
            EXPECT_TRUE((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_') << row.key;
        // The cast matters where plain char is signed: a byte such as 0xE9 would be negative there
        // and pass the comparison with 0x80.
        for (const char* c = row.text; *c; ++c) EXPECT_LT(static_cast<unsigned char>(*c), 0x80) << row.key;
    }
}

TEST(EnglishTable, SampleRowsOfEveryGroupReadAsTheCatalogueStatesThem) {
    const std::map<std::string, std::string> rows = englishRows();
    const std::pair<const char*, const char*> samples[] = {
        // by rule
        {"ATTR_NAME_BATTERY_STATUS", "Battery Status"},
        {"ASSOCIATION_SPARE_DRIVE", "Spare Drive"},
        {"OPERATION_WRITE_CREATE_ARRAY", "Create Array"},
        {"ATTR_VALUE_STATUS_NOT_OK", "Not OK"},
        {"ATTR_VALUE_QUEUE_DEPTH_16", "16"},
        {"ATTR_VALUE_TYPE_PHY", "PHY"},
        {"ATTR_NAME_IP_ADDRESS", "IP Address"},
        {"ATTR_VALUE_STATUS_TRANSFORMING", "Transforming"},
        // family lines
        {"ATTR_VALUE_CACHE_RATIO_0_100", "0% Read / 100% Write"},
        {"ATTR_VALUE_CACHE_RATIO_25_75", "25% Read / 75% Write"},
        {"ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC", "160 MB/Sec"},
        {"ATTR_NAME_MONDAY_SCHEDULE_START", "Monday Start"},
        {"ATTR_NAME_SUNDAY_SCHEDULE_DURATION", "Sunday Duration"},
        {"ATTR_VALUE_RAID_10", "RAID 1+0"},
        {"ATTR_VALUE_RAID_6", "RAID 6 (PKW)"},
        {"ATTR_VALUE_RAID_50", "RAID 50"},
        {"ATTR_VALUE_RAID_51", ""},
        // listed texts win over the rule
        {"ATTR_NAME_DEVICE_ID", "ID"},
        {"OPERATION_WRITE_DELETE_ARRAY", "Delete"},
        {"ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS", "yes"},
        {"ATTR_NAME_IDENTIFIER", "Indentifier"},
        {"ATTR_NAME_BATTERY_PACK_COUNT", "Battery Pack Count "},
        {"ATTR_NAME_POST_PROMPT_TIMEOUT", "Post Prompt Timout"},
        {"ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE", "Unassigned Drive"},
        {"OPERATION_MODE", "Operation Mode: "},
        {"STR_CONTROLLER_NAME_SLOT", "<0ctrlName> in Slot <1SlotNumber>"},
        {"STR_CONTROLLER_NAME_BOX", "<0ssName> in <1boxName>"},
        {"STR_UNKNOWN_CTRL", "Unknown Controller"},
        {"STR_INVALID_FILE_PATH",
         "The only characters permitted in the \"<0fieldname>\" field are:\na-z A-Z 0-9 - _ : . \\ /"},
        {"STR_WARN_NOT_RECOMMENDED_REDUNDANT_CABLING",
         "Warning: Redundant I/0 modules of this storage box are not cabled in a recommened configuration."},
        {"STR_PORT_BOX_BAY", "Port <0port> : Box <1box> : Bay <2bay>"},
        // empty rows
        {"ATTR_NAME_ATTRIBUTE_NAME", ""},
        {"ASSOCIATION_PREFERRED_PATH", ""},
        {"GUI_NAME_IS_ON_TARNWELL", ""},
        {"STR_SELECT_ACTION", ""},
        {"OPERATION_DISCOVER_ARRAYS", ""},
        // the examples of the texts left to this system
        {"STR_LABEL_SPARE", "Spare<BR>Drive"},
        {"HELP_RAID_SELECTION_0_5", "RAID 5 (RAID 0 if fault tolerance is not required)"},
        {"GUI_VALUE_STATUS_TYPE_ERROR", "Failed"},
    };
    for (const auto& sample : samples) {
        const auto found = rows.find(sample.first);
        // The test ends here when a key has no row, because the next line reads through the
        // iterator.
        ASSERT_NE(found, rows.end()) << sample.first;
        EXPECT_EQ(found->second, sample.second) << sample.first;
    }
    // Only the first 28 characters are compared, which is the length of the expected heading with
    // its leading and trailing blank; the rest of the text may change freely.
    EXPECT_EQ(rows.at("ATTR_VALUE_CONTROLLER_STATE_MARNAVEL_204_FIRMWARE_NEEDS_UPGRADE")
                  .compare(0, 28, " FIRMWARE UPGRADE REQUIRED: "),
              0);
    const std::string longest = rows.at("STR_COMMAND_FAILURE");
    EXPECT_EQ(std::count(longest.begin(), longest.end(), '\n'), 11);
    // Keys are compared with their case, so the lower-case spelling must not be found.
    EXPECT_EQ(rows.count("attr_name_bay"), 0u);
    EXPECT_EQ(rows.count("HELP_RAID_CMP_MVR"), 1u);
}

TEST(EnglishTable, ModelNamesAreTheSystemsOwnAndShareTextsWhereOneProductHasTwoCodes) {
    const std::map<std::string, std::string> rows = englishRows();
    int models = 0;
    for (const auto& row : rows) {
        // rfind() with position 0 can match only at the start, so it works as a test for a prefix
        // without searching the whole key.
        if (row.first.rfind("ATTR_VALUE_CONTROLLER_NAME_", 0) != 0 &&
            row.first.rfind("ATTR_VALUE_STORAGE_SYSTEM_NAME_", 0) != 0)
            continue;
        ++models;
        EXPECT_FALSE(row.second.empty()) << row.first;
    }
    // Only the sum of both prefixes, 55, is checked. The count also keeps the loop from passing
    // without having met a single model row.
    EXPECT_EQ(models, 46 + 9);
    EXPECT_EQ(rows.at("ATTR_VALUE_CONTROLLER_NAME_MIRLOT"), rows.at("ATTR_VALUE_CONTROLLER_NAME_MIRLOT_LITE"));
    for (const char* code : {"SAVOLT", "GRAVENT", "STOLMEK"})
        EXPECT_EQ(rows.at(std::string("ATTR_VALUE_CONTROLLER_NAME_") + code),
                  rows.at("ATTR_VALUE_CONTROLLER_NAME_PLENTAR"));
    EXPECT_NE(rows.at("ATTR_VALUE_CONTROLLER_NAME_PLENTAR").find(" xxx"), std::string::npos);
    EXPECT_EQ(rows.at("ATTR_VALUE_CONTROLLER_NAME_KALDREN"), "Kaldren");
    // The expected text is built from another row, so renaming this model means changing both rows
    // together.
    EXPECT_EQ(rows.at("STR_CONTROLLER_VIRNAX_JET"), rows.at("ATTR_VALUE_CONTROLLER_NAME_VIRNAX_JET") + " Controller");
}

TEST(EnglishTable, TextsThatRepeatAnotherKeysTextRepeatItExactly) {
    const std::map<std::string, std::string> rows = englishRows();
    // Each suffix names two keys, such as STR_OPERATION_MODE and OPERATION_MODE, whose texts have
    // to be edited together.
    for (const char* suffix : {"FAILURE", "FIRMWARE_FLASH_SUCCESS", "MODE", "SUCCESS"})
        EXPECT_EQ(rows.at(std::string("STR_OPERATION_") + suffix), rows.at(std::string("OPERATION_") + suffix))
            << suffix;
    const std::pair<const char*, const char*> pairs[] = {
        {"GUI_ATTR_NAME_STATUS", "GUI_NAME_STATUS_TYPE"},
        {"GUI_LINK_CREATE_LOGICAL_DRIVE", "OPERATION_WRITE_CREATE_LOGICAL_DRIVE"},
        {"GUI_LINK_EXTEND_LOGICAL_DRIVE", "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE"},
        {"GUI_LINK_REMOVE_LOGICAL_DRIVE", "GUI_OP_WRITE_DELETE_LOGICAL_DRIVE"},
        {"GUI_LINK_SPARE_MANAGEMENT", "OPERATION_WRITE_MANAGE_SPARE_DRIVE"},
    };
    for (const auto& pair : pairs) EXPECT_EQ(rows.at(pair.first), rows.at(pair.second)) << pair.first;
}

TEST(EnglishTable, KeyConstantsHoldTheirOwnNameAndMatchTheModuleVocabulary) {
    EXPECT_STREQ(ATTR_NAME_BOX_NAME, "ATTR_NAME_BOX_NAME");
    EXPECT_STREQ(LANG_CHARSET, "LANG_CHARSET");
    const std::map<std::string, std::string> rows = englishRows();
    // These constants come from the modules' own vocabularies, not from the text keys. Looking
    // their values up in the table shows that a name published by a module finds its row.
    const char* const moduleNames[] = {
        Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME,
        Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
        Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE,
        Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE,
        Interface::KELMMod::Device::ATTR_NAME_TYPE,
        Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT,
    };
    for (const char* name : moduleNames) EXPECT_EQ(rows.count(name), 1u) << name;
}
