#!/usr/bin/env python3
"""The write sweep's outcome of a faulted run (scripts/fault_sweep/judge.py) whose completion line
makes a claim the state does not bear out: whatever the exit status and the state, the run is a
FALSE CLAIM. The line is read as the sweep reads it; the state's verdict on each claim is given.
And which of a run's writes are past the clean run's (scripts/fault_sweep/writes.py), and when a
state left half made and untold is of a garbled read back's making. No program runs."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from fault_sweep import base, judge, runs, state, write_sweep, writes  # noqa: E402


class Verdicts:
    """A state's verdict on each claim: the claims named false, with their reason, do not hold."""

    def __init__(self, false):
        self.false = false

    def claim(self, name, done):
        return self.false.get((name, done))


OLD, NEW, OTHER = "the state before", "the state the clean run left", "a state between"
LINE = ("\nError: This command did not complete properly.\n"
        "       Completed before the failure: logicaldrive 2 was created; array B was deleted.\n\n")


def outcome(status, reached, false):
    """The outcome of a run that printed LINE, ended with the status given and left the state named."""
    run = runs.Run(status, LINE.encode(), b"", False)
    output = judge.Output(run)
    verdicts, false_count = state.claim_verdicts(Verdicts(false), output.streams)
    inspection = runs.Inspection(0, reached, [], [])
    old, new = (runs.Inspection(0, text, [], []).signature() for text in (OLD, NEW))
    return judge.outcome(run, output, inspection, old, new, [], output.matches(judge.COMPLETED_LINE),
                         false_count == 0, verdicts)[0]


class FalseClaim(unittest.TestCase):
    def test_a_line_with_a_false_claim_is_a_false_claim(self):
        deleted = {("array B", "deleted"): "its drives still hold an array"}
        cases = [
            ("the old state", 1, OLD, "clean refusal"),
            ("the requested state", 1, NEW, "done, reported"),
            ("a state between", 1, OTHER, "half-made, reported"),
            ("the requested state with exit 0", 0, NEW, "absorbed, full state"),
        ]
        for name, status, reached, held in cases:
            with self.subTest(name):
                self.assertEqual(outcome(status, reached, deleted), "FALSE CLAIM")
                # The same run with every claim holding is judged by its state alone.
                self.assertEqual(outcome(status, reached, {}), held)


class GarbledReadBack(unittest.TestCase):
    """A second fault that garbles the answer to a record with no check of its own may leave a
    target the command changed untold: the program read it back as it was."""

    @staticmethod
    def second(kind, opcode, label):
        return base.Fault(280, kind, opcode, 9, "%s %s read 10" % (kind, opcode), label)

    def test_only_a_garbled_unchecked_record_read_back_leaves_a_change_untold(self):
        untold = "HALF-MADE, UNREPORTED"
        cases = [
            ("the controller parameters garbled", untold, self.second("bmic", "0x64", "garbage reply"),
             judge.GARBLED_READ_BACK),
            ("the monitor and performance status garbled", untold, self.second("bmic", "0x72", "garbage reply"),
             judge.GARBLED_READ_BACK),
            ("the controller parameters refused", untold, self.second("bmic", "0x64", "refusal"), untold),
            ("a checked record garbled", untold, self.second("bmic", "0x11", "garbage reply"), untold),
            ("no second fault", untold, None, untold),
            ("another outcome", "FALSE CLAIM", self.second("bmic", "0x64", "garbage reply"), "FALSE CLAIM"),
        ]
        for name, outcome, second, judged in cases:
            with self.subTest(name):
                self.assertEqual(write_sweep.read_back_garbled(outcome, second), judged)
        self.assertFalse(judge.breaks_rules(judge.GARBLED_READ_BACK, 0))


def redundant_record(slot_flags, sending, linked, preferred):
    """A write of the redundant-controller parameters as the stand-in logs it: the slot flags, the
    sending and the linked controller's identifiers, the box's, and the preferred ownership map."""
    def text(value, size):
        return value.encode().hex().upper().ljust(2 * size, "0")
    record = ("0C080400" + "00000000" + "%02X" % slot_flags + "00" * 7 + text(sending, 32) + text(linked, 32) +
              text("KDXS10100", 32) + "00" * 16 + "%08X" % preferred)
    return "bmic 2 129 0 0  " + record.ljust(1024, "0")


class OtherController(unittest.TestCase):
    CLEAN = redundant_record(0x80, "KDXC10101", "KDXC10102", 0x00020000)

    def past(self, write):
        return writes.past_prefix([write], [self.CLEAN])

    def test_the_same_record_through_the_other_controller_is_the_clean_run_s_write(self):
        self.assertEqual(self.past(redundant_record(0x81, "KDXC10102", "KDXC10101", 0x00020000)), [])

    def test_any_other_difference_is_a_write_past_the_clean_run_s(self):
        cases = [
            ("another ownership", redundant_record(0x81, "KDXC10102", "KDXC10101", 0x00030000)),
            ("the slot bit kept", redundant_record(0x80, "KDXC10102", "KDXC10101", 0x00020000)),
            ("the identifiers kept", redundant_record(0x81, "KDXC10101", "KDXC10102", 0x00020000)),
            ("another flag too", redundant_record(0x83, "KDXC10102", "KDXC10101", 0x00020000)),
            ("another opcode", redundant_record(0x81, "KDXC10102", "KDXC10101", 0x00020000).replace(
                "bmic 2 129", "bmic 2 130")),
        ]
        for name, write in cases:
            with self.subTest(name):
                self.assertEqual(self.past(write), [write])


if __name__ == "__main__":
    unittest.main()
