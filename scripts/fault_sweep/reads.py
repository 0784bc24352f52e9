"""How a faulted run of a show command ended, judged against the command's clean run: its outcome,
by the rules the read sweep's help prints, with the devices it hid or named too often and the false
values it showed.

A listing that ends with exit 0 names every device the clean listing names, each in its place and
never more often there than the clean listing does, and shows no value the clean listing shows otherwise,
but as the printers' mark for a value not read.
It may end with exit 1 only with the error the selection of a controller gives when a refresh of
it fails, and only for a read without which the listing cannot go on (the table below); any
other read fails soft.
"""
import collections
import re
from dataclasses import dataclass

from fault_sweep import judge, listing

# The reads a listing cannot go on without, by kind and opcode, and why: the reader or discovery
# that sends it stops there and returns the failure, whatever the read ended with, and the refresh
# of a selected controller that returns one fails the selection with the communication error. A
# read that fails soft is left out or shown as the printers' mark, and the command goes on.
NECESSARY_READS = {
    ("bmic", 0x11): "identify controller: the readers of a controller and of a storage system send it first "
                    "through their return and stop on its failure, and the array, drive, enclosure, tape and "
                    "initiator discoveries stop and return it",
    ("bmic", 0x66): "subsystem information: the reader of a controller, in the host or in a storage system, sends "
                    "it through its return after the identify, and so does the storage system's reader, last; "
                    "each returns its failure",
    ("bmic", 0x82): "redundant parameters: the reader of a controller in a storage system and the storage "
                    "system's reader send it through their return and return its failure",
    ("bmic", 0xC1): "cache configuration: the readers of every controller and of a storage system send it "
                    "through their return and return its failure",
    ("bmic", 0x64): "controller parameters: the reader of a controller in the host and the storage system's "
                    "reader send it through their return and return its failure",
    ("bmic", 0x70): "surface status: the reader of a controller in the host sends it through its return and "
                    "returns its failure (a storage system's reader sends it outside its return and goes on)",
    ("bmic", 0x72): "monitor and performance status: as the surface status, for a controller in the host",
    ("bmic", 0x50): "logical drive configuration: the array and drive discoveries and the array and "
                    "logical-drive readers stop and return its failure",
    ("bmic", 0x12): "logical drive status: the array and drive discoveries and the array, logical-drive and "
                    "progress readers stop and return its failure",
    ("bmic", 0x55): "original logical drive configuration: the array and drive discoveries stop and return its "
                    "failure",
    ("scsi", 0x26): "an enclosure processor's configuration mode: its discovery sends it through its return, "
                    "lists the processor without it and returns the failure",
}
# A drive's identify fails soft; the identify of an enclosure processor or an expander does not.
DRIVE_IDENTIFY = ("bmic", 0x15)
PROCESSOR_IDENTIFY = ("the identify of an enclosure processor or an expander: its discovery, and the phy "
                      "discovery of an expander, stop and return its failure")
# The records that carry no check of their own (no total length, no signature, no count the record
# bounds), with what they hold. The program cannot tell a whole garbled one from a true one: under
# the garbage fault a value shown from one is no false value of its making, but a device hidden or
# an error given is.
UNCHECKED_RECORDS = {
    ("bmic", 0x64): "controller parameters: 512 bytes of settings, flags and counts, no total-length field "
                    "and no signature; of its two names, texts, a name that is no text is not taken, nor an "
                    "access id that is no text",
    ("bmic", 0x72): "monitor and performance status: three words (the drive monitored, the time left, the "
                    "delay) and reserved bytes, no length or signature",
}
# The reads of a controller in the host that give its host adapter its own identifiers: the
# parameters (its access id; a controller that does not answer them gets no adapter), the identify
# (whether its ports are named by SAS address) and the subsystem information (the addresses). The
# adapter's discovery sends each first, once, and no other reader gives an adapter its
# identifiers: after one of them failed, a port of this host that no storage system names by
# another source (its connection names, logged-in lists, host attributes, access list) is not
# known, and a storage system's hosts may leave it out; each other host of it then shows no
# location.
ADAPTER_READS = (("bmic", 0x64), ("bmic", 0x11), ("bmic", 0x66))
# A storage system's connection-name table: its failure marks the box and the listing goes on
# without the names. A host of the box that nothing else names (the clean listing shows it offline,
# with no host mode and no access line) is then not known, and may be left out of the box's hosts.
CONNECTION_NAMES = ("bmic", 0xD7)
GARBAGE = "garbage reply"
# The fault kinds that are statuses of a failed read, not of a failed communication: the
# controller stays selected and a listing goes on without what the read would have given.
READ_STATUSES = ("buffer overrun", "buffer underrun", "invalid field in CDB", "invalid field in parameter list")
# The fault kinds a storage system answers its access-list probe with when it enforces its access
# list: an answer, not a failed read, so the sweep gives the probe none of them.
PROBE_ANSWERS = ("check condition", "invalid field in CDB", "invalid field in parameter list")
# The errors a listing may stop with after a necessary read failed, and why.
STOPPING_ERRORS = (
    (re.compile(r'An error occurred when communicating to the controller specified by "[^"]+"\. '
                r'Check hardware and connections\.$'),
     "the selection of a controller whose refresh returned a failure"),
    (re.compile(r"There is no ssp information available for this device\.$"),
     "the SSP display of a storage system whose hosts could not be discovered"),
)
COMMUNICATION_ERROR = STOPPING_ERRORS[0][0]
# A device named in its place more often than the clean listing names it there.
REPEATED = "REPEATS A DEVICE"
# The outcomes in the order the summary lists them; those in capitals break the rules.
OUTCOMES = ("as clean", "complete, marked", "complete, values from a garbled record", "stopped on a necessary read",
            "HIDES A DEVICE", REPEATED, "FALSE VALUE", "REFUSAL LEFT OUT", "FAILED ON AN OPTIONAL READ",
            "READ STATUS TAKEN AS COMMUNICATION ERROR", "ANOTHER ERROR", "ERROR LEFT OUT", "EXIT 1 WITHOUT ERROR",
            "STATE CHANGED", "CRASH", "SANITIZER REPORT", "HANG", "LOCK LEFT HELD", "BOX LOCK LEFT HELD",
            "FAULT NOT REACHED")


@dataclass(frozen=True)
class FaultedRead:
    """The request a run faulted: its kind and opcode, whether it identifies an enclosure
    processor or an expander, and the identifiers of the host adapter whose own identifiers it
    reads (empty for any other read)."""
    kind: str
    opcode: int
    processor: bool = False
    adapter_ports: frozenset = frozenset()
    # The hosts of the box whose connection-name table a read of that table reads.
    table_hosts: frozenset = frozenset()

    def identifies_drive(self):
        return (self.kind, self.opcode) == DRIVE_IDENTIFY and not self.processor

    def unchecked(self):
        return (self.kind, self.opcode) in UNCHECKED_RECORDS


def unread_adapter_ports(clean, read):
    """The hosts of the clean listing that are this host's ports of the adapter whose own
    identifiers the faulted read would have given: the places a faulted listing may leave out."""
    hosts = {"host " + port for port in (read.adapter_ports if read is not None else ())}
    return {place for place in clean.devices
            if place[-1] in hosts and clean.values.get((place, (), "Location", 0)) == "Local"}


def named_by_table_alone(clean, place):
    """Whether the clean listing shows a host as only a connection-name table tells of it: offline,
    with no host mode and no access line."""
    labels = {key[2] for key in clean.values if key[0] == place}
    return (clean.values.get((place, (), "Status", 0)) == "Offline" and "Host Mode" not in labels
            and not any(label.startswith("logicaldrive ") for label in labels))


def unread_table_hosts(clean, read):
    """The hosts of the clean listing that only the connection-name table the faulted read would
    have given names: the places a faulted listing may leave out."""
    hosts = {"host " + port for port in (read.table_hosts if read is not None else ())}
    return {place for place in clean.devices if place[-1] in hosts and named_by_table_alone(clean, place)}


def necessity(kind, opcode, processor_identify):
    """Why a listing cannot go on without a read, or None when it can."""
    return PROCESSOR_IDENTIFY if processor_identify else NECESSARY_READS.get((kind, opcode))


def stopping_error(message):
    return any(pattern.match(message) for pattern, _ in STOPPING_ERRORS)


def run_outcome(run, output, inspection, old, seed_locks):
    """The outcome of what no listing decides: the fault taken, the program's end, the locks and the
    state; None when the listing decides."""
    if inspection.faults_left != 0:
        return "FAULT NOT REACHED"
    if judge.SANITIZER_REPORT.search(output.streams[1]):
        return "SANITIZER REPORT"
    if run.status == 124:
        return "HANG"
    if run.status not in (0, 1):
        return "CRASH (exit %d)" % run.status
    if run.held:
        return "LOCK LEFT HELD"
    if judge.boxes_left_held(output, seed_locks, inspection.locks):
        return "BOX LOCK LEFT HELD"
    if inspection.signature() != old:
        return "STATE CHANGED"
    return None


def error_outcome(new_errors, needed, label):
    """The outcome of a run that stopped with an error the clean run did not print. A read the
    listing cannot go on without keeps its error whatever status it ended with; a read status is no
    communication error only where the listing can go on without the read."""
    first = new_errors[0]
    if not stopping_error(first):
        return "ANOTHER ERROR"
    if needed:
        return "stopped on a necessary read"
    if COMMUNICATION_ERROR.match(first) and label in READ_STATUSES:
        return "READ STATUS TAKEN AS COMMUNICATION ERROR"
    return "FAILED ON AN OPTIONAL READ"


def new_errors(clean, faulted):
    """The errors of the faulted listing past the clean listing's own, each as often as it is more."""
    left = collections.Counter(clean.errors)
    found = []
    for error in faulted.errors:
        if left[error] > 0:
            left[error] -= 1
        else:
            found.append(error)
    return found


def outcome(run, clean, clean_text, clean_status, inspection, old, seed_locks, needed, label, read=None):
    """The outcome of a faulted run of a show command against the clean run (its listing read back,
    its output and exit status), with the devices the run hid or named more often than the clean
    run, the values it showed falsely (each a line) and its errors past the clean run's. needed: why the listing cannot go on without the
    faulted read (None when it can); label: the fault's kind; read: the faulted request, a
    FaultedRead (None for one that is neither a drive's identify nor a record without checks)."""
    output = judge.Output(run)
    ended = run_outcome(run, output, inspection, old, seed_locks)
    if ended:
        return ended, [], [], []
    faulted = listing.read(run.text())
    # A box of one name is the one of its serial number, whichever listing names two of that name.
    faulted = listing.renamed(faulted, listing.serial_matches(clean, faulted))
    # A controller whose name was not read stands where the clean listing names it.
    faulted = listing.renamed(faulted, listing.unknown_controllers(clean, faulted))
    failed = set()
    if read is not None and read.identifies_drive():
        # A drive whose identify failed stands where the clean listing names it.
        stand_ins = listing.stand_ins(clean, faulted)
        faulted, failed = listing.renamed(faulted, stand_ins), set(stand_ins.values())
    false = listing.false_values(clean, faulted, listing.Allowance(failed, read is not None and read.identifies_drive()))
    garbled = label == GARBAGE and read is not None and read.unchecked()
    errors = new_errors(clean, faulted)
    if run.status == 1 and not faulted.errors:
        return "EXIT 1 WITHOUT ERROR", [], false, errors
    twice = listing.repeated(clean, faulted)
    if errors:
        # What the listing showed before it stopped holds no false value either, nor a device named
        # more often than the clean listing names it.
        ended = error_outcome(errors, needed, label)
        if breaks_rules(ended):
            return ended, [], false, errors
        if twice:
            return REPEATED, twice, false, errors
        return ("FALSE VALUE" if false and not garbled else ended), [], false, errors
    missing = listing.hidden(clean, faulted, unread_adapter_ports(clean, read) | unread_table_hosts(clean, read))
    if missing:
        return "HIDES A DEVICE", missing, false, errors
    if twice:
        return REPEATED, twice, false, errors
    if false and not garbled:
        return "FALSE VALUE", missing, false, errors
    if listing.refusals_left_out(clean, faulted):
        return "REFUSAL LEFT OUT", [], [], errors
    if run.status != clean_status or len(faulted.errors) < len(clean.errors):
        return "ERROR LEFT OUT", [], [], errors
    if false:
        return "complete, values from a garbled record", [], false, errors
    return ("as clean" if run.text() == clean_text else "complete, marked"), [], [], errors


def breaks_rules(outcome_):
    return outcome_[:1].isupper()
