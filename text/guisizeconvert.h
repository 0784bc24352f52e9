// Sizes in 512-byte blocks to display texts (automatic unit, marketed drive capacities) and
// sizes in TB, GB, MB and KB back to blocks.
#pragma once

#include "common/ctlstring.h"

namespace Conversion {

// Static members only. 1024-based: 1 KB = 2 blocks, 1 MB = 2,048, 1 GB = 2^21, 1 TB = 2^31.
// Marketing: 1 MB = 10^6 bytes, 1 GB = 1,000 such MB, with fixed labels for known drives.
class SizeConvert {
public:
    // Fixed underlying types: a caller may pass a value outside the list, which converts as 0.
    enum EnUnitType : int { UNIT_BLOCKS = 0, UNIT_TB = 1, UNIT_GB = 2, UNIT_MB = 3, UNIT_KB = 4, UNIT_AUTOMATIC = 5 };
    // Only convertToBlocks tells CONVERT_UI (a size in MB rounded up by 2,047 blocks) from default.
    enum EnConvertType : int { CONVERT_DEFAULT = 0, CONVERT_MARKETING = 1, CONVERT_UI = 2 };

    // A display size: its text ("1.5 GB"), the number the text shows and the unit, 1 to 4.
    class SizeEntry {
    public:
        SizeEntry();
        ~SizeEntry();

        Common::string m_text;
        double m_value;
        EnUnitType m_unit;
    };

    static constexpr char TB_STRING[] = "TB";
    static constexpr char GB_STRING[] = "GB";
    static constexpr char MB_STRING[] = "MB";
    static constexpr char KB_STRING[] = "KB";

    SizeConvert() = delete;

    static Common::string sizeString(unsigned long long blocks, EnConvertType kind);
    static Common::string sizeString(const Common::string& blocks, EnConvertType kind);
    static Common::string sizeString(double size, EnUnitType unit, EnConvertType kind);
    static Common::string sizeString(const Common::string& size, EnUnitType unit, EnConvertType kind);

    // out = the size in unit from, converted through blocks to unit to (which the automatic
    // unit and the marketing kind replace by the unit they chose).
    static void Convert(double size, EnUnitType from, EnUnitType& to, double& out, EnConvertType kind);
    static void Convert(const Common::string& size, EnUnitType from, EnUnitType& to, double& out, EnConvertType kind);

    static unsigned long long convertToBlocks(double size, EnUnitType unit, EnConvertType kind);
    static unsigned long long convertToBlocks(const Common::string& size, EnUnitType unit, EnConvertType kind);
    static double convertFromBlocks(unsigned long long blocks, EnUnitType& unit, EnConvertType kind);
    static double convertFromBlocks(const Common::string& blocks, EnUnitType& unit, EnConvertType kind);

    static void GetMarketingSize(unsigned long long blocks, SizeEntry& entry);
    static void FindInMarketingSizeTable(unsigned long long blocks, SizeEntry& entry, bool& found);
    static void CalculateSize(unsigned long long blocks, SizeEntry& entry);
    static void CalculateMarketingSize(unsigned long long blocks, SizeEntry& entry);

    static double blocksToTB(unsigned long long blocks);
    static double blocksToGB(unsigned long long blocks);
    static double blocksToMB(unsigned long long blocks);
    static unsigned long long blocksToKB(unsigned long long blocks);
    // Truncated toward zero; a negative or not-a-number size gives 0, a size beyond 64 bits
    // the largest block count.
    static unsigned long long TBToBlocks(double size);
    static unsigned long long GBToBlocks(double size);
    static unsigned long long MBToBlocks(double size);
    static unsigned long long KBToBlocks(double size);
    static unsigned long long uiMBToBlocks(double size);

    static unsigned long long strToBlock(const Common::string& text);
    static double strToFloat(const Common::string& text);
};

}  // namespace Conversion

// The unsigned 64-bit value as a double, 2^63 and above included.
double toDouble(unsigned long long value);
