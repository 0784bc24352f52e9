// The record a failed command leaves in a report: its structure name, its variation when given,
// and the low-level status alone or the five controller status fields.
#include "tests/diagnostics/diagnostic_fixture.h"

#include "diagnostics/diagnosticmodnames.h"

namespace {

using DiagnosticTree::NodePtr;

// A command outcome set field by field, as no real send can combine them.
class Outcome : public SCSIStatus {
public:
    Outcome(int lowLevel, unsigned short command, unsigned char scsi, unsigned char key, unsigned char asc,
            unsigned char ascq) {
        // These fields belong to SCSIStatus, and a constructor cannot name inherited members in
        // its initialiser list, so they are assigned in the body.
        m_i32LowLevelStatus = lowLevel;
        m_wCommandStatus = command;
        m_bScsiStatus = scsi;
        m_bSenseKey = key;
        m_bASC = asc;
        m_bASCQ = ascq;
    }
};

// `variation` separates null from empty: null leaves the VARIATION attribute out of the record,
// while an empty string writes VARIATION="". `label` only serves the failure message.
struct RecordCase {
    const char* label;
    Outcome outcome;
    const char* variation;
    const char* dump;
};

class CommandErrorRecord : public DiagnosticTest {};

TEST_F(CommandErrorRecord, HoldsTheLowLevelStatusAloneOrTheFiveControllerFields) {
    // The low-level status decides the form of the record. With -1 it is dumped as the 32-bit
    // pattern 0xFFFFFFFF, and the 258, 2, 6, 58 and 1 beside it do not appear. With 0 the same
    // five values are written at the width of their type: 258 becomes the WORD 0x0102 and 58 the
    // BYTE 0x3A. When everything is zero the five fields are still written, not an empty
    // structure.
    const RecordCase cases[] = {
        {"low-level status alone, even with the other fields set", Outcome(-1, 258, 2, 6, 58, 1), nullptr,
         "DIAGNOSTIC_DATA\n"
         "  STRUCTURE NAME=\"VPD_PAGE_80\"\n"
         "    ERROR NAME=\"i32LowLevelStatus\" TYPE=\"INT32\" VALUE=\"0xFFFFFFFF\"\n"},
        {"a positive low-level status", Outcome(5, 0, 0, 0, 0, 0), nullptr,
         "DIAGNOSTIC_DATA\n"
         "  STRUCTURE NAME=\"VPD_PAGE_80\"\n"
         "    ERROR NAME=\"i32LowLevelStatus\" TYPE=\"INT32\" VALUE=\"0x00000005\"\n"},
        {"controller fields", Outcome(0, 258, 2, 6, 58, 1), nullptr,
         "DIAGNOSTIC_DATA\n"
         "  STRUCTURE NAME=\"VPD_PAGE_80\"\n"
         "    ERROR NAME=\"wCommandStatus\" TYPE=\"WORD\" VALUE=\"0x0102\"\n"
         "    ERROR NAME=\"bScsiStatus\" TYPE=\"BYTE\" VALUE=\"0x02\"\n"
         "    ERROR NAME=\"bSenseKey\" TYPE=\"BYTE\" VALUE=\"0x06\"\n"
         "    ERROR NAME=\"bASC\" TYPE=\"BYTE\" VALUE=\"0x3A\"\n"
         "    ERROR NAME=\"bASCQ\" TYPE=\"BYTE\" VALUE=\"0x01\"\n"},
        {"a failure without any status", Outcome(0, 0, 0, 0, 0, 0), "",
         "DIAGNOSTIC_DATA\n"
         "  STRUCTURE NAME=\"VPD_PAGE_80\" VARIATION=\"\"\n"
         "    ERROR NAME=\"wCommandStatus\" TYPE=\"WORD\" VALUE=\"0x0000\"\n"
         "    ERROR NAME=\"bScsiStatus\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"
         "    ERROR NAME=\"bSenseKey\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"
         "    ERROR NAME=\"bASC\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"
         "    ERROR NAME=\"bASCQ\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"},
    };
    for (const RecordCase& c : cases) {
        // CommandError adds to the root it is given, so a root shared between cases would carry
        // earlier records into the next dump.
        const NodePtr reportRoot = emptyRoot();
        Operations::ReadDeviceDiagnosticInfo::CommandError(c.outcome, "VPD_PAGE_80", reportRoot, c.variation);
        EXPECT_EQ(c.dump, dumpReport(*reportRoot)) << c.label;
    }
}

TEST_F(CommandErrorRecord, FollowsTheParentsChildrenAndKeepsAnyNameAndVariation) {
    const NodePtr reportRoot = emptyRoot();
    // A sibling that is already there shows that a record goes behind the existing children and
    // leaves them in place.
    DiagnosticTree::appendStructure(reportRoot, "EARLIER");
    Operations::ReadDeviceDiagnosticInfo::CommandError(
        Outcome(7, 0, 0, 0, 0, 0), "SENSE_MNP_STATISTICS", reportRoot,
        Interface::DiagnosticMod::AttributeComposite::ATTR_VALUE_VARIATION_MNP_SINCE_FACTORY);
    // The second record under the same root has no variation, so the one given just before must
    // not carry over to it.
    Operations::ReadDeviceDiagnosticInfo::CommandError(Outcome(8, 0, 0, 0, 0, 0), "NOT_A_TABLE_STRUCTURE", reportRoot,
                                                       nullptr);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"EARLIER\"\n"
        "  STRUCTURE NAME=\"SENSE_MNP_STATISTICS\" VARIATION=\"ATTR_VALUE_VARIATION_MNP_SINCE_FACTORY\"\n"
        "    ERROR NAME=\"i32LowLevelStatus\" TYPE=\"INT32\" VALUE=\"0x00000007\"\n"
        "  STRUCTURE NAME=\"NOT_A_TABLE_STRUCTURE\"\n"
        "    ERROR NAME=\"i32LowLevelStatus\" TYPE=\"INT32\" VALUE=\"0x00000008\"\n",
        dumpReport(*reportRoot));
}

}  // namespace
