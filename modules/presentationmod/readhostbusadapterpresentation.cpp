/*
 * Looks up an adapter's display name by its subsystem id in a small fixed table, with one generic
 * name for whatever the table cannot answer.
 */
#include "modules/presentationmod/readhostbusadapterpresentation.h"

#include "modules/presentationmod/keyed_texts.h"
#include "schema/hostbusadapter.h"

namespace Operations {

namespace {

constexpr KeyedText kAdapterNames[] = {
    {"0x001", "Marketing Name 1"},
    {"0x002", "Marketing Name 2"},
    {"0x003", "Marketing Name 3"},
};

KeyedTextTable s_MarketingNameList;

}  // namespace

Common::string hostBusAdapterMarketingNameFor(const Core::Device& adapter) {
    const char* const idName = Interface::StorageMod::HostBusAdapter::ATTR_NAME_SUBSYSTEM_ID;
    const Common::string fallback("Host Bus Adapter");
    // An adapter without the attribute gets the same text that keyedTextIn is given for an id
    // without a row.
    if (!adapter.hasAttribute(idName)) return fallback;
    return keyedTextIn(s_MarketingNameList, kAdapterNames, adapter.getValueFor(idName), fallback);
}

}  // namespace Operations
