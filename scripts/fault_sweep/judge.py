"""How a faulted run ended, judged against the command's clean run: its outcome, by the rules the
sweep's help prints."""
import re
import sqlite3
import traceback

from fault_sweep import state as states

# What a command that stops part-way prints about what it had done (the rest of it may wrap). A
# command of several targets names the targets it did after its last error in a line of its own.
COMPLETED_LINE = re.compile(r"Completed (before|after) the failure: [^ ]")
# What the error of a failed release of a storage system's lock says after a command that had
# completed, and about the lock it may leave.
RELEASE_AFTER_COMPLETION = "The command itself completed."
LOCK_MAY_BE_HELD = "The lock may still be held by this host;"
SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:")
# The outcomes in the order the summary lists them; those in capitals break the rules.
# A state half made and untold because a garbled answer the program cannot tell from a true one
# showed it a target it changed as it was (the write sweep decides when).
GARBLED_READ_BACK = "half-made, read back garbled"
OUTCOMES = ("absorbed, full state", "clean refusal", "half-made, reported", "done, reported", "not known, reported",
            GARBLED_READ_BACK,
            "made, release failed", "FALSE SUCCESS", "FALSE CLAIM",
            "HALF-MADE, UNREPORTED", "DONE, REPORTED FAILED", "COMPLETION CLAIMED, NOT MADE", "EXIT 1 WITHOUT ERROR",
            "CRASH", "SANITIZER REPORT", "HANG", "LOCK LEFT HELD", "BOX LOCK LEFT HELD", "FAULT NOT REACHED")


def breaks_rules(outcome, foreign):
    return outcome[:1].isupper() or foreign != 0


class Output:
    """What a run printed, standard output and standard error each as its lines."""

    def __init__(self, run):
        self.streams = [run.out.decode("utf-8", "replace"), run.err.decode("utf-8", "replace")]
        self.lines = [line for text in self.streams for line in text.splitlines()]

    def has(self, text):
        return any(text in line for line in self.lines)

    def matches(self, pattern):
        return any(pattern.search(line) for line in self.lines)

    def first_error(self):
        return next((line for line in self.lines if line.startswith("Error: ")), "")


def claims_of_run(output, before, after, requested, line):
    """The verdicts on the claims of the run's completion lines, and whether all of them hold."""
    try:
        verdicts, false = states.claim_verdicts(states.Judge(before, after, requested, line), output.streams)
        return verdicts, false == 0
    except (OSError, sqlite3.Error) as error:
        return ["fault-sweep-state: %s" % error], False
    except Exception:  # a fault of the reader: shown with the run, which it fails
        return traceback.format_exc().splitlines(), False


def boxes_left_held(output, seed_locks, found):
    """Whether a storage system's lock is neither as the seed had it nor released, unless the run
    says that the lock may still be held by this host."""
    for box, holder in enumerate(found):
        if holder == "none" or holder == (seed_locks[box] if box < len(seed_locks) else ""):
            continue
        if holder == "this" and output.has(LOCK_MAY_BE_HELD):
            continue
        return True
    return False


def outcome(run, output, inspection, old, new, seed_locks, completed, claims_hold, verdicts):
    """The outcome of a faulted run, and whether its writes past the clean run's count: a run that
    ends with exit 1 in the old state took back whatever it wrote."""
    state = inspection.signature()
    if inspection.faults_left != 0:
        return "FAULT NOT REACHED", True
    if SANITIZER_REPORT.search(output.streams[1]):
        return "SANITIZER REPORT", True
    if run.status == 124:
        return "HANG", True
    if run.status not in (0, 1):
        return "CRASH (exit %d)" % run.status, True
    if run.held:
        return "LOCK LEFT HELD", True
    if boxes_left_held(output, seed_locks, inspection.locks):
        return "BOX LOCK LEFT HELD", True
    if not claims_hold:
        return "FALSE CLAIM", True
    if run.status == 0:
        return ("absorbed, full state" if state == new else "FALSE SUCCESS"), True
    if not output.first_error():
        return "EXIT 1 WITHOUT ERROR", True
    if output.has(RELEASE_AFTER_COMPLETION):
        return ("made, release failed" if state == new else "COMPLETION CLAIMED, NOT MADE"), True
    if state == old:
        return "clean refusal", False
    if completed:
        if "not known" in verdicts:
            return "not known, reported", True
        return ("done, reported" if state == new else "half-made, reported"), True
    return ("DONE, REPORTED FAILED" if state == new else "HALF-MADE, UNREPORTED"), True
