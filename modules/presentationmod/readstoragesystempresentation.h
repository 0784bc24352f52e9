// The display name of a storage system's model.
#pragma once

#include "modules/presentationmod/presentationmodnames.h"
#include "modules/presentationmod/presentationread.h"
#include "schema/visitors.h"

namespace Operations {

// The model's display name by the storage system's code name, else the external storage
// family's name.
Common::string storageSystemMarketingNameFor(const Core::Device& storageSystem);

class ReadStorageSystemPresentation
    : public PresentationRead<Schema::VisitorStorageSystem, Schema::StorageSystem,
                              Interface::PresentationMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_PRESENTATION,
                              Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME,
                              storageSystemMarketingNameFor> {};

}  // namespace Operations
