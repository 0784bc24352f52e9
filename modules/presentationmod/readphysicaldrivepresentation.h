// A physical drive's capacity as sold, in 512-byte blocks.
#pragma once

#include "modules/presentationmod/presentationmodnames.h"
#include "modules/presentationmod/presentationread.h"
#include "schema/visitors.h"

namespace Operations {

// The marketed block count of the drive's "ATTR_NAME_TOTAL_BLOCKS": a known size's exact count,
// otherwise the decimal figure the size is sold as, to one decimal, taken in binary units and
// rounded up to the next multiple of 10 blocks. Empty for a drive without a block count.
Common::string marketingBlocksFor(const Core::Device& drive);

class ReadPhysicalDrivePresentation
    : public PresentationRead<Schema::VisitorPhysicalDrive, Schema::PhysicalDrive,
                              Interface::PresentationMod::PhysicalDrive::OPERATION_READ_PHYSICAL_DRIVE_PRESENTATION,
                              Interface::PresentationMod::PhysicalDrive::ATTR_NAME_MARKETING_BLOCKS,
                              marketingBlocksFor> {};

}  // namespace Operations
