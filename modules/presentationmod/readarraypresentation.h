// The letter label of an array: A for array 0, Z for 25, AA for 26, as spreadsheet columns.
#pragma once

#include "modules/presentationmod/presentationmodnames.h"
#include "modules/presentationmod/presentationread.h"
#include "schema/visitors.h"

namespace Operations {

// The label of the array's "ATTR_NAME_ARRAY_NUMBER"; empty for an array without a number.
Common::string arrayLabelFor(const Core::Device& array);

class ReadArrayPresentation
    : public PresentationRead<Schema::VisitorArray, Schema::Array,
                              Interface::PresentationMod::Array::OPERATION_READ_ARRAY_PRESENTATION,
                              Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL, arrayLabelFor> {};

}  // namespace Operations
