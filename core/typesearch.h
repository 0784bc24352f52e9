// The devices of one type at or below a device, searched as the finder searches downwards. While
// write operations are registered the tree holds still and the filters of every device ask the
// same few questions (the controllers of a unit, its drives, an array's logical drives), so a
// registration pass keeps each answer once searched; outside a pass every call searches afresh.
#pragma once

#include <memory>

#include "common/ctlstring.h"
#include "core/devicelists.h"

namespace Core {

namespace TypeSearch {

// Keeps answers from its construction to its destruction; a pass opened inside another adds nothing.
class Pass {
public:
    Pass();
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

private:
    bool m_outermost;
};

// Every device of the type at or below `from`: `from` first, then its subtree in child order.
DeviceList all(const Common::shared_ptr<Device>& from, const Common::string& type);
// The same list without a copy: the one the open pass keeps, or else `unkept` filled by a search.
const DeviceList& all(const Common::shared_ptr<Device>& from, const Common::string& type, DeviceList& unkept);
// The first of those, or an empty pointer; and how many there are.
Common::shared_ptr<Device> first(const Common::shared_ptr<Device>& from, const Common::string& type);
unsigned int count(const Common::shared_ptr<Device>& from, const Common::string& type);

// Forgets what an open pass keeps: a child was adopted or removed.
void treeChanged();

// The open pass's slot for another answer that depends only on the tree (`question` about
// `device`, a fixed text); null when no pass is open.
std::shared_ptr<void>* keptSlot(const Device* device, const char* question);

// Such an answer: computed once for the open pass, or on every call outside a pass.
template <class T, class Compute>
T kept(const Device* device, const char* question, Compute compute) {
    std::shared_ptr<void>* slot = keptSlot(device, question);
    if (slot == nullptr) return compute();
    if (*slot == nullptr) {
        const T answer = compute();
        // The computation may have changed the tree, which forgets every slot: ask for it again.
        slot = keptSlot(device, question);
        if (slot == nullptr) return answer;
        *slot = std::make_shared<T>(answer);
    }
    return *static_cast<const T*>(slot->get());
}

}  // namespace TypeSearch

}  // namespace Core
