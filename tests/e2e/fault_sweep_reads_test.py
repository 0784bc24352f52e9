#!/usr/bin/env python3
"""The read sweep's judge (scripts/fault_sweep/reads.py and listing.py) on small listings in the
printers' forms: a faulted listing that hides a device, shows a false value, refuses no more what
the clean run refused, or stops with an error where it may not, breaks the rules; one that leaves a
value out or shows the printers' mark for it does not. No program runs."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from fault_sweep import listing, read_sweep, reads, runs  # noqa: E402

CONFIG = """
KDX Weskil 60 in Slot 3              (sn: KDXC00001     )

   array A (SAS, Unused Space: 0 MB)

      logicaldrive 1 (279.4 GB, RAID 1, OK)

      physicaldrive 1I:1:1 (port 1I:box 1:bay 1, SAS, 299.9 GB, OK)
      physicaldrive 1I:1:2 (port 1I:box 1:bay 2, SAS, 299.9 GB, OK)
      physicaldrive 1I:1:3 (port 1I:box 1:bay 3, SAS, 299.9 GB, OK, spare)

   unassigned

      physicaldrive 1I:1:4 (port 1I:box 1:bay 4, SAS, 299.9 GB, OK)

"""
DRIVE_2 = "      physicaldrive 1I:1:2 (port 1I:box 1:bay 2, SAS, 299.9 GB, OK)\n"
SPARE_3 = "      physicaldrive 1I:1:3 (port 1I:box 1:bay 3, SAS, 299.9 GB, OK, spare)\n"
# A storage system's config form with its one unassigned drive, as the twin-boxes fixture lists it.
TWIN_DRIVE = "      physicaldrive 1:1 (box 1:bay 1, Parallel SCSI, 73.4 GB, OK)\n"
TWIN = """
KDX Voskar 50 Storage in twin        (sn: KDXC00611     , csn: KDXS00610      , wwn: 502AB5D200000611)



   unassigned

""" + TWIN_DRIVE + "\n"
DETAIL = """
KDX Weskil 60 in Slot 3
   Bus Interface: PCI
   Controller Status: OK
   Firmware Version: 2.50

   Array: A
      Interface Type: SAS
      Unused Space: 0 MB
      Status: OK

      Logical Drive: 1
         Size: 279.4 GB
         Status: OK
         Mirror Group 0:
            physicaldrive 1I:1:1 (port 1I:box 1:bay 1, SAS, 299.9 GB, OK)
         Mirror Group 1:
            physicaldrive 1I:1:2 (port 1I:box 1:bay 2, SAS, 299.9 GB, OK)

      physicaldrive 1I:1:1
         Port: 1I
         Status: OK
         Active Path:
            Port: 1I Box: 1 Bay: 1  - OK

"""
STATUS = """
   logicaldrive 1 (190.7 GB, RAID 6): Recovering, 50.0% complete
   physicaldrive 1I:1:1 (port 1I:box 1:bay 1, 299.9 GB): OK

"""
SSP = """
KDX Voskar 50 Storage in fixture box

   Adapter ID:        502AB5D400000401
      connectionname: this host
      Location:       Local
      Status:         Online
      Host Mode:      Server
      logicaldrive 1 is unmasked

   Adapter ID:        502AB5D5000004EF
      connectionname: other host
      Location:       Remote
      Status:         Offline
      Host Mode:      Windows
      logicaldrive 1 is masked

"""
DEVICES = """
KDX Weskil 60 in Slot 3
   tapedrive 1I:1:15 (port 1I:box 1:bay 15, OK)
   sep 128 (WWID: 502AB5D008BA5893, Port: 1I, Box: 1)

"""
REFUSED = """
KDX Holvane SAS LFF Enclosure in odd shelf  (sn: KDXC40101     )

There are one or more unsupported drives that must be removed before you can
use this controller.


Unsupported drives:
   Box 1   Bay 3


"""
BANNER = ('QV Kadex CLI 8.25-5.0\nDetecting Controllers...Done.\nType "help" for a list of supported commands.\n'
          'Type "exit" to close the console.\n\n')
# A console that read the same config line twice.
CONSOLE = BANNER + "=> " + CONFIG + "=> " + CONFIG + "=> "
COMMUNICATION = """
Error: An error occurred when communicating to the controller specified by
       "all". Check hardware and connections.

"""
NOT_DETECTED = '\nError: The controller identified by "slot=3" was not detected.\n\n'
NO_SSP = "\nError: There is no ssp information available for this device.\n\n"
NEEDED = "a read the listing cannot go on without"


def outcome(clean, faulted, status=0, clean_status=0, needed=None, label="refusal", left=0, state="loaded", read=None):
    """The judge's outcome of a faulted run that printed a text and ended with a status."""
    run = runs.Run(status, faulted.encode(), b"", False)
    inspection = runs.Inspection(left, state, [], [])
    old = runs.Inspection(0, "loaded", [], []).signature()
    return reads.outcome(run, listing.read(clean), clean, clean_status, inspection, old, [], needed, label, read)[:3]


class ListingJudge(unittest.TestCase):
    def check(self, cases):
        for name, clean, faulted, expected in cases:
            with self.subTest(name):
                self.assertEqual(outcome(clean, faulted)[0], expected)

    def test_a_device_left_out_hides_it(self):
        self.check([
            ("a data drive left out", CONFIG, CONFIG.replace(DRIVE_2, ""), "HIDES A DEVICE"),
            ("a data drive shown as unassigned", CONFIG,
             CONFIG.replace(DRIVE_2, "").replace("   unassigned\n\n", "   unassigned\n\n" + DRIVE_2), "HIDES A DEVICE"),
            ("a spare shown without its mark", CONFIG, CONFIG.replace("OK, spare)", "OK)"), "HIDES A DEVICE"),
            ("a logical drive left out", CONFIG, CONFIG.replace("      logicaldrive 1 (279.4 GB, RAID 1, OK)\n", ""),
             "HIDES A DEVICE"),
            ("an unassigned drive left out with its heading", CONFIG, CONFIG.split("   unassigned")[0],
             "HIDES A DEVICE"),
            ("the controller left out", CONFIG, "\n", "HIDES A DEVICE"),
            ("a tape drive left out", DEVICES, DEVICES.replace("   tapedrive 1I:1:15 (port 1I:box 1:bay 15, OK)\n", ""),
             "HIDES A DEVICE"),
            ("an enclosure processor left out", DEVICES,
             DEVICES.replace("   sep 128 (WWID: 502AB5D008BA5893, Port: 1I, Box: 1)\n", ""), "HIDES A DEVICE"),
            ("a host left out", SSP, SSP.split("   Adapter ID:        502AB5D5000004EF")[0], "HIDES A DEVICE"),
            ("a drive that blocks the controller left out", REFUSED, REFUSED.replace("   Box 1   Bay 3\n", ""),
             "HIDES A DEVICE"),
        ])

    def test_a_value_shown_otherwise_is_false(self):
        self.check([
            ("a drive's status", CONFIG, CONFIG.replace("bay 1, SAS, 299.9 GB, OK)", "bay 1, SAS, 299.9 GB, Failed)"),
             "FALSE VALUE"),
            ("an array's unused space", CONFIG, CONFIG.replace("Unused Space: 0 MB", "Unused Space: 1024 MB"),
             "FALSE VALUE"),
            ("a spare's mark on an unassigned drive", CONFIG,
             CONFIG.replace("bay 4, SAS, 299.9 GB, OK)", "bay 4, SAS, 299.9 GB, OK, spare)"), "FALSE VALUE"),
            ("a labelled value of a detail form", DETAIL, DETAIL.replace("   Controller Status: OK", "   Controller Status: Failed"),
             "FALSE VALUE"),
            ("a mirror group's drive shown failed", DETAIL, DETAIL.replace(
                "physicaldrive 1I:1:2 (port 1I:box 1:bay 2, SAS, 299.9 GB, OK)",
                "physicaldrive 1I:1:??? (port 1I:box 1:bay ???, ???, ??? GB, Failed)"), "FALSE VALUE"),
            ("a drive path's state", DETAIL, DETAIL.replace("Bay: 1  - OK", "Bay: 1  - Path Failure"), "FALSE VALUE"),
            ("a logical drive's status in the status form", STATUS, STATUS.replace("Recovering", "Failed"),
             "FALSE VALUE"),
            ("a mask", SSP, SSP.replace("is unmasked", "is masked"), "FALSE VALUE"),
            ("a host mode that is another mode", SSP, SSP.replace("Host Mode:      Server", "Host Mode:      Windows"),
             "FALSE VALUE"),
        ])

    def test_a_value_left_out_or_marked_is_no_false_value(self):
        self.check([
            ("the same listing", CONFIG, CONFIG, "as clean"),
            ("a size not read", CONFIG, CONFIG.replace("bay 1, SAS, 299.9 GB", "bay 1, SAS, ??? GB"),
             "complete, marked"),
            ("a line of a detail form left out", DETAIL, DETAIL.replace("   Firmware Version: 2.50\n", ""),
             "complete, marked"),
            ("the mirror groups left out", DETAIL, DETAIL.split("         Mirror Group 0:")[0]
             + DETAIL.split("bay 2, SAS, 299.9 GB, OK)\n")[-1], "complete, marked"),
            ("a mirror group's drive not read", DETAIL, DETAIL.replace(
                "physicaldrive 1I:1:2 (port 1I:box 1:bay 2, SAS, 299.9 GB, OK)",
                "physicaldrive 1I:1:??? (port 1I:box 1:bay ???, ???, ??? GB, OK)"), "complete, marked"),
            ("a progress that moved", STATUS, STATUS.replace("50.0%", "62.5%"), "complete, marked"),
            ("the masks left out", SSP, SSP.replace("      logicaldrive 1 is unmasked\n", "")
             .replace("      logicaldrive 1 is masked\n", ""), "complete, marked"),
            ("a host mode not read", SSP, SSP.replace("Host Mode:      Server", "Host Mode:      Default"),
             "complete, marked"),
            ("a connection name not known", SSP, SSP.replace("connectionname: this host", "connectionname: Unknown"),
             "complete, marked"),
        ])

    def test_a_consoles_lines_are_judged_each_on_its_own(self):
        self.check([
            ("the same console", CONSOLE, CONSOLE, "as clean"),
            ("a drive left out of the first line's listing", CONSOLE, CONSOLE.replace(DRIVE_2, "", 1), "HIDES A DEVICE"),
            ("a drive left out of the second line's listing", CONSOLE, "=> ".join(
                part.replace(DRIVE_2, "") if number == 2 else part for number, part in enumerate(CONSOLE.split("=> "))),
             "HIDES A DEVICE"),
            ("a value false in the second line's listing only", CONSOLE, "=> ".join(
                part.replace("Unused Space: 0", "Unused Space: 9") if number == 2 else part
                for number, part in enumerate(CONSOLE.split("=> "))), "FALSE VALUE"),
        ])

    def test_a_controller_the_clean_run_refused_is_refused_again(self):
        passed = REFUSED.split("There are")[0] + "   Box 1   Bay 3\n"
        self.assertEqual(outcome(REFUSED, REFUSED)[0], "as clean")
        self.assertEqual(outcome(REFUSED, passed.replace("   Box 1", "Unsupported drives:\n   Box 1"))[0],
                         "REFUSAL LEFT OUT")

    def test_a_device_named_more_often_than_the_clean_listing_names_it_is_repeated(self):
        unassigned = "      physicaldrive 1I:1:4 (port 1I:box 1:bay 4, SAS, 299.9 GB, OK)\n"
        boxes = TWIN + TWIN.replace("KDXC00611", "KDXC00621")
        shared = CONFIG.replace("   unassigned\n", "   array B (SAS, Unused Space: 0 MB)\n\n" + SPARE_3 + "\n   unassigned\n")
        self.check([
            ("an unassigned drive listed twice", CONFIG, CONFIG.replace(unassigned, unassigned * 2),
             "REPEATS A DEVICE"),
            ("a storage system's only drive listed twice beside another box's", boxes,
             boxes.replace(TWIN_DRIVE, TWIN_DRIVE * 2, 1), "REPEATS A DEVICE"),
            ("a spare under each array it serves", shared, shared, "as clean"),
            ("the same drive on each console line", CONSOLE, CONSOLE, "as clean"),
        ])
        self.assertEqual(outcome(CONFIG, CONFIG.replace(unassigned, unassigned * 2) + COMMUNICATION, 1,
                                 needed=NEEDED)[:2],
                         ("REPEATS A DEVICE", ["sn: KDXC00001 / unassigned / physicaldrive 1I:1:4 (2 times, clean: 1)"]))

    def test_the_hidden_devices_and_false_values_are_named(self):
        judged, hidden, false = outcome(CONFIG, CONFIG.replace(DRIVE_2, "").replace("Unused Space: 0", "Unused Space: 9"))
        self.assertEqual(judged, "HIDES A DEVICE")
        # The controller is named by its identifiers where its line prints them.
        self.assertEqual(hidden, ["sn: KDXC00001 / array A / physicaldrive 1I:1:2 (clean: physicaldrive "
                                  "1I:1:2 (port 1I:box 1:bay 2, SAS, 299.9 GB, OK))"])
        self.assertEqual(false, ["sn: KDXC00001 / array A: Unused Space: 9 MB (clean: Unused Space: 0 MB)"])


# Two storage systems of one name in the detail form, each with its one drive.
TWIN_DETAIL = "".join("""
KDX Voskar 50 Storage in twin
   Serial Number: KDXC006%s1
   Chassis Serial Number: KDXS006%s0
   Controller Status: OK

   unassigned

      physicaldrive 1:1
         Box: 1
         Bay: 1
         Status: OK
         Serial Number: KXS006%s1
""" % (n, n, n) for n in "12") + "\n"
# The first box's drive when its identify failed.
TWIN_UNREAD = TWIN_DETAIL.replace("""      physicaldrive 1:1
         Box: 1
         Bay: 1
         Status: OK
         Serial Number: KXS00611
""", """      physicaldrive ???:???
         Box: ???
         Bay: ???
         Status: Failed
""")
# wide-pair-box.json's box as its first controller lists it, and as its second would.
PAIR = "\nKDX Holvane SAS LFF Enclosure in wide pair  (sn: KDXC00702     , csn: KDXS00700      )\n\n"
PAIR_SECOND = PAIR.replace("KDXC00702", "KDXC00703")
DRIVE_IDENTIFY = reads.FaultedRead("bmic", 0x15)
PROCESSOR_IDENTIFY = reads.FaultedRead("bmic", 0x15, processor=True)
CONTROLLER_IDENTIFY = reads.FaultedRead("bmic", 0x11)
PARAMETERS = reads.FaultedRead("bmic", 0x64)
FAILED_2 = "      physicaldrive 1I:1:??? (port 1I:box 1:bay ???, ???, ??? GB, Failed)\n"
# The drive when no other reading gives any piece of its place, in its controller's form.
UNPLACED_2 = "      physicaldrive ???:???:??? (port ???:box ???:bay ???, ???, ??? GB, Failed)\n"
SETTINGS = """
KDX Weskil 60 in Slot 3
   Controller Status: OK
   Rebuild Priority: Medium
   Post Prompt Timeout: 15 secs
   tapedrive 1I:1:15 (port 1I:box 1:bay 15, OK)

"""


TWO = """
KDX Weskil 60 in Slot 3
   Serial Number: KDXC00001
   Controller Status: OK

KDX Voskar 50 Storage in fixture box
   Serial Number: KDXC00002
   Controller Status: OK

"""
TWO_BARE = TWO.replace("   Serial Number: KDXC00001\n", "").replace("   Serial Number: KDXC00002\n", "")


class FaultedReadJudge(unittest.TestCase):
    def check(self, cases):
        for name, clean, faulted, read, label, expected in cases:
            with self.subTest(name):
                self.assertEqual(outcome(clean, faulted, read=read, label=label)[0], expected)

    def test_a_drive_whose_identify_failed_stands_where_the_clean_listing_names_it(self):
        last_of_a = "      physicaldrive 1I:1:3 (port 1I:box 1:bay 3, SAS, 299.9 GB, OK, spare)\n"
        moved = CONFIG.replace(DRIVE_2, "").replace(last_of_a, last_of_a + FAILED_2)
        self.check([
            ("in its place, failed, its unread pieces marked", CONFIG, moved, DRIVE_IDENTIFY, "refusal",
             "complete, marked"),
            ("under a read status", CONFIG, moved, DRIVE_IDENTIFY, "buffer underrun", "complete, marked"),
            ("after another read failed", CONFIG, moved, CONTROLLER_IDENTIFY, "refusal", "HIDES A DEVICE"),
            ("after a processor's identify failed", CONFIG, moved, PROCESSOR_IDENTIFY, "refusal", "HIDES A DEVICE"),
            ("in another place", CONFIG, CONFIG.replace(DRIVE_2, "").replace("   unassigned\n\n", "   unassigned\n\n"
                                                                               + FAILED_2), DRIVE_IDENTIFY, "refusal",
             "HIDES A DEVICE"),
            ("on another port", CONFIG, CONFIG.replace(DRIVE_2, FAILED_2.replace("1I:1:???", "2I:1:???")),
             DRIVE_IDENTIFY, "refusal", "HIDES A DEVICE"),
            ("one line for two drives", CONFIG,
             CONFIG.replace(DRIVE_2, FAILED_2).replace("      physicaldrive 1I:1:1 (port 1I:box 1:bay 1, SAS, 299.9 GB, "
                                                       "OK)\n", ""), DRIVE_IDENTIFY, "refusal", "HIDES A DEVICE"),
            ("every piece of its place unknown", CONFIG, CONFIG.replace(DRIVE_2, UNPLACED_2), DRIVE_IDENTIFY,
             "refusal", "complete, marked"),
            ("every piece unknown, in the parallel form", CONFIG,
             CONFIG.replace(DRIVE_2, "      physicaldrive ???:??? (port ???:id ???, ???, ??? GB, Failed)\n"),
             DRIVE_IDENTIFY, "refusal", "HIDES A DEVICE"),
            ("every piece unknown, one line for two drives", CONFIG,
             CONFIG.replace(DRIVE_2, UNPLACED_2).replace("      physicaldrive 1I:1:1 (port 1I:box 1:bay 1, SAS, 299.9 GB, "
                                                         "OK)\n", ""), DRIVE_IDENTIFY, "refusal", "HIDES A DEVICE"),
            ("every piece unknown, in another group", CONFIG,
             CONFIG.replace(DRIVE_2, "").replace("   unassigned\n\n", "   unassigned\n\n" + UNPLACED_2),
             DRIVE_IDENTIFY, "refusal", "HIDES A DEVICE"),
            ("with a value it does not have", CONFIG, CONFIG.replace(DRIVE_2, FAILED_2.replace("??? GB", "146.8 GB")),
             DRIVE_IDENTIFY, "refusal", "FALSE VALUE"),
            ("in a mirror group", DETAIL, DETAIL.replace(
                "physicaldrive 1I:1:2 (port 1I:box 1:bay 2, SAS, 299.9 GB, OK)",
                "physicaldrive 1I:1:??? (port 1I:box 1:bay ???, ???, ??? GB, Failed)"), DRIVE_IDENTIFY, "refusal",
             "complete, marked"),
            ("its detail", DETAIL, DETAIL.replace("      physicaldrive 1I:1:1\n         Port: 1I\n         Status: OK",
                                                  "      physicaldrive 1I:1:???\n         Port: 1I\n         Status: "
                                                  "Failed"), DRIVE_IDENTIFY, "refusal", "complete, marked"),
            ("its array failed", DETAIL, DETAIL.replace("      Status: OK\n\n      Logical Drive",
                                                        "      Status: Failed\n\n      Logical Drive"), DRIVE_IDENTIFY,
             "refusal", "complete, marked"),
            ("its array failed after another read failed", DETAIL,
             DETAIL.replace("      Status: OK\n\n      Logical Drive", "      Status: Failed\n\n      Logical Drive"),
             CONTROLLER_IDENTIFY, "refusal", "FALSE VALUE"),
            ("its logical drive failed", DETAIL, DETAIL.replace("         Status: OK\n         Mirror",
                                                                "         Status: Failed\n         Mirror"),
             DRIVE_IDENTIFY, "refusal", "FALSE VALUE"),
            ("its detail after another read failed", DETAIL, DETAIL.replace(
                "      physicaldrive 1I:1:1\n         Port: 1I\n         Status: OK",
                "      physicaldrive 1I:1:???\n         Port: 1I\n         Status: Failed"), CONTROLLER_IDENTIFY,
             "refusal", "HIDES A DEVICE"),
        ])

    def test_boxes_of_one_name_are_told_apart_by_their_serial_numbers(self):
        self.check([
            ("the first box's drive not read", TWIN_DETAIL, TWIN_UNREAD, DRIVE_IDENTIFY, "refusal", "complete, marked"),
            ("the second box's drive shown in the first", TWIN_DETAIL,
             TWIN_DETAIL.replace("KXS00611", "KXS00621", 1), None, "refusal", "FALSE VALUE"),
            ("a box listed by both its controllers", PAIR, PAIR + PAIR_SECOND, None, "refusal", "REPEATS A DEVICE"),
            ("a box listed by both its controllers in the detail form", TWIN_DETAIL.split("\n   unassigned")[0] + "\n",
             TWIN_DETAIL.split("\n   unassigned")[0] + "\n" + TWIN_DETAIL.split("\n   unassigned")[0].replace(
                 "KDXC00611", "KDXC00612") + "\n", None, "refusal", "REPEATS A DEVICE"),
        ])

    def test_a_garbled_record_without_checks_of_its_own_passes_for_a_reply(self):
        false = SETTINGS.replace("Rebuild Priority: Medium", "Rebuild Priority: High")
        self.check([
            ("a value of a garbled record", SETTINGS, false, PARAMETERS, "garbage reply",
             "complete, values from a garbled record"),
            ("the same value when the record was cut short", SETTINGS, false, PARAMETERS, "4-byte reply",
             "FALSE VALUE"),
            ("a value of a garbled record that has checks", SETTINGS, false, CONTROLLER_IDENTIFY, "garbage reply",
             "FALSE VALUE"),
            ("a device hidden after a garbled record", SETTINGS,
             false.replace("   tapedrive 1I:1:15 (port 1I:box 1:bay 15, OK)\n", ""), PARAMETERS, "garbage reply",
             "HIDES A DEVICE"),
            ("a controller said not to be there after a garbled record", SETTINGS, NOT_DETECTED, PARAMETERS,
             "garbage reply", "ANOTHER ERROR"),
        ])

    def test_a_controller_is_named_by_its_identifiers_where_they_are_printed(self):
        unknown = "Unknown Controller                   (sn: KDXC00001     )"
        self.check([
            ("its name not read", CONFIG, CONFIG.replace("KDX Weskil 60 in Slot 3              (sn: KDXC00001     )",
                                                         unknown), None, "refusal", "complete, marked"),
            ("another controller's name", CONFIG, CONFIG.replace("Weskil 60 in Slot 3 ", "Weskil 60 in Slot 4 "), None,
             "refusal", "FALSE VALUE"),
            ("another serial number", CONFIG, CONFIG.replace("KDXC00001", "KDXC00002"), None, "refusal",
             "HIDES A DEVICE"),
            ("refused under the name not read", REFUSED, REFUSED.replace("KDX Holvane SAS LFF Enclosure in odd shelf",
                                                                         "Unknown Controller               "), None,
             "refusal", "complete, marked"),
            ("its detail, the only controller", DETAIL, DETAIL.replace("KDX Weskil 60 in Slot 3", "Unknown Controller"),
             None, "refusal", "complete, marked"),
            ("its detail, by the serial number it prints", TWO, TWO.replace("KDX Voskar 50 Storage in fixture box",
                                                                            "Unknown Controller"), None, "refusal",
             "complete, marked"),
            ("its detail, with another serial number", TWO,
             TWO.replace("KDX Voskar 50 Storage in fixture box", "Unknown Controller").replace("KDXC00002", "KDXC00009"),
             None, "refusal", "HIDES A DEVICE"),
            ("two controllers not named, no serial number", TWO_BARE,
             TWO_BARE.replace("KDX Weskil 60 in Slot 3", "Unknown Controller")
             .replace("KDX Voskar 50 Storage in fixture box", "Unknown Controller"), None, "refusal",
             "HIDES A DEVICE"),
        ])


class UnreadAdapterJudge(unittest.TestCase):
    """After a read that gives a host adapter its own identifiers failed, the ports of that adapter
    that the clean listing shows as this host's may be left out; no other host may."""
    ADAPTER = "\n   Adapter ID:"

    def without(self, adapter_id):
        """The SSP listing with that host's block left out."""
        blocks = SSP.split(self.ADAPTER)
        return self.ADAPTER.join(block for block in blocks if not block.lstrip().startswith(adapter_id))

    def test_only_the_unread_adapters_own_ports_may_be_left_out(self):
        own = reads.FaultedRead("bmic", 0x66, adapter_ports=frozenset({"502AB5D400000401"}))
        remote = reads.FaultedRead("bmic", 0x66, adapter_ports=frozenset({"502AB5D5000004EF"}))
        another = reads.FaultedRead("bmic", 0x66, adapter_ports=frozenset({"502AB5D400000402"}))
        cases = [
            ("its own port", self.without("502AB5D400000401"), own, "complete, marked"),
            ("a port of another adapter", self.without("502AB5D400000401"), another, "HIDES A DEVICE"),
            ("after a read of no adapter", self.without("502AB5D400000401"), CONTROLLER_IDENTIFY, "HIDES A DEVICE"),
            ("a host the clean listing shows as another host's", self.without("502AB5D5000004EF"), remote,
             "HIDES A DEVICE"),
        ]
        for name, faulted, read, expected in cases:
            with self.subTest(name):
                self.assertEqual(outcome(SSP, faulted, read=read)[0], expected)


class UnreadConnectionNamesJudge(unittest.TestCase):
    """After a box's connection-name table was not read, a host of it that nothing else names (shown
    offline, with no host mode and no access line) may be left out; no other host may."""
    LISTING = """
KDX Parvish CL Storage in scsi shelf

   Adapter ID:        502AB5D500000201
      connectionname: scsi host
      Location:       Remote
      Status:         Online

   Adapter ID:        502AB5D500000202
      connectionname: old scsi host
      Location:       Remote
      Status:         Offline

   Adapter ID:        502AB5D500000203
      connectionname: masked host
      Location:       Remote
      Status:         Offline
      logicaldrive 1 is masked

   Adapter ID:        502AB5D500000204
      connectionname: moded host
      Location:       Remote
      Status:         Offline
      Host Mode:      Windows

"""

    def without(self, adapter_id):
        """The listing with that host's block left out."""
        blocks = self.LISTING.split(UnreadAdapterJudge.ADAPTER)
        return UnreadAdapterJudge.ADAPTER.join(block for block in blocks if not block.lstrip().startswith(adapter_id))

    def test_only_a_host_the_table_alone_names_may_be_left_out(self):
        box = frozenset({"502AB5D500000201", "502AB5D500000202", "502AB5D500000203", "502AB5D500000204"})
        table = reads.FaultedRead("bmic", 0xD7, table_hosts=box)
        other_box = reads.FaultedRead("bmic", 0xD7, table_hosts=frozenset({"502AB5D500000101"}))
        cases = [
            ("an offline host without mode or access", self.without("502AB5D500000202"), table, "complete, marked"),
            ("a logged-in host", self.without("502AB5D500000201"), table, "HIDES A DEVICE"),
            ("a host with an access line", self.without("502AB5D500000203"), table, "HIDES A DEVICE"),
            ("an offline host with a host mode", self.without("502AB5D500000204"), table, "HIDES A DEVICE"),
            ("after another box's table", self.without("502AB5D500000202"), other_box, "HIDES A DEVICE"),
            ("after a read of no table", self.without("502AB5D500000202"), CONTROLLER_IDENTIFY, "HIDES A DEVICE"),
        ]
        for name, faulted, read, expected in cases:
            with self.subTest(name):
                self.assertEqual(outcome(self.LISTING, faulted, read=read)[0], expected)


class ErrorJudge(unittest.TestCase):
    def test_an_error_is_the_selections_and_only_after_a_necessary_read(self):
        cases = [
            ("a necessary read refused", COMMUNICATION, 1, NEEDED, "refusal", "stopped on a necessary read"),
            ("a necessary read cut short", COMMUNICATION, 1, NEEDED, "4-byte reply", "stopped on a necessary read"),
            ("an optional read refused", COMMUNICATION, 1, None, "refusal", "FAILED ON AN OPTIONAL READ"),
            # A read the listing cannot go on without keeps its error whatever it ended with.
            ("a necessary read ended with underrun", COMMUNICATION, 1, NEEDED, "buffer underrun",
             "stopped on a necessary read"),
            ("a necessary read ended with invalid field in CDB", COMMUNICATION, 1, NEEDED, "invalid field in CDB",
             "stopped on a necessary read"),
            ("an optional read ended with underrun", COMMUNICATION, 1, None, "buffer underrun",
             "READ STATUS TAKEN AS COMMUNICATION ERROR"),
            ("an optional read ended with invalid field in parameter list", COMMUNICATION, 1, None,
             "invalid field in parameter list", "READ STATUS TAKEN AS COMMUNICATION ERROR"),
            ("a controller said not to be there", NOT_DETECTED, 1, NEEDED, "refusal", "ANOTHER ERROR"),
            ("no error at all", "\n", 1, NEEDED, "refusal", "EXIT 1 WITHOUT ERROR"),
            ("a false value before the error", CONFIG.replace("OK, spare)", "Failed, spare)") + COMMUNICATION, 1,
             NEEDED, "refusal", "FALSE VALUE"),
        ]
        for name, faulted, status, needed, label, expected in cases:
            with self.subTest(name):
                self.assertEqual(outcome(CONFIG, faulted, status, needed=needed, label=label)[0], expected)

    def test_the_clean_runs_own_errors_stand(self):
        clean = SSP + NO_SSP
        self.assertEqual(outcome(clean, clean, status=1, clean_status=1)[0], "as clean")
        self.assertEqual(outcome(clean, SSP, status=0, clean_status=1)[0], "ERROR LEFT OUT")
        # Two boxes without their hosts cleanly; under the fault one error is gone, the exit the same.
        self.assertEqual(outcome(clean + NO_SSP, clean, status=1, clean_status=1)[0], "ERROR LEFT OUT")
        self.assertEqual(outcome(clean, SSP.replace("is masked", "is unmasked") + NO_SSP, status=1, clean_status=1)[0],
                         "FALSE VALUE")
        # The storage system's hosts not read: the display's error once more than the clean run's.
        for needed, expected in ((NEEDED, "stopped on a necessary read"), (None, "FAILED ON AN OPTIONAL READ")):
            with self.subTest(needed=needed):
                self.assertEqual(outcome(clean, NO_SSP + NO_SSP, status=1, clean_status=1, needed=needed)[0],
                                 expected)

    def test_a_run_that_changed_the_state_or_missed_its_fault(self):
        self.assertEqual(outcome(CONFIG, CONFIG, state="written")[0], "STATE CHANGED")
        self.assertEqual(outcome(CONFIG, CONFIG, left=1)[0], "FAULT NOT REACHED")


class Request:
    def __init__(self, kind, opcode, cdb="", handle=0, detail=0, unit=0):
        self.kind, self.opcode, self.cdb, self.handle, self.detail, self.unit = kind, opcode, cdb, handle, detail, unit


class SweptRequests(unittest.TestCase):
    def test_the_access_list_probe_is_told_from_the_keyed_reads(self):
        key = read_sweep.probe_key().encode().hex().upper()
        self.assertTrue(read_sweep.is_probe(Request("scsi", 0x86, "8600" + key + "00080000"), read_sweep.probe_key()))
        self.assertFalse(read_sweep.is_probe(Request("scsi", 0x86, "8600" + "41" * 8 + "00080000"),
                                             read_sweep.probe_key()))
        self.assertFalse(read_sweep.is_probe(Request("scsi", 0x86, "8618" + key + "00080000"), read_sweep.probe_key()))

    def test_an_enclosure_processors_identify_is_told_from_a_drives(self):
        bits, local, remote = read_sweep.handle_layout()
        found, paths = {(1, 128), (2, 130), (1, 300)}, {7: 2}
        cases = [
            ("a processor of a controller in the host", local << bits | 1, 0x80000000, 0, True),
            ("a drive of that controller", local << bits | 1, 0x05000000, 0, False),
            ("the same number on another controller", local << bits | 2, 0x80000000, 0, False),
            ("a processor past 255", local << bits | 1, 0x2C000000, 0x0100, True),
            ("a processor of a storage system's controller", remote << bits | 7, 0x00000082, 0, True),
            ("a drive of a storage system's controller", remote << bits | 7, 0x00000081, 0, False),
        ]
        for name, handle, detail, unit, expected in cases:
            with self.subTest(name):
                self.assertEqual(read_sweep.identifies_processor(Request("bmic", 0x15, "", handle, detail, unit),
                                                                 found, paths, (bits, local, remote)), expected)
        self.assertFalse(read_sweep.identifies_processor(Request("bmic", 0x11, "", local << bits | 1, 0x80000000),
                                                         found, paths, (bits, local, remote)))

    def test_a_connection_name_read_to_a_storage_systems_controller_reads_its_boxs_hosts(self):
        bits, local, remote = read_sweep.handle_layout()
        named = {1: frozenset({"502AB5D500000202"})}
        cases = [
            ("the table of the box of path 1", "bmic", 0xD7, remote << bits | 1, named[1]),
            ("the table of a box with no host", "bmic", 0xD7, remote << bits | 2, frozenset()),
            ("another read of that box", "bmic", 0xD8, remote << bits | 1, frozenset()),
            ("a controller in the host", "bmic", 0xD7, local << bits | 1, frozenset()),
        ]
        for name, kind, opcode, handle, expected in cases:
            with self.subTest(name):
                self.assertEqual(read_sweep.table_read(Request(kind, opcode, "", handle), (bits, local, remote),
                                                       named), expected)

    def test_only_the_first_of_each_adapter_read_to_a_controller_in_the_host_reads_its_identifiers(self):
        bits, local, remote = read_sweep.handle_layout()
        asked = set()
        cases = [
            ("the first identify of controller 1", "bmic", 0x11, local << bits | 1, 1),
            ("its subsystem information", "bmic", 0x66, local << bits | 1, 1),
            ("its second identify", "bmic", 0x11, local << bits | 1, None),
            ("the first identify of controller 2", "bmic", 0x11, local << bits | 2, 2),
            ("a storage system's controller", "bmic", 0x64, remote << bits | 1, None),
            ("another read", "bmic", 0x12, local << bits | 3, None),
        ]
        for name, kind, opcode, handle, expected in cases:
            with self.subTest(name):
                self.assertEqual(read_sweep.adapter_read(Request(kind, opcode, "", handle), (bits, local, remote),
                                                         asked), expected)


if __name__ == "__main__":
    unittest.main()
