"""The read sweep: the show commands on every shipped topology (and, asked, on the end-to-end tests'
topologies), their clean runs, and their faulted runs with their outcomes."""
import difflib
import os
import re
import shutil
from dataclasses import dataclass

from fault_sweep import base, listing, reads, runs
from fault_sweep import state as states
from fault_sweep.base import (ROOT, SETTING, Command, Stop, command_folder, faulted_run, faults_on, inspect,
                              fixture_topologies, progress_line, reproduction, run_on, shell_words, shipped_topologies,
                              topology_seed)

WHAT = "Faults each request of the show commands on every topology in sim/topologies"
RULES = """\
The show commands: on every topology in sim/topologies (with --fixtures, in tests/e2e as well), of
all controllers "show", "show detail",
"show config", "show config detail", "show status" and, where the topology has a storage system,
"show ssp"; the console, given "ctrl all show config detail" and "ctrl all show status" (each
line's listing judged in its own place); of each controller and storage system "pd all show",
"ld all show", "array all show", "tapedrive all show" and "sep all show", each with and without
"detail", where its clean listing names such a device. Each runs twice cleanly, then once per request of that clean run with that
one request faulted by `kdxsim fault`: a refusal (command status 4), a check condition (hardware
error), a reply cut to 4 bytes, a garbage reply, and each status of a failed read: buffer overrun
(0x8000000D), buffer underrun (0x8000000C), invalid field in CDB, invalid field in parameter list
(a check condition, which a storage system also answers its access-list probe with when it
enforces its access list: that probe is given none of the check conditions). Every faulted run is
judged against the clean listing:
- exit 0 (or the clean run's exit 1 with its errors alone) means every device the clean listing
  names, in its place (its controller, its array or the unassigned drives) and never more often
  there than the clean listing names it: controllers, storage systems, arrays, logical and
  physical drives, spares, tape drives, enclosure processors, hosts and the drives that block a
  controller; and no false value: a value the clean listing shows under the same label of the
  same device, or a piece of the same device line, shown otherwise
  and not as the printers' mark for a value not read ("???", "Unknown", a host's "Default" host
  mode). A progress percentage moves by itself. A value left out is no false value. A controller
  the clean run refused (its firmware, its unsupported drives) is refused again. A controller is
  named by its identifiers where its line prints them, so its name may be "Unknown Controller";
  a line "Unknown Controller" without them stands for the missing controller of the serial
  number its detail prints, or for the only one missing. Two controllers of one name on lines
  without identifiers (two boxes of one name in a detail form) are each the one of the serial
  number its detail prints. A storage system is named once, by the chassis serial number of the
  controller line it is listed by: listed by two of its controllers where the clean run lists
  it by one, it is named more often.
  After a drive's identify failed, a drive line named with "???" for the pieces not read stands
  for the one drive of that kind and place that the clean listing names and it does not, whose
  name is equal but for those pieces, and may show the status "Failed", as may an array, whose
  reader takes a drive that did not answer for a failed one. Under a garbage reply to
  a record that has no check of its own (no length, signature or bounded count: the controller
  parameters, the monitor and performance status), a value shown otherwise is taken from the
  record ("complete, values from a garbled record"); a device hidden or an error is judged as
  ever. After a failed read that gives a controller in the host its adapter's own identifiers
  (that controller's first parameters, identify or subsystem read), a port of that adapter that
  the clean listing shows as "Local" may be left out of a storage system's hosts; after a failed
  read of a storage system's connection-name table, so may a host of it that nothing else names
  (the clean listing shows it offline, with no host mode and no access line);
- exit 1 with an error the clean run did not print means the selection's communication error ("An
  error occurred when communicating to the controller specified by ...") or the SSP display's
  "There is no ssp information available for this device.", after a failed read the listing
  cannot go on without (the controller's identify, subsystem, redundancy, cache, parameter,
  surface and monitor reads, the logical drives' configuration and status reads, and an
  enclosure processor's or expander's identify and a processor's configuration mode), whatever
  that read ended with; never the communication error after the status of a failed read the
  listing can go on without. What it listed before holds no false value and names no device more
  often than the clean listing;
- it leaves the instance lock free and each storage system's lock as it found it, leaves the
  state signature alone, prints no sanitizer report and does not hang.
The two clean runs must print the same listing and leave the state signature alone, or the sweep
stops: its judgement would mean nothing.
The sample runs on the discovery topology "show config detail", "show ssp", and the tape drives
and enclosure processors of slot 3, and faults of each of their clean runs the first request of
each opcode (and the first identify of a drive beside an enclosure processor's); and on the
twin-boxes fixture (two storage systems behind one adapter) "show config", of whose clean run it
faults the first bus read alone: each refused, cut to 4 bytes, with buffer underrun and with
invalid field in CDB. The full sweep faults every request the clean run sent with all eight.
"""
LABELS = ("refusal", "check condition", "4-byte reply", "garbage reply") + reads.READ_STATUSES
SAMPLE_LABELS = ("refusal", "4-byte reply", "buffer underrun", "invalid field in CDB")
# The sample's topologies: the command lines of each, and the requests of their clean runs it
# faults, by kind and opcode (None: the first of each).
SAMPLE = {
    "discovery": (("ctrl all show config detail", "ctrl all show ssp", "ctrl slot=3 tapedrive all show",
                   "ctrl slot=3 sep all show detail"), None),
    # The first box's bus read failed, and reading the other box's enclosure emptied the cached
    # answers of both: its drive was once listed from each of two answers.
    "twin-boxes": (("ctrl all show config",), {("bmic", 0x65)}),
}
ALL_FORMS = ("show", "show detail", "show config", "show config detail", "show status")
SSP_FORM = "show ssp"
# The lines of a console run: each is read afresh, so a fault the first took leaves the second whole.
CONSOLE_LINES = ("ctrl all show config detail", "ctrl all show status")
# Of one target: the form, and the kind of device its clean listing must name for it to be swept.
TARGET_FORMS = tuple((form + detail, kind) for form, kind in (
    ("pd all show", "physicaldrive"), ("ld all show", "logicaldrive"), ("array all show", "array"),
    ("tapedrive all show", "tapedrive"), ("sep all show", "sep")) for detail in ("", " detail"))
OUTCOMES = reads.OUTCOMES
COLUMNS = ()
# The key the access-list probe carries, in the program's header that defines it.
PROBE_KEY_SOURCE = ("commands/accesscontrolkey.h", re.compile(r'PROBE_KEY = "([^"]*)"'))
# The stand-in's handles, in the header that makes them: the object's kind above the row of its
# table, a controller in the host by its own row, a storage system's controller by its path's.
HANDLES_SOURCE = "sim/base/object_handles.h"
# Where the controller parameters hold the access id, in the program's header of their layout.
ACCESS_ID_SOURCE = ("commands/structures/controller_parameter_structures.h",
                    re.compile(r"A\((\d+), sAccessID, CHAR, (\d+)\)"))
# What a faulted request's description adds when it reads an enclosure processor or expander.
PROCESSOR_READ = "an enclosure processor's or expander's"


def topologies():
    return dict(shipped_topologies(), **fixture_topologies())


def topologies_of(options):
    if options["sample"]:
        return sorted(SAMPLE)
    if options["topology"]:
        return [options["topology"]]
    return sorted(topologies() if options["fixtures"] else shipped_topologies())


def targets(name):
    """The target words of a topology's controllers in the host and of its storage systems."""
    db = states.read_only(topology_seed(name))
    try:
        slots = [row[0] for row in db.execute(
            "SELECT slot FROM controllers WHERE storage_system_id IS NULL ORDER BY slot")]
        boxes = [row[0] for row in db.execute("SELECT chassis_serial FROM storage_systems ORDER BY id")]
        return ["slot=%d" % slot for slot in slots] + ["csn=%s" % box for box in boxes]
    finally:
        db.close()


def candidates(name):
    """The show command lines of a topology, each with the kind of device it must list ("" for one
    that is swept whatever it lists)."""
    lines = [("ctrl all " + form, "") for form in ALL_FORMS] + [("console: " + "; ".join(CONSOLE_LINES), "")]
    if any(target.startswith("csn=") for target in targets(name)):
        lines.append(("ctrl all " + SSP_FORM, ""))
    return lines + [("ctrl %s %s" % (target, form), kind) for target in targets(name) for form, kind in TARGET_FORMS]


def commands(options, _pool, _each_at_once):
    """The show command lines of the topologies the options keep (the sample's, or the one named
    by --only); which of them list a device of their kind only their clean runs tell."""
    made = []
    for name in topologies_of(options):
        for line, kind in candidates(name):
            if options["sample"] and line not in SAMPLE[name][0] or options["only"] and line != options["only"]:
                continue
            # A read command's family is the kind of device its listing must name.
            made.append(Command(len(made) + 1, name, kind, line, "", line,
                                entered="".join(typed + "\n" for typed in CONSOLE_LINES)
                                if line.startswith("console: ") else None))
    return made


def probe_key():
    path, pattern = PROBE_KEY_SOURCE
    with open(os.path.join(ROOT, path)) as source:
        return pattern.search(source.read()).group(1)


def is_probe(request, key):
    """The access-list report with the probe key (service action 0, the key in CDB bytes 2 to 9)."""
    cdb = request.cdb or ""
    return (request.kind == "scsi" and request.opcode == 0x86 and int(cdb[2:4] or "0", 16) & 0x1F == 0
            and cdb[4:20] == key.encode().hex().upper())


def processors(seed):
    """The enclosure processors and expanders of a state, each as the controller row that reads it
    and its device number (a SAS controller numbers them past its drives), and the controller row
    of each of its storage systems' paths."""
    db = states.read_only(seed)
    try:
        return {(owner, number) for owner, sep, expander in db.execute(
            "SELECT e.controller_id, e.sep_number, e.expander_number FROM enclosures e"
            " JOIN controllers c ON c.id = e.controller_id WHERE c.sas = 1") for number in (sep, expander)
            if number is not None}, dict(db.execute("SELECT id, controller_id FROM remote_paths"))
    finally:
        db.close()


def access_id_field():
    path, pattern = ACCESS_ID_SOURCE
    with open(os.path.join(ROOT, path)) as source:
        offset, size = pattern.search(source.read()).groups()
    return int(offset), int(size)


def grouped(db, query):
    """The values of a query's (key, value) rows as a set by key, empty values left out."""
    found = {}
    for key, value in db.execute(query):
        if value:
            found.setdefault(key, set()).add(value)
    return found


def adapter_identifiers(seed):
    """The identifiers that each controller in the host gives its host adapter, by the controller's
    row: the SAS addresses of its ports, and its access id."""
    offset, size = access_id_field()
    db = states.read_only(seed)
    try:
        found = grouped(db, "SELECT p.controller_id, hex(p.sas_address) FROM controller_ports p"
                            " JOIN controllers c ON c.id = p.controller_id WHERE c.storage_system_id IS NULL")
        for row, record in db.execute(
                "SELECT r.controller_id, r.bytes FROM controller_records r JOIN controllers c ON c.id = r.controller_id"
                " WHERE c.storage_system_id IS NULL AND r.kind = 'parameters'"):
            access_id = record[offset:offset + size].split(b"\0")[0].decode("latin-1")
            if access_id:
                found.setdefault(row, set()).add(access_id)
        return {row: frozenset(ids) for row, ids in found.items()}
    finally:
        db.close()


def table_hosts(seed):
    """The hosts of each storage system's connection-name table, by the row of each path to its
    controllers."""
    db = states.read_only(seed)
    try:
        found = grouped(db, "SELECT p.id, hex(i.wwpn) FROM remote_paths p JOIN controllers c ON c.id = p.controller_id"
                            " JOIN initiators i ON i.storage_system_id = c.storage_system_id")
        return {path: frozenset(hosts) for path, hosts in found.items()}
    finally:
        db.close()


def table_read(request, layout, named):
    """The hosts of the connection-name table a request reads: a read of the table (BMIC 0xD7)
    sent to a storage system's controller; empty for any other request."""
    bits, _, remote = layout
    kind, row = request.handle >> bits, request.handle & ((1 << bits) - 1)
    if kind != remote or (request.kind, request.opcode) != reads.CONNECTION_NAMES:
        return frozenset()
    return named.get(row, frozenset())


def handle_layout():
    with open(os.path.join(ROOT, HANDLES_SOURCE)) as source:
        text = source.read()
    kinds = dict((name, int(value)) for name, value in re.findall(r"(\w+) = (\d+),", text))
    return int(re.search(r"kRowBits = (\d+);", text).group(1)), kinds["Controller"], kinds["RemoteController"]


def identifies_processor(request, found, paths, layout):
    """Whether a request is the identify (BMIC 0x15) of an enclosure processor or an expander: sent
    to a controller in the host with the device number in the detail's top byte and the unit's
    high byte, or to a storage system's controller with it in the detail's low byte."""
    if (request.kind, request.opcode) != ("bmic", 0x15):
        return False
    bits, local, remote = layout
    kind, row = request.handle >> bits, request.handle & ((1 << bits) - 1)
    if kind == local:
        return (row, (request.detail >> 24 & 0xFF) | (request.unit & 0xFF00)) in found
    return kind == remote and (paths.get(row), request.detail & 0xFF) in found


def adapter_read(request, layout, asked):
    """The row of the controller in the host whose host adapter's own identifiers a request is the
    first to read (its parameters, identify or subsystem information), or None; asked: the
    (row, opcode) pairs already sent."""
    bits, local, _ = layout
    kind, row = request.handle >> bits, request.handle & ((1 << bits) - 1)
    if kind != local or (request.kind, request.opcode) not in reads.ADAPTER_READS or (row, request.opcode) in asked:
        return None
    asked.add((row, request.opcode))
    return row


def sampled(topology, request):
    """Whether the sample faults requests of this kind and opcode on the topology."""
    opcodes = SAMPLE[topology][1]
    return opcodes is None or (request.kind, request.opcode) in opcodes


def faults_of(command, requests):
    """The faulted runs to make of a clean run's requests (the sample: of the first of each opcode,
    and of the first identify of a drive beside that of an enclosure processor), and the reason
    each faulted request is one the listing cannot go on without."""
    made, seen, key, asked = [], set(), probe_key(), set()
    found, paths = processors(command.seed)
    adapters = adapter_identifiers(command.seed)
    named = table_hosts(command.seed)
    layout = handle_layout()
    for request in requests:
        processor = identifies_processor(request, found, paths, layout)
        adapter = adapter_read(request, layout, asked)
        if SETTING.sample and ((request.kind, request.opcode, processor) in seen or
                               not sampled(command.topology, request)):
            continue
        seen.add((request.kind, request.opcode, processor))
        labels = SAMPLE_LABELS if SETTING.sample else LABELS
        if is_probe(request, key):
            labels = tuple(label for label in labels if label not in reads.PROBE_ANSWERS)
        faults = faults_on(request, labels)
        for fault in faults if processor else ():
            fault.what += ", " + PROCESSOR_READ
        made += faults
        command.needed[request.seq] = reads.necessity(request.kind, request.opcode, processor)
        command.faulted_reads[request.seq] = reads.FaultedRead(request.kind, request.opcode, processor,
                                                               adapters.get(adapter, frozenset()),
                                                               table_read(request, layout, named))
    return made


def prepare(command, loads):
    """The command's folder and seed, its two clean runs, the lines that reproduce a faulted run and
    the faulted runs to make; none for a target form whose listing names no device of its kind."""
    progress_line("clean runs of command %d of %d, %s: %s" % (command.number, len(SETTING.commands),
                                                             command.topology, command.line))
    command.reproduce = "\n".join(command_folder(command, loads))
    command.shown = (SETTING.shown_cli + shell_words(command.line) + " </dev/null" if command.entered is None
                     else "printf '%s' | %s" % (command.entered.replace("\n", "\\n"), SETTING.shown_cli))
    shutil.copyfile(topology_seed(command.topology), command.seed)
    before = inspect(command.seed, fold=False)
    command.old, command.seed_locks = before.signature(), before.locks
    clean, found = run_on(command.seed, command.line, os.path.join(command.folder, "clean"), command.entered)
    again, _ = run_on(command.seed, command.line, os.path.join(command.folder, "again"), command.entered)
    if clean.status not in (0, 1) or clean.held or found.signature() != command.old:
        raise Stop("fault-sweep: the clean run of '%s' on %s ended with exit %d%s%s:\n%s"
                   % (command.line, command.topology, clean.status, ", the instance lock held" if clean.held else "",
                      ", the state changed" if found.signature() != command.old else "", clean.text()))
    if (clean.status, clean.text()) != (again.status, again.text()):
        raise Stop("fault-sweep: two clean runs of '%s' on %s differ; a faulted run cannot be judged against them"
                   % (command.line, command.topology))
    command.clean = clean
    kind = command.family
    if kind and (clean.status != 0 or not any(place[-1].startswith(kind + " ")
                                              for place in listing.read(clean.text()).devices)):
        return command
    command.faults = faults_of(command, runs.requests_of(command.clean_state, SETTING.writes_filter))
    return command


@dataclass
class Result(base.Result):
    hidden: int  # devices of the clean listing it hid, or named more often than the clean listing
    false: int  # values it showed falsely
    said: str  # its first error line the clean run did not print
    details: str = ""
    next: None = None

    def broken(self):
        return reads.breaks_rules(self.outcome)


# The clean listings a worker's runs are judged against, read back once in each worker.
_clean_listings = {}


def fault_one(job):
    """One faulted run of a show command, judged against its clean listing."""
    number, first, _ = job
    command = SETTING.commands[number - 1]
    if number not in _clean_listings:
        _clean_listings[number] = listing.read(command.clean.text())
    _, run, found = faulted_run(command, first.arguments(first.skip))
    outcome, missing, false, errors = reads.outcome(run, _clean_listings[number], command.clean.text(),
                                                    command.clean.status, found, command.old, command.seed_locks,
                                                    command.needed[first.index], first.label,
                                                    command.faulted_reads[first.index])
    result = Result(command.topology, command.name, str(first.index), first.what, first.label, outcome,
                    len(missing), len(false), errors[0] if errors else "")
    if result.broken():
        lines = ["=== %s: %s, request %s (%s), %s: %s" % (command.topology, command.name, result.index, result.what,
                                                         result.label, outcome)] + reproduction(command, first)
        named = "named more often" if outcome == reads.REPEATED else "hidden"
        lines += ["--- %s: %s" % (named, line) for line in missing] + ["--- false: " + line for line in false]
        lines += ["--- the output against the clean run's:"] + list(difflib.unified_diff(
            command.clean.text().splitlines(), run.text().splitlines(), "clean", "faulted", lineterm="", n=2))
        result.details = "\n".join(lines) + "\n"
    return result


def closing_lines(results, _):
    """The broken runs by their cause: the request's kind and opcode, the fault and the outcome."""
    causes = {}
    for result in results:
        if result.broken():
            cause = (re.sub(r" \d+(?=,|$)", "", result.what), result.label, result.outcome.split(" (")[0])
            causes.setdefault(cause, []).append(result)
    lines = ["Broken runs by cause: %d causes" % len(causes)] if causes else []
    for cause in sorted(causes):
        found = causes[cause]
        on = sorted({"%s: %s" % (r.topology, r.name) for r in found})
        lines.append("%s, %s: %s in %d runs, %d commands (%s%s)"
                     % (cause + (len(found), len(on), ", ".join(on[:3]), ", ..." if len(on) > 3 else "")))
    return lines
