/*
 * Builds an array's letter label from its number, working from the last letter to the first.
 */
#include "modules/presentationmod/readarraypresentation.h"

#include "common/conversion.h"
#include "schema/array.h"

namespace Operations {

Common::string arrayLabelFor(const Core::Device& array) {
    const char* const numberName = Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER;
    Common::string label;
    if (!array.hasAttribute(numberName)) return label;
    unsigned int n = Conversion::toNumber<unsigned short>(array.getValueFor(numberName));
    for (;;) {
        label = Common::string(static_cast<char>('A' + n % 26)) + label;
        if (n <= 25) break;
        // Without the minus one, AA would not follow Z: 26 gives 'A', then 26 / 26 - 1 = 0 gives
        // the 'A' before it.
        n = n / 26 - 1;
    }
    return label;
}

}  // namespace Operations
