// The display name of a host bus adapter.
#pragma once

#include "modules/presentationmod/presentationmodnames.h"
#include "modules/presentationmod/presentationread.h"
#include "schema/visitors.h"

namespace Operations {

// The model's name by the adapter's "ATTR_NAME_SUBSYSTEM_ID" text; "Host Bus Adapter" when no
// row has that key (discovery publishes decimal ids, which no row carries).
Common::string hostBusAdapterMarketingNameFor(const Core::Device& adapter);

class ReadHostBusAdapterPresentation
    : public PresentationRead<Schema::VisitorHostBusAdapter, Schema::HostBusAdapter,
                              Interface::PresentationMod::HostBusAdapter::OPERATION_READ_HOST_BUS_ADAPTER_PRESENTATION,
                              Interface::PresentationMod::HostBusAdapter::ATTR_NAME_MARKETING_NAME,
                              hostBusAdapterMarketingNameFor> {};

}  // namespace Operations
