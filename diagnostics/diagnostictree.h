// The diagnostic data tree: nodes named by their kind, each valued by a map of named values.
#pragma once

#include "common/ctlsharedptr.h"
#include "common/ctlstring.h"
#include "core/attributecomposite.h"
#include "core/attributesource.h"
#include "core/device.h"

#include <vector>

namespace DiagnosticTree {

typedef Common::shared_ptr<Core::AttributeComposite> NodePtr;
// A node's value: its keys kept sorted, a key stored again replacing its value.
typedef Core::AttributeMap ValueMap;

// A node that belongs to no tree yet.
NodePtr makeNode(const char* kind, const ValueMap& values);
// Makes the node and appends it as the parent's last child; returns it for filling.
NodePtr appendNode(const NodePtr& parent, const char* kind, const ValueMap& values);

// A structure node named `structure` (with `variation` when it is not null) appended to the parent.
NodePtr appendStructure(const NodePtr& parent, const char* structure, const char* variation = nullptr);

// A member node built by hand, for the pages and buffers the reflection table does not describe:
// its type, size (of the width the caller gives), name and value, and its offset where given.
NodePtr appendMember(const NodePtr& parent, const char* type, const Core::AttributeValue& size, const char* name,
                     const Common::string& value);
NodePtr appendMember(const NodePtr& parent, const char* type, unsigned int size, unsigned int offset, const char* name,
                     const Common::string& value);

// A copy of the node's value map (empty when the node holds no map).
ValueMap valuesOf(const Core::AttributeComposite& node);
// Stores one key in the node's value map: copy, change, store back.
void storeValue(const NodePtr& node, const char* key, const Core::AttributeValue& value);

// The first direct child whose value map names it `name`. Never empty: without a match the
// caller gets a new node that belongs to no tree, and what it adds there is dropped.
NodePtr findComposite(const NodePtr& parent, const char* name);

// The root of a diagnostic report of a device kind (its type and the device's unique-id
// association), published into the result before any reader runs.
NodePtr beginReport(Core::OperationReturn& result, const char* type, const Core::Device& device);
// A report root that carries no values, for the reads that report no single device.
NodePtr beginReport(Core::OperationReturn& result);

// The numbers of a list in one run, for the type proxies that show arrays.
template <class List>
std::vector<unsigned short> wordsOf(const List& list) {
    std::vector<unsigned short> words;
    for (typename List::const_iterator word = list.begin(); word != list.end(); ++word) words.push_back(*word);
    return words;
}

// Lays out `length` bytes at `buffer` as the named structure of the reflection table under
// `node`: its size into the node's map, then one node per member in table order (member
// structures with one instance per element, walked in turn; reserved members none). A member
// that does not lie wholly inside the bytes gets no node, so no byte past a short buffer is read.
void walkStructure(const char* structure, const unsigned char* buffer, unsigned int length, const NodePtr& node);

}  // namespace DiagnosticTree

// Association maps: another device named by the attributes that identify it.
DiagnosticTree::ValueMap uniqueIDAssociation(const Core::Device& device);
DiagnosticTree::ValueMap deviceNumberAssociationBig(const unsigned short& number);
DiagnosticTree::ValueMap deviceNumberAssociationSmall(const unsigned short& number,
                                                      Common::shared_ptr<Core::Device> device);
DiagnosticTree::ValueMap logicalDriveAssociation(const unsigned short& number);
// A legacy device index (seven devices a bus) in the numbering of the controller at or below
// the device's storage system: port times drives-per-port plus target. Without such a
// controller, or without its drives-per-port figure, the index itself.
unsigned short shiftedDeviceNumber(const unsigned short& number, Common::shared_ptr<Core::Device> device);
