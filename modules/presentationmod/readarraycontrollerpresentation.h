// The display name of an array controller's model.
#pragma once

#include "modules/presentationmod/presentationmodnames.h"
#include "modules/presentationmod/presentationread.h"
#include "schema/visitors.h"

namespace Operations {

// The model's display name by the controller's code name; a controller whose code name has no
// row is named by its place: the host family's name, or the external storage family's for a
// remote controller.
Common::string controllerMarketingNameFor(const Core::Device& controller);

class ReadArrayControllerPresentation
    : public PresentationRead<Schema::VisitorArrayController, Schema::ArrayController,
                              Interface::PresentationMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION,
                              Interface::PresentationMod::ArrayController::ATTR_NAME_MARKETING_NAME,
                              controllerMarketingNameFor> {};

}  // namespace Operations
