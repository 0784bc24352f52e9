// The display-text catalogue: the display text of each vocabulary key, numbered placeholders,
// the language of the texts, display values of attributes and the display name of a controller.
#pragma once

#include <list>
#include <string>

#include "common/ctlstring.h"

namespace Core {
class Device;
}

namespace Common {

template <class T>
class shared_ptr;

// Static members only. One process-wide table, filled with the English rows on the first lookup.
// Not guarded: the catalogue belongs to the command thread.
class GUITranslator {
public:
    GUITranslator() = delete;

    // The text of key; a key without a row comes back unchanged.
    static string LoadStr(const string& key);
    // LoadStr(key) with each placeholder "<" digit ... ">" replaced by the parameter of that digit.
    static string LoadParmStr(const string& key, const string& p0, const string& p1, const string& p2, const string& p3,
                              const string& p4, const string& p5, const string& p6, const string& p7, const string& p8,
                              const string& p9);
    static string getDisplayName(const string& name, const string& unused);
    static void AddString(const string& key, const string& text);
    static void Clear();
    // Rebuilds the table as English plus the overlay of code ("fr", "de", "es", "it", "ja").
    static void SetLanguage(const string& code);
    static string currentLanguage();
    // Number of keys the table holds now (0 before the first lookup).
    static unsigned int entryCount();

    static void InitializeTable();
    static void InitializeTable_fr();
    static void InitializeTable_de();
    static void InitializeTable_es();
    static void InitializeTable_it();
    static void InitializeTable_ja();

    static string htmlFormat(const string& text);
    static string textFormat(const string& text);
    static string fileIncludeFormat(const string& text);

    // The display text of value, the value of attribute name on a device of kind type.
    static string getDisplayValue(const string& name, const string& value, const string& type);
    static string getDisplayValue(const char* name, const string& value, const string& type);
    // The display name of the controller that device belongs to.
    static string ctrlName(shared_ptr<Core::Device> device);
};

}  // namespace Common

// Free text helpers of the catalogue.
void ReplaceAll(Common::string& text, const Common::string& what, const Common::string& with);
void ReplaceAll(std::string& text, const std::string& what, const std::string& with);
std::list<Common::string> split(const Common::string& text, const Common::string& separator);
void SkipWhiteSpace(const Common::string& text, unsigned int& pos, bool forward);
void TrimWhiteSpace(const Common::string& text, unsigned int& begin, unsigned int& end);
void SkipChar(const Common::string& text, unsigned int& pos, char c, bool forward, unsigned int max);
