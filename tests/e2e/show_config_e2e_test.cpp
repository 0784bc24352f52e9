// The array, logical-drive, physical-drive and path listings of the real program on the
// simulator's topologies, compared whole: the configuration listing in both forms, the drive
// listings by array, the SCSI and box-bay address forms, and every state the readers report.
//
// Sizes follow from the topologies: a drive's size is its marketed size (MB of 10^6 bytes, one
// decimal of GB cut, not rounded); a logical drive's is its block count in GB of 2^30 bytes with
// one rounded decimal. A logical drive without "blocks" fills its drives: each drive loses its
// last 16 blocks to the configuration area, and each drive's share is whole stripes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/config_listing.h"
#include "tests/e2e/sim_fixture.h"

namespace {

using kdxtest::pad;

class ShowConfig : public kdxtest::SimTopologyTest {
protected:
    // Loads the topology afresh, the fault prepared for the runs that follow.
    void loadWithFault(const char* topology, const std::string& fault) {
        useTopology(topology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        kdxtest::runSimTool(m_setup, "fault " + fault);
    }
};

struct Drive {
    std::string port, box, bay;
    const char* interfaceType;
    const char* size;
    const char* status;
};

// The summary line of a drive addressed by port, box and bay (no port: box and bay).
std::string drive(const Drive& d, const std::string& markers = "") {
    const std::string name = d.port.empty() ? d.box + ":" + d.bay : d.port + ":" + d.box + ":" + d.bay;
    const std::string where = d.port.empty() ? " (box " + d.box : " (port " + d.port + pad(":box " + d.box, 6);
    return "      physicaldrive " + name + where + pad(":bay " + d.bay, 6) + ", " + d.interfaceType + ", " + d.size +
           ", " + d.status + markers + ")\n";
}

std::string sas(const char* port, const char* box, const char* bay, const char* size, const char* status = "OK",
                const std::string& markers = "") {
    return drive({port, box, bay, "SAS", size, status}, markers);
}

// A drive of 585,871,964 blocks: 299,966 MB of 10^6 bytes.
const char k300[] = "299.9 GB";
// A drive of 1,172,123,568 blocks: 600,127 MB.
const char k600[] = "600.1 GB";
// A drive of 143,374,000 blocks: 73,407 MB.
const char k73[] = "73.4 GB";

std::string logicalDrive(const char* number, const char* size, const char* raid, const std::string& status) {
    return std::string("      logicaldrive ") + number + " (" + size + ", " + raid + ", " + status + ")\n";
}

std::string array(const char* label, const char* interfaceType, const char* unused) {
    return std::string("   array ") + label + " (" + interfaceType + ", Unused Space: " + unused + ")\n";
}

std::string summary(const char* name, const char* serial) {
    return pad(name, 35) + "  (" + pad(std::string("sn: ") + serial, 18) + ")\n";
}

// The volume identifier the simulator gives a logical drive: a fixed prefix, the controller's
// serial number in hexadecimal and the drive's number.
std::string volumeId(const std::string& serial, unsigned number) {
    std::string id = "602AB5D000";
    char digits[8];
    for (char c : serial) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
        id += digits;
    }
    std::snprintf(digits, sizeof digits, "%04X", number);
    return id + digits;
}

// The detail lines of a logical drive whose geometry is the controller's default one (255 heads,
// 32 sectors: 65,535 cylinders cover every drive of these topologies).
std::string logicalDriveDetail(const char* number, const char* size, const char* raid, const char* stripe,
                               const std::string& between, const std::string& id, const std::string& after) {
    return std::string("      Logical Drive: ") + number + "\n         Size: " + size +
           "\n         Fault Tolerance: " + raid +
           "\n         Heads: 255\n         Sectors Per Track: 32\n         Cylinders: 65535\n         Stripe Size: " +
           stripe + "\n" + between + "         Unique Identifier: " + id + "\n" + after;
}

struct DriveDetail {
    const char* location;
    const char* type;
    const char* size;
    const char* rpm;
    const char* serial;
    const char* model;
};

// The detail lines of a SAS drive with one phy at 3.0 Gb/s.
std::string sasDetail(const DriveDetail& d) {
    const std::string location = d.location;
    const std::string::size_type first = location.find(':'), second = location.rfind(':');
    return "      physicaldrive " + location + "\n         Port: " + location.substr(0, first) +
           "\n         Box: " + location.substr(first + 1, second - first - 1) +
           "\n         Bay: " + location.substr(second + 1) + "\n         Status: OK\n         Drive Type: " + d.type +
           " Drive\n         Interface Type: SAS\n         Size: " + d.size + "\n         Rotational Speed: " + d.rpm +
           "\n         Firmware Revision: KX04\n         Serial Number: " + d.serial + "\n         Model: " + d.model +
           "\n         PHY Count: 1\n         PHY Transfer Rate: 3.0GBPS\n";
}

const char kSas15[] = "QV      KX0300SAS15";
const char kSas10[] = "QV      KX0600SAS10";

// The controller of default.json in detail: the simulator's default settings for a topology that
// names none.
const std::string kDefaultControllerDetail =
    "KDX Weskil 60 in Slot 3\n"
    "   Bus Interface: PCI\n"
    "   Slot: 3\n"
    "   Serial Number: KDXC00001\n"
    "   Cache Serial Number: KDXK00001\n"
    "   RAID 6 (PKW) Status: Disabled\n"
    "   Controller Status: OK\n"
    "   Chassis Slot: \n"
    "   Hardware Revision: Rev Unknown\n"
    "   Firmware Version: 2.50\n"
    "   Rebuild Priority: Medium\n"
    "   Expand Priority: Medium\n"
    "   Surface Scan Priority: Idle\n"
    "   Surface Scan Schedule: SU:0-0,M:0-0,T:0-0,W:0-0,TH:0-0,F:0-0,SA:0-0\n"
    "   Surface Scan Delay: 3 secs\n"
    "   Post Prompt Timeout: 15 secs\n"
    "   Cache Board Present: True\n"
    "   Cache Status: OK\n"
    "   Accelerator Ratio: 25% Read / 75% Write\n"
    "   Drive Write Cache: Disabled\n"
    "   Total Cache Size: 256 MB\n"
    "   Battery Pack Count: 2\n"
    "   Battery Status: OK\n"
    "   SATA NCQ Supported: False\n";

// default.json's logical drives: RAID 1 over two drives (585,871,872 blocks: 279.4 GB), RAID 5 of
// 838,860,800 blocks (400.0 GB), and RAID 1+0 over what RAID 5 leaves of four drives
// (612,503,040 blocks: 292.1 GB).
TEST_F(ShowConfig, TheDefaultControllerListsEachArrayWithItsLogicalDrivesThenItsDrives) {
    expectRun("default.json", {"ctrl", "all", "show", "config"},
              "\n" + summary("KDX Weskil 60 in Slot 3", "KDXC00001") + "\n" + array("A", "SAS", "0 MB") + "\n" +
                  logicalDrive("1", "279.4 GB", "RAID 1", "OK") + "\n" + sas("1I", "1", "1", k300) +
                  sas("1I", "1", "2", k300) + "\n" + array("B", "SAS", "0 MB") + "\n" +
                  logicalDrive("2", "400.0 GB", "RAID 5", "OK") + logicalDrive("3", "292.1 GB", "RAID 1+0", "OK") +
                  "\n" + sas("1I", "1", "3", k300) + sas("1I", "1", "4", k300) + sas("1I", "1", "5", k300) +
                  sas("1I", "1", "6", k300) + sas("1I", "1", "7", k300, "OK", ", spare") + "\n   unassigned\n\n" +
                  sas("1I", "1", "8", k300) + sas("2I", "2", "1", k600) + sas("2I", "2", "2", k600) +
                  sas("2I", "2", "3", k600) + sas("2I", "2", "4", k600) + "\n");
}

TEST_F(ShowConfig, TheDefaultControllerInDetailGivesEveryDeviceItsLabelledLines) {
    const std::string serial = "KDXC00001";
    const std::string accelerated = "         Status: OK\n         Array Accelerator: Enabled\n";
    const std::string parity = "         Parity Initialization Status: Initialization Completed\n";
    const auto labelled = [](const char* label) {
        return std::string("         Mount Points: None\n         Logical Drive Label: ") + label + "\n";
    };
    const auto arrayDetail = [](const char* label) {
        return std::string("   Array: ") + label +
               "\n      Interface Type: SAS\n      Unused Space: 0 MB\n      Status: OK\n";
    };
    std::string expected =
        "\n" + kDefaultControllerDetail + "\n" + arrayDetail("A") + "\n" +
        logicalDriveDetail("1", "279.4 GB", "RAID 1", "128 KB", accelerated, volumeId(serial, 0), labelled("system")) +
        "\n";
    expected += sasDetail({"1I:1:1", "Data", k300, "15000", "KXS00001", kSas15});
    expected += sasDetail({"1I:1:2", "Data", k300, "15000", "KXS00002", kSas15});
    expected +=
        "\n" + arrayDetail("B") + "\n" +
        logicalDriveDetail("2", "400.0 GB", "RAID 5", "64 KB", accelerated + parity, volumeId(serial, 1),
                           labelled("data")) +
        logicalDriveDetail("3", "292.1 GB", "RAID 1+0", "128 KB", accelerated, volumeId(serial, 2), labelled("logs")) +
        "\n";
    const char* const serials[] = {"KXS00003", "KXS00004", "KXS00005", "KXS00006"};
    for (int bay = 3; bay <= 6; ++bay)
        expected +=
            sasDetail({("1I:1:" + std::to_string(bay)).c_str(), "Data", k300, "15000", serials[bay - 3], kSas15});
    expected += sasDetail({"1I:1:7", "Spare", k300, "15000", "KXS00007", kSas15});
    expected += "\n   unassigned\n\n" + sasDetail({"1I:1:8", "Unassigned", k300, "15000", "KXS00008", kSas15});
    const char* const large[] = {"KXS00009", "KXS00010", "KXS00011", "KXS00012"};
    for (int bay = 1; bay <= 4; ++bay)
        expected +=
            sasDetail({("2I:2:" + std::to_string(bay)).c_str(), "Unassigned", k600, "10000", large[bay - 1], kSas10});
    expectRun("default.json", {"ctrl", "all", "show", "config", "detail"}, expected + "\n");
}

TEST_F(ShowConfig, ANamedControllerIsShownInDetailWithoutItsDevices) {
    expectRun("default.json", {"ctrl", "slot=3", "show", "detail"}, "\n" + kDefaultControllerDetail + "\n");
}

// variety.json's first controller holds every state: a failed drive replaced by its active spare
// under a rebuilding RAID 6 and RAID 5, an expanding RAID 0, a drive predicting its failure, an
// erasing RAID 1 and drive, and a drive whose controller cannot monitor it.
TEST_F(ShowConfig, EveryStateOfTheVarietyControllerShowsInItsListing) {
    // Free space: array C keeps 3 x 1,172,123,552 - 600,000,000 blocks (1,424,009 MB), array D
    // 2 x 585,871,948 - 2 x 200,000,000 (376,828 MB), array E the same less 2 x 100,000,000
    // (474,484 MB).
    const std::string rebuilding = "Recovering, 50.0% complete";
    expectRun("variety.json", {"ctrl", "slot=1", "show", "config"},
              "\n" + summary("KDX Weskil 60 in Slot 1 (1,2,3,4,5)", "KDXC10001") +
                  "      Cabinet: 1\n      Cell: 2\n      IO Cabinet: 3\n      IO Bay: 4\n      IO Chassis: 5\n" +
                  "\n" + array("A", "SAS", "0 MB") + "\n" + logicalDrive("1", "190.7 GB", "RAID 6 (PKW)", rebuilding) +
                  logicalDrive("6", "552.0 GB", "RAID 5", rebuilding) + "\n" + sas("1I", "1", "1", k300) +
                  sas("1I", "1", "2", k300, "Failed") + sas("1I", "1", "3", k300) + sas("1I", "1", "4", k300) +
                  sas("1I", "1", "5", k300, "Rebuilding", ", active spare") + "\n" + array("B", "SAS", "0 MB") + "\n" +
                  logicalDrive("10", "2.2 TB", "RAID 60", "OK") + "\n" + sas("1E", "2", "1", k600) +
                  sas("1E", "2", "2", k600) + sas("1E", "2", "3", k600) + sas("1E", "2", "4", k600) +
                  sas("1E", "2", "5", k600) + sas("1E", "2", "6", k600) + sas("1E", "2", "7", k600) +
                  sas("1E", "2", "8", k600) + "\n" + array("C", "SAS", "1424009 MB") + "\n" +
                  logicalDrive("11", "286.1 GB", "RAID 0", "Transforming, 50.0% complete") + "\n" +
                  sas("1E", "2", "9", k600) + sas("1E", "2", "10", k600) + sas("1E", "2", "11", k600) + "\n" +
                  array("D", "SAS", "376828 MB") + "\n" + logicalDrive("12", "95.4 GB", "RAID 1", "OK") + "\n" +
                  sas("1I", "1", "6", k300) + sas("1I", "1", "7", k300, "Predictive Failure") + "\n" +
                  array("E", "SAS", "474484 MB") + "\n" + logicalDrive("13", "47.7 GB", "RAID 1", "Erase In Progress") +
                  "\n" + sas("2I", "3", "1", k300) + sas("2I", "3", "2", k300) + "\n" + array("F", "SAS", "0 MB") +
                  "\n" + logicalDrive("14", "1.1 TB", "RAID 50", "OK") + "\n" + sas("2E", "4", "1", k300) +
                  sas("2E", "4", "2", k300) + sas("2E", "4", "3", k300) + sas("2E", "4", "4", k300) +
                  sas("2E", "4", "5", k300) + sas("2E", "4", "6", k300) + "\n   unassigned\n\n" +
                  drive({"1E", "2", "12", "SATA", "1000.2 GB", "OK"}) + sas("2E", "4", "7", k300, "Erase In Progress") +
                  sas("2E", "4", "8", k300, "Not Supported") + "\n");
}

// Array B mirrors a 600 GB drive with a 146 GB one, the new drive in a failed drive's bay: the
// logical drive waits for its rebuild, and the free space is that of the smaller drive, 2 x
// (286,749,488 - 16 - 100,000,000) blocks: 182,372.53 MB, rounded up.
TEST_F(ShowConfig, LogicalDrivesTheControllerKeepsFailedOrReadyForRebuildShowSo) {
    expectRun("variety.json", {"ctrl", "slot=3", "show", "config"},
              "\n" + summary("KDX Ulvane 1 in Slot 3", "KDXC10003") + "\n" + array("A", "SAS", "0 MB") + "\n" +
                  logicalDrive("1", "279.4 GB", "RAID 1", "Failed") + "\n" + sas("1I", "1", "1", k300) +
                  sas("1I", "1", "2", k300) + "\n" + array("B", "SAS", "182373 MB") + "\n" +
                  logicalDrive("2", "47.7 GB", "RAID 1", "Ready for Rebuild") + "\n" + sas("1I", "1", "3", k600) +
                  sas("1I", "1", "4", "146 GB") + "\n");
}

TEST_F(ShowConfig, DrivesListedByArrayAreHeadedByTheirArrayAndAFailedArraySaysSo) {
    // Array A holds the failed drive, so its heading says it failed.
    expectRun(
        "variety.json", {"ctrl", "slot=1", "pd", "all", "show"},
        "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)\n"
        "\n   array A (Failed)\n\n" +
            sas("1I", "1", "1", k300) + sas("1I", "1", "2", k300, "Failed") + sas("1I", "1", "3", k300) +
            sas("1I", "1", "4", k300) + sas("1I", "1", "5", k300, "Rebuilding", ", active spare") + "\n   array B\n\n" +
            sas("1E", "2", "1", k600) + sas("1E", "2", "2", k600) + sas("1E", "2", "3", k600) +
            sas("1E", "2", "4", k600) + sas("1E", "2", "5", k600) + sas("1E", "2", "6", k600) +
            sas("1E", "2", "7", k600) + sas("1E", "2", "8", k600) + "\n   array C\n\n" + sas("1E", "2", "9", k600) +
            sas("1E", "2", "10", k600) + sas("1E", "2", "11", k600) + "\n   array D\n\n" + sas("1I", "1", "6", k300) +
            sas("1I", "1", "7", k300, "Predictive Failure") + "\n   array E\n\n" + sas("2I", "3", "1", k300) +
            sas("2I", "3", "2", k300) + "\n   array F\n\n" + sas("2E", "4", "1", k300) + sas("2E", "4", "2", k300) +
            sas("2E", "4", "3", k300) + sas("2E", "4", "4", k300) + sas("2E", "4", "5", k300) +
            sas("2E", "4", "6", k300) + "\n   unassigned\n\n" + drive({"1E", "2", "12", "SATA", "1000.2 GB", "OK"}) +
            sas("2E", "4", "7", k300, "Erase In Progress") + sas("2E", "4", "8", k300, "Not Supported") + "\n");
}

// A parallel SCSI controller's drives are named by bus (shown from 1) and target ID; its
// topology's locations 1:1:n sit on the first bus at target n - 1.
std::string scsi(const char* id) {
    return std::string("      physicaldrive 1:") + id + pad("", 3 - std::string(id).size()) + " (port 1" +
           pad(std::string(":id ") + id, 6) + ", Parallel SCSI, " + k73 + ", OK)\n";
}

TEST_F(ShowConfig, AParallelSCSIControllerNamesItsDrivesByBusAndID) {
    expectRun("variety.json", {"ctrl", "slot=2", "show", "config"},
              "\n" + summary("Kaldren in Slot 2", "KDXC10002") + "\n" + array("A", "Parallel SCSI", "0 MB") + "\n" +
                  logicalDrive("1", "136.7 GB", "RAID 1+0", "OK") + "\n" + scsi("0") + scsi("1") + scsi("2") +
                  scsi("3") + "\n");
}

TEST_F(ShowConfig, AParallelSCSIDriveInDetailGivesBusIDAndTransferLines) {
    expectRun("variety.json", {"ctrl", "slot=2", "pd", "1:0", "show"},
              "\nKaldren in Slot 2\n"
              "\n   array A\n\n"
              "      physicaldrive 1:0\n"
              "         SCSI Bus: 1\n"
              "         SCSI ID: 0\n"
              "         Status: OK\n"
              "         Drive Type: Data Drive\n"
              "         Interface Type: Parallel SCSI\n"
              "         Transfer Mode: Ultra 320 Wide\n"
              "         Size: 73.4 GB\n"
              "         Transfer Speed: 320 MB/Sec\n"
              "         Rotational Speed: 10000\n"
              "         Firmware Revision: KX04\n"
              "         Serial Number: KXS30001\n"
              "         Model: QV      KX0072SCSI10\n"
              "\n");
}

TEST_F(ShowConfig, TheDrivesOfAStorageSystemAreNamedByBoxAndBayWithoutAPort) {
    const auto boxDrive = [](const char* bay, const std::string& markers = "") {
        return drive({"", "1", bay, "Parallel SCSI", k73, "OK"}, markers);
    };
    expectRun("storage-system.json", {"ctrl", "all", "show", "config"},
              "\n" + pad("KDX Voskar 50 Storage in lab array", 35) + "  (" + pad("sn: KDXC00501", 18) +
                  pad(", csn: KDXS00500", 22) + ", wwn: 502AB5D200000501)\n" + "\n" +
                  array("A", "Parallel SCSI", "0 MB") + "\n" + logicalDrive("1", "136.7 GB", "RAID 5", "OK") + "\n" +
                  boxDrive("1") + boxDrive("2") + boxDrive("3") + boxDrive("4", ", spare") + "\n   unassigned\n\n" +
                  boxDrive("5") + boxDrive("6") + "\n");
}

// The paths of a drive in the dual-path enclosure: the active one first, each with its health.
TEST_F(ShowConfig, ADriveReachedByTwoPathsNamesTheActiveAndTheRedundantOne) {
    const auto pathDrive = [](const char* bay, const char* active, const char* redundant, const char* redundantHealth) {
        const std::string at = std::string(" Box: 2 Bay: ") + bay + "  - ";
        return std::string("      physicaldrive 1E:2:") + bay +
               "\n         Port: 1E\n         Box: 2\n         Bay: " + bay +
               "\n         Active Path:\n            Port: " + active + at + "OK\n" +
               "         Redundant Path(s):\n            Port: " + redundant + at + redundantHealth + "\n";
    };
    const std::string rest =
        "         Status: OK\n         Drive Type: Data Drive\n         Interface Type: SAS\n         Size: 600.1 GB\n"
        "         Rotational Speed: 10000\n         Firmware Revision: KX04\n";
    const std::string heading = "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)\n\n   array B\n\n";
    // The phy behind the failed path has negotiated no rate, so its entry of the list is empty.
    expectRun("variety.json", {"ctrl", "slot=1", "pd", "1E:2:3", "show"},
              heading + pathDrive("3", "1E", "2E", "Path Failure") + rest +
                  "         Serial Number: KXS10010\n         Model: QV      KX0600SAS10\n"
                  "         PHY Count: 2\n         PHY Transfer Rate: 3.0GBPS, \n\n");
}

TEST_F(ShowConfig, ADriveWhoseSecondPathIsActiveListsThatOneFirst) {
    const std::string rest =
        "         Status: OK\n         Drive Type: Data Drive\n         Interface Type: SAS\n         Size: 600.1 GB\n"
        "         Rotational Speed: 10000\n         Firmware Revision: KX04\n";
    expectRun("variety.json", {"ctrl", "slot=1", "pd", "1E:2:2", "show"},
              "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)\n\n   array B\n\n"
              "      physicaldrive 1E:2:2\n         Port: 1E\n         Box: 2\n         Bay: 2\n"
              "         Active Path:\n            Port: 2E Box: 2 Bay: 2  - OK\n"
              "         Redundant Path(s):\n            Port: 1E Box: 2 Bay: 2  - OK\n" +
                  rest +
                  "         Serial Number: KXS10009\n         Model: QV      KX0600SAS10\n"
                  "         PHY Count: 2\n         PHY Transfer Rate: 3.0GBPS, 3.0GBPS\n\n");
}

// variety.json's logical drive 12 in detail, with the mount-point line given.
std::string hostPartitionsDrive(const std::string& mountPoints) {
    return "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)\n\n   array D\n\n" +
           logicalDriveDetail("12", "95.4 GB", "RAID 1", "128 KB",
                              "         Status: OK\n         MultiDomain Status: OK\n"
                              "         Array Accelerator: Disabled\n",
                              volumeId("KDXC10001", 11),
                              "         Mount Points: " + mountPoints + "\n         Logical Drive Label: hostfs\n") +
           "\n";
}

TEST_F(ShowConfig, ALogicalDriveInDetailListsTheMountPointsOfItsHostPartitions) {
    // The host has two partitions on it: 100,000,000 and 50,000,000 blocks.
    expectRun("variety.json", {"ctrl", "slot=1", "ld", "12", "show"},
              hostPartitionsDrive("/srv 47.7 GB, /var/log 23.8 GB"));
}

// The host's listing of the drive's partitions failing at an index, or a partition's record
// failing or coming short, on every walk of the run: which mount points the drive has is not
// known, so the line gives the mark of a value not known, never "None" or the ones that came.
TEST_F(ShowConfig, ALogicalDriveWhosePartitionsWereNotAllReadShowsItsMountPointsNotKnown) {
    for (const char* fault : {"enum 0x8008 200 index=1 status=0x80000001", "info 9 200 status=0x80000001",
                              "info 9 200 reply=short length=30"}) {
        SCOPED_TRACE(fault);
        loadWithFault("variety.json", fault);
        expectRun("variety.json", {"ctrl", "slot=1", "ld", "12", "show"}, hostPartitionsDrive("???"));
    }
}

TEST_F(ShowConfig, AMirroredLogicalDriveListsTheDrivesOfEachMirrorGroup) {
    // 4,194,304 blocks of RAID 1+0 over four drives: two mirror groups of two.
    expectRun(
        "discovery.json", {"ctrl", "slot=3", "ld", "1", "show"},
        "\nKDX Weskil 60 in Slot 3\n\n   array A\n\n" +
            logicalDriveDetail("1", "2.0 GB", "RAID 1+0", "128 KB",
                               "         Status: OK\n         Array Accelerator: Enabled\n", volumeId("KDXC40001", 0),
                               "         Mount Points: None\n         Logical Drive Label: mirrored\n"
                               "         Mirror Group 0:\n      " +
                                   sas("1I", "1", "1", k300) + "      " + sas("1I", "1", "2", k300) +
                                   "         Mirror Group 1:\n      " + sas("1I", "1", "3", k300) + "      " +
                                   sas("1I", "1", "4", k300)) +
            "\n");
}

// The drive-pair read (0x5D) of the logical drives failing, cut or ending with an outcome that has
// a name: which drives mirror which is not known, so the mirror groups are left out and nothing
// else; the listing ends with exit 0, every drive under its array.
TEST_F(ShowConfig, AFailedDrivePairReadLeavesOnlyTheMirrorGroupsOut) {
    for (const char* failure : {"status=0x80000001", "reply=short length=4", "status=0x8000000C"}) {
        SCOPED_TRACE(failure);
        loadWithFault("discovery.json", std::string("bmic 0x5D 200 ") + failure);
        expectRun("discovery.json", {"ctrl", "slot=3", "ld", "1", "show"},
                  "\nKDX Weskil 60 in Slot 3\n\n   array A\n\n" +
                      logicalDriveDetail("1", "2.0 GB", "RAID 1+0", "128 KB",
                                         "         Status: OK\n         Array Accelerator: Enabled\n",
                                         volumeId("KDXC40001", 0),
                                         "         Mount Points: None\n         Logical Drive Label: mirrored\n") +
                      "\n");
        expectRun("discovery.json", {"ctrl", "slot=3", "show", "config"}, kdxtest::discoverySlot3Config());
    }
}

TEST_F(ShowConfig, ALogicalDriveOfAStorageSystemNamesItsPreferredSlotAndTheHostsThatSeeIt) {
    expectRun("discovery.json", {"ctrl", "csn=KDXS40500", "ld", "1", "show"},
              "\nKDX Voskar 50 Storage in fixture box\n\n   array A\n\n" +
                  logicalDriveDetail("1", "136.7 GB", "RAID 5", "16 KB",
                                     "         Status: OK\n         Array Accelerator: Enabled\n"
                                     "         Parity Initialization Status: Initialization Completed\n",
                                     volumeId("KDXC40501", 0),
                                     "         Preferred Controller Chassis Slot: 1\n"
                                     "         Mount Points: None\n"
                                     "         Unmasked AdapterId's\n"
                                     "            502AB5D5000004EF\n"
                                     "         Logical Drive Label: shared\n") +
                  "\n");
}

TEST_F(ShowConfig, ArraysAreOneLineEachInTheSummary) {
    expectRun("default.json", {"ctrl", "slot=3", "array", "all", "show"},
              "\nKDX Weskil 60 in Slot 3\n\n" + array("A", "SAS", "0 MB") + array("B", "SAS", "0 MB") + "\n");
}

TEST_F(ShowConfig, ANamedArrayIsShownInDetail) {
    expectRun("variety.json", {"ctrl", "slot=1", "array", "A", "show"},
              "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)\n\n"
              "   Array: A\n"
              "      Interface Type: SAS\n"
              "      Unused Space: 0 MB\n"
              "      Status: Failed\n"
              "      MultiDomain Status: OK\n"
              "\n");
}

// The detail forms of the variety controller's drives in their states: a failed data drive and
// the active spare rebuilding in its place, and a logical drive being erased.
TEST_F(ShowConfig, EachStateShowsInTheDetailFormsToo) {
    const std::string heading = "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)\n\n   array A (Failed)\n\n";
    const auto cageDrive = [](const char* bay, const char* status, const char* type, const char* serial) {
        return std::string("      physicaldrive 1I:1:") + bay +
               "\n         Port: 1I\n         Box: 1\n         Bay: " + bay + "\n         Status: " + status +
               "\n         Drive Type: " + type +
               " Drive\n         Interface Type: SAS\n         Size: 299.9 GB\n         Rotational Speed: 15000\n"
               "         Firmware Revision: KX04\n         Serial Number: " +
               serial +
               "\n         Model: QV      KX0300SAS15\n         PHY Count: 1\n         PHY Transfer Rate: 3.0GBPS\n";
    };
    expectRun("variety.json", {"ctrl", "slot=1", "pd", "1I:1:2", "show"},
              heading + cageDrive("2", "Failed", "Data", "KXS10002") + "\n");
    expectRun("variety.json", {"ctrl", "slot=1", "pd", "1I:1:5", "show"},
              heading + cageDrive("5", "Rebuilding", "Spare", "KXS10005") + "\n");
    expectRun("variety.json", {"ctrl", "slot=1", "ld", "13", "show"},
              "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)\n\n   array E\n\n" +
                  logicalDriveDetail("13", "47.7 GB", "RAID 1", "128 KB",
                                     "         Status: Erase In Progress\n         MultiDomain Status: OK\n"
                                     "         Array Accelerator: Enabled\n",
                                     volumeId("KDXC10001", 12),
                                     "         Erase Status: Erasing\n         Mount Points: None\n"
                                     "         Logical Drive Label: scratch\n") +
                  "\n");
}

}  // namespace
