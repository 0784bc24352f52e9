#include "core/typesearch.h"

#include <cstring>
#include <map>
#include <unordered_map>
#include <string>
#include <utility>

#include "core/device.h"
#include "core/kelmmod.h"

namespace Core {
namespace TypeSearch {

namespace {

struct Answer {
    DeviceList found;
    unsigned int count;  // the list counts by walking
};
typedef std::map<std::pair<const Device*, std::string>, Answer> Answers;
typedef std::map<std::pair<const Device*, std::string>, std::shared_ptr<void>> OtherAnswers;

// The answers of the open pass; none when no pass is open. Each thread registers on its own.
thread_local Answers* t_answers = nullptr;
thread_local OtherAnswers* t_otherAnswers = nullptr;

// A device's type attribute: whether it has one, and its text.
struct TypeText {
    bool present;
    Common::string text;
};
// The type of each device the open pass's searches met, read from its attributes once.
thread_local std::unordered_map<const Device*, TypeText>* t_types = nullptr;

const Common::string& typeName() {
    thread_local const Common::string name(Interface::KELMMod::Device::ATTR_NAME_TYPE);
    return name;
}

TypeText typeOf(const Device& device) {
    TypeText type = {false, Common::string()};
    type.present = device.readValueFor(typeName(), type.text);
    return type;
}

// The type text searched for, up to its first NUL as the finder compares it.
struct SoughtType {
    const char* text;
    unsigned int length;
};

// The finder's test of one attribute criterion: the device carries the type with that text.
bool hasType(const Device& device, const SoughtType& type) {
    if (t_types == nullptr) return device.hasValueText(typeName(), type.text, type.length);
    auto known = t_types->find(&device);
    if (known == t_types->end()) known = t_types->emplace(&device, typeOf(device)).first;
    const Common::string& text = known->second.text;
    return known->second.present && text.size() == type.length &&
           std::memcmp(text.c_str(), type.text, type.length) == 0;
}

// The downward finder's walk: the device, then each child's subtree in child order.
void collect(const Common::shared_ptr<Device>& from, const SoughtType& type, DeviceList& found) {
    if (from.get() == nullptr) return;
    if (hasType(*from, type)) found.push_back(from);
    for (DeviceIterator it = from->beginChild(); it != from->endChild(); ++it) collect(*it, type, found);
}

// The same walk, stopping at the first device of the type.
Common::shared_ptr<Device> firstFound(const Common::shared_ptr<Device>& from, const SoughtType& type) {
    if (hasType(*from, type)) return from;
    for (DeviceIterator it = from->beginChild(); it != from->endChild(); ++it) {
        const Common::shared_ptr<Device> found = firstFound(*it, type);
        if (found.get() != nullptr) return found;
    }
    return Common::shared_ptr<Device>();
}

SoughtType soughtType(const Common::string& type) {
    const SoughtType sought = {type.c_str(), static_cast<unsigned int>(std::strlen(type.c_str()))};
    return sought;
}

DeviceList search(const Common::shared_ptr<Device>& from, const Common::string& type) {
    DeviceList found;
    collect(from, soughtType(type), found);
    return found;
}

// The kept answer, searched on first use; null outside a pass.
const Answer* kept(const Common::shared_ptr<Device>& from, const Common::string& type) {
    if (t_answers == nullptr) return nullptr;
    const Answers::key_type key(from.get(), std::string(type.c_str(), type.size()));
    Answers::iterator found = t_answers->find(key);
    if (found == t_answers->end()) {
        Answer answer = {search(from, type), 0};
        answer.count = answer.found.size();
        found = t_answers->emplace(key, answer).first;
    }
    return &found->second;
}

}  // namespace

Pass::Pass() : m_outermost(t_answers == nullptr) {
    if (!m_outermost) return;
    t_answers = new Answers();
    t_otherAnswers = new OtherAnswers();
    t_types = new std::unordered_map<const Device*, TypeText>();
}

Pass::~Pass() {
    if (!m_outermost) return;
    delete t_answers;
    t_answers = nullptr;
    delete t_otherAnswers;
    t_otherAnswers = nullptr;
    delete t_types;
    t_types = nullptr;
}

DeviceList all(const Common::shared_ptr<Device>& from, const Common::string& type) {
    const Answer* answer = kept(from, type);
    return answer != nullptr ? answer->found : search(from, type);
}

const DeviceList& all(const Common::shared_ptr<Device>& from, const Common::string& type, DeviceList& unkept) {
    const Answer* answer = kept(from, type);
    if (answer != nullptr) return answer->found;
    unkept = search(from, type);
    return unkept;
}

Common::shared_ptr<Device> first(const Common::shared_ptr<Device>& from, const Common::string& type) {
    const Answer* answer = kept(from, type);
    if (answer == nullptr) return from.get() == nullptr ? from : firstFound(from, soughtType(type));
    return answer->found.empty() ? Common::shared_ptr<Device>() : *answer->found.begin();
}

unsigned int count(const Common::shared_ptr<Device>& from, const Common::string& type) {
    const Answer* answer = kept(from, type);
    return answer != nullptr ? answer->count : search(from, type).size();
}

void treeChanged() {
    if (t_answers != nullptr) t_answers->clear();
    if (t_otherAnswers != nullptr) t_otherAnswers->clear();
    if (t_types != nullptr) t_types->clear();
}

std::shared_ptr<void>* keptSlot(const Device* device, const char* question) {
    if (t_otherAnswers == nullptr) return nullptr;
    return &(*t_otherAnswers)[OtherAnswers::key_type(device, question)];
}

}  // namespace TypeSearch
}  // namespace Core
