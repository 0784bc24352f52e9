"""The fault sweep: its options, the stages of its runs and the table of how they ended."""
import difflib
import functools
import hashlib
import multiprocessing
import os
import re
import shlex
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from typing import Optional

from fault_sweep import judge, runs, writes
from fault_sweep import state as states

USAGE = """\
Usage: scripts/fault-sweep.py [--sample] [--double] [--from-first-write] [--check] [--jobs N]
                              [--failures FILE] [--details FILE] [--only COMMAND] [--topology NAME]
                              [build directory]
       scripts/fault-sweep.py --list | --help
Faults each request of the write commands that scripts/fault-sweep-commands lists, one at a time,
each command on its simulated topology after its setup lines, and prints per command how the
faulted runs ended; progress goes to standard error. The build directory (build by default)
holds kdxcli and kdxsim.
  --sample            the CI subset: the first command of each family on each topology, its
                      write requests and the first read after its first write
  --double            faults again, after the first fault, each run that ended with the
                      completion line
  --from-first-write  faults only the requests from the clean run's first write on
  --check             exits 1 when a run breaks the rules below
  --jobs N            runs N at once (all the processors by default)
  --failures FILE     lists the runs that break the rules, one a line
  --details FILE      adds their output, their writes past the clean run's, the claims of
                      their completion lines and the lines that reproduce each on a fresh state
  --only COMMAND      keeps the commands of that name, --topology NAME those of that topology
  --list              prints each command's name with its topologies
"""
RULES = """\
Each command runs once cleanly, then once per request of that clean run with that one request
faulted by `kdxsim fault`: a refusal (command status 4), a library failure, a reply cut to 4
bytes, a garbage reply. Every faulted run is judged against the clean one:
- exit 0 means the requested state: the one the clean run left;
- exit 1 means an error was printed, and the state is the old one, or another one that a line
  "Completed before the failure: ..." describes;
- each claim of such a line (a logical drive created, deleted or changed, a drive added to or
  removed from an array's spares, a controller, box, array, drive or host mode named as done)
  holds in the stand-in's state file after the run against the one before it: what it names
  as made is there and was not, what it names as gone was there and is not, and a target named
  as changed differs from before or already was as the clean run leaves it. A line that says
  what was done is not known describes the state only when every claim it makes holds;
- the writes it carried out (configuration writes the controller accepted, in order, byte for
  byte but for the fresh signature of a new logical drive) are the first N writes of the clean
  run, N from 0 to all of them. A write past that prefix was composed from something the clean
  run never read, so it is a wrong write, unless the run ends with exit 1 in the old state:
  then it took back what it had made. A command of several targets goes on to the targets after
  a failed one, so its writes are the clean run's in their order with the failed targets' left
  out: a write that is not one of those is a wrong write;
  A storage system's release of its lock comes after the command: an exit 1 whose error says
  "The command itself completed." means the requested state, the release's error aside;
- it leaves the instance lock free and each storage system's lock as it found it or released
  (unless it says the lock may still be held by this host), prints no sanitizer report and does
  not hang.
The clean run must change the state and, made twice, repeat itself exactly, and a read-only
command must leave each topology's state signature alone, or the sweep stops: its judgement
would mean nothing.
A controller that fails once often fails again. With --double, each faulted run that ends with
the completion line is run again with a second fault on each of the requests that came after
its first one (the read back that line is built from, and what follows it): refused, and a read
also answered with garbage. Those runs are judged by the same rules; their line must say what
was done, or that it is not known, wherever the state changed.
The sample faults only a command's write requests (refused; of the same opcode the first two,
since a stop at a later one repeats the stop at the second) and the first read after its first
write (garbage reply), after one clean run. The full sweep faults every request the clean run
sent with all four. With --double, the sample takes of each command one run that ended with the
completion line, and its second fault is a refusal of the first request of each opcode after the
first fault. --from-first-write leaves out the requests before the first write, whose fault
stops the command before anything is done; with --double it is the shorter way to the second
faults of every command.
"""

ROOT = states.ROOT
COMMANDS_FILE = "scripts/fault-sweep-commands"
# name: the topology file, or the command that writes it
TOPOLOGIES = {
    "config": "sim/topologies/config.json",
    "default": "sim/topologies/default.json",
    "variety": "sim/topologies/variety.json",
    "storage-system": "sim/topologies/storage-system.json",
    "erase": "sim/topologies/erase.json",
    "shrink": "tests/e2e/shrink.json",
    "scale-2x16": "scripts/scale-topology.sh 2 16",
}
# label: kdxsim fault settings
FAULTS = {
    "refusal": "command=4",
    "library failure": "status=0x80000001",
    "4-byte reply": "reply=short length=4",
    "garbage reply": "reply=garbage",
}
SECOND_FAULTS = ("refusal", "garbage reply")
# A fault on the earlier requests of the same opcode that changes nothing: a reply cut to more than
# it holds.
PASS_THROUGH = ["reply=short", "length=0xFFFFFFFF"]
READ_ONLY_LINE = "ctrl all show config detail"


class Stop(Exception):
    """A reason the sweep cannot go on: its judgement would mean nothing."""


@dataclass
class Setting:
    """What every stage reads: set before the workers start, which inherit it."""
    programs: runs.Programs = None
    shown_cli: str = ""
    shown_sim: str = ""
    shown_library: str = ""
    work: str = ""
    scratch: str = ""
    sample: bool = False
    double: bool = False
    from_first_write: bool = False
    writes_filter: str = ""
    sections: list = field(default_factory=list)
    started: float = 0.0
    commands: list = field(default_factory=list)


SETTING = Setting()


@dataclass
class Fault:
    index: int  # the request's position in the log
    kind: str
    opcode: str
    skip: int  # its earlier twins of the same kind and opcode
    what: str
    label: str

    def arguments(self, passed):
        given = ["then", self.kind, self.opcode, str(passed)] + PASS_THROUGH if passed > 0 else []
        return given + ["then", self.kind, self.opcode, "1"] + FAULTS[self.label].split()

    def shown(self, passed):
        lines = ["%s fault %s %s %d %s" % (SETTING.shown_sim, self.kind, self.opcode, passed, " ".join(PASS_THROUGH))
                 ] if passed > 0 else []
        return lines + ["%s fault %s %s 1 %s" % (SETTING.shown_sim, self.kind, self.opcode, FAULTS[self.label])]


@dataclass
class Command:
    number: int
    topology: str
    family: str
    name: str
    setup: str
    line: str
    folder: str = ""
    reproduce: str = ""  # the lines that make the command's seed on a fresh state
    shown: str = ""  # the command line as a reproduction runs it
    old: str = ""  # the seed's signature
    new: str = ""  # the clean run's
    seed_locks: list = field(default_factory=list)
    clean_writes: list = field(default_factory=list)
    faults: list = field(default_factory=list)

    @property
    def seed(self):
        return os.path.join(self.folder, "seed.db")

    @property
    def clean_state(self):
        return os.path.join(self.folder, "clean", "state.db")


def progress_line(text):
    elapsed = int(time.monotonic() - SETTING.started)
    line = "fault-sweep: %s, %d min %02d s" % (text, elapsed // 60, elapsed % 60)
    if sys.stderr.isatty():
        sys.stderr.write("\r\033[K" + line)
    else:
        sys.stderr.write(line + "\n")
    sys.stderr.flush()


def shell_words(line):
    """The words of a line as a shell reads them back: the run splits a line at blanks, quotes and all."""
    return "".join(" " + shlex.quote(word) for word in line.split())


# The commands the options keep: topology, family, name, setup and line, trimmed.
def read_commands(sample, only, topology):
    kept, seen = [], set()
    with open(os.path.join(ROOT, COMMANDS_FILE)) as listing:
        for row in listing:
            if row.startswith("#") or not row.strip():
                continue
            fields = [part.strip() for part in row.rstrip("\n").split("|")]
            fields += [""] * (5 - len(fields))
            top, family, name, setup, line = fields[:5]
            if topology and top != topology or only and name != only:
                continue
            if sample:
                if (top, family) in seen:
                    continue
                seen.add((top, family))
            kept.append(Command(len(kept) + 1, top, family, name, setup, line))
    return kept


def names_table():
    """Each command name with the topologies it runs on, in the file's order."""
    order, on = [], {}
    for command in read_commands(False, "", ""):
        if command.name not in on:
            order.append(command.name)
            on[command.name] = command.topology
        else:
            on[command.name] += ", " + command.topology
    return "".join("%-34s %s\n" % (name, on[name]) for name in order)


def place_state(seed, folder):
    """A copy of a seed as the folder's state.db, with no journal of an earlier run beside it."""
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, "state.db")
    for stale in (target + "-wal", target + "-shm"):
        if os.path.exists(stale):
            os.remove(stale)
    shutil.copyfile(seed, target)
    return target


def sim(database, arguments):
    """The stand-in's tool on a state file; a failure stops the sweep."""
    try:
        runs.sim_tool(SETTING.programs, database, arguments)
    except subprocess.CalledProcessError as failure:
        raise Stop("fault-sweep: kdxsim %s failed on %s (exit %d)"
                   % (" ".join(arguments), database, failure.returncode)) from None


def inspect(path, fold=True):
    return runs.inspect(path, SETTING.sections, SETTING.writes_filter, fold)


def clean_run(seed, line, folder):
    """Runs a command line on a copy of a seed in the folder; stops the sweep if it fails."""
    database = place_state(seed, folder)
    run = runs.run_line(SETTING.programs, folder, line)
    found = inspect(database)
    if run.status != 0 or run.held:
        raise Stop("fault-sweep: the clean run of '%s' failed:\n%s" % (line, run.text()))
    return found


def load_topology(name):
    """Loads a topology into a new seed; the shell lines that do the same in the folder $d."""
    progress_line("loading topology %s" % name)
    source = TOPOLOGIES[name]
    folder = os.path.join(SETTING.work, "topology." + name)
    os.makedirs(folder, exist_ok=True)
    seed = os.path.join(folder, "seed.db")
    if source.endswith(".json"):
        sim(seed, ["load", source])
        return name, ["%s load %s >/dev/null" % (SETTING.shown_sim, source)]
    written = seed + ".json"
    with open(written, "wb") as topology:
        subprocess.run(source.split(), stdout=topology, check=True)
    sim(seed, ["load", written])
    return name, ['%s >"$d/topology.json"' % source, '%s load "$d/topology.json" >/dev/null' % SETTING.shown_sim]


def prove_read_only(name):
    """A read-only command changes nothing of the topology's state signature."""
    folder = os.path.join(SETTING.work, "topology." + name)
    seed = os.path.join(folder, "seed.db")
    loaded = inspect(seed, fold=False).state
    read = clean_run(seed, READ_ONLY_LINE, os.path.join(folder, "read-only")).state
    if loaded != read:
        shown = list(difflib.unified_diff(loaded.splitlines(), read.splitlines(), "loaded", "read", lineterm=""))
        raise Stop("fault-sweep: on %s a read-only command changes the state signature; leave out what reads move:\n%s"
                   % (name, "\n".join(shown[:20])))


def faults_of(requests):
    """The faulted runs to make of a clean run's requests."""
    made, first_write, nth, read_taken, written = [], False, 0, False, {}
    for request in requests:
        if request.write:
            first_write = True
            written[(request.kind, request.opcode)] = nth = written.get((request.kind, request.opcode), 0) + 1
        if SETTING.from_first_write and not first_write:
            continue
        taken = not SETTING.sample or (request.write and nth <= 2)
        if not taken and not request.write and first_write and request.direction in (1, 81):
            taken, read_taken = not read_taken, True
        if not taken:
            continue
        what = request.what()
        for label in FAULTS:
            # The stand-in carries out a write whatever a reply fault makes of its answer, and a
            # write's answer carries no data: the sample leaves out these repeats of the clean run,
            # and takes one kind of failed command for a write, one kind of failed read for a read.
            if SETTING.sample and label != ("refusal" if request.write else "garbage reply"):
                continue
            made.append(Fault(request.seq, request.kind, "0x%02X" % request.opcode, request.earlier, what, label))
    return made


def prepare(command, loads):
    """The command's folder: its seed (the topology after the setup lines, with an empty request
    log), the old and new signatures, its clean runs, the lines that reproduce a faulted run, and
    the faulted runs to make."""
    progress_line("clean runs of command %d of %d, %s: %s" % (command.number, len(SETTING.commands),
                                                             command.topology, command.name))
    command.folder = os.path.join(SETTING.work, "command.%d" % command.number)
    os.makedirs(command.folder, exist_ok=True)
    seed = os.path.join(SETTING.work, "topology." + command.topology, "seed.db")
    reproduce = ["# from the repository root",
                 'd=$(mktemp -d "%s/kdx-reproduce-XXXXXX") && : >"$d/TSLKDX_MUTEX"' % SETTING.scratch,
                 'export LD_LIBRARY_PATH="%s" KDXSIM_DB="$d/state.db" KDXXE_LOCK_FILES_DIR="$d/"'
                 % SETTING.shown_library] + loads[command.topology]
    if command.setup:
        setup = os.path.join(command.folder, "setup.db")
        shutil.copyfile(seed, setup)
        for step in (part.strip() for part in command.setup.split(";")):
            if step.startswith("kdxsim "):
                sim(setup, step[len("kdxsim "):].split())
                reproduce.append("%s%s >/dev/null" % (SETTING.shown_sim, shell_words(step[len("kdxsim "):])))
            else:
                folder = os.path.join(command.folder, "setup")
                clean_run(setup, step, folder)
                os.replace(os.path.join(folder, "state.db"), setup)
                reproduce.append("%s%s </dev/null >/dev/null" % (SETTING.shown_cli, shell_words(step)))
        db = sqlite3.connect(setup)
        with db:
            db.execute("DELETE FROM request_log")
            db.execute("DELETE FROM faults")
        db.close()
        seed = setup
    command.reproduce = "\n".join(reproduce)
    command.shown = SETTING.shown_cli + shell_words(command.line)
    shutil.copyfile(seed, command.seed)
    before = inspect(command.seed, fold=False)
    command.old, command.seed_locks = before.signature(), before.locks
    clean = clean_run(command.seed, command.line, os.path.join(command.folder, "clean"))
    if not SETTING.sample:
        again = clean_run(command.seed, command.line, os.path.join(command.folder, "again"))
        if clean.state != again.state or clean.writes != again.writes:
            raise Stop("fault-sweep: two clean runs of '%s' on %s differ; a faulted run cannot be judged against them"
                       % (command.line, command.topology))
    if before.state == clean.state:
        raise Stop("fault-sweep: the clean run of '%s' on %s changes nothing; its sweep would prove nothing"
                   % (command.line, command.topology))
    command.new, command.clean_writes = clean.signature(), clean.writes
    command.faults = faults_of(runs.requests_of(command.clean_state, SETTING.writes_filter))
    return command


# The states a worker's runs are judged against, opened once in each worker.
_opened = {}


def opened(path):
    if path not in _opened:
        _opened[path] = states.State(path)
    return _opened[path]


def run_folder():
    folder = os.path.join(SETTING.work, "run.%d" % os.getpid())
    os.makedirs(folder, exist_ok=True)
    return folder


@dataclass
class Result:
    topology: str
    name: str
    index: str
    what: str
    label: str
    outcome: str
    foreign: int  # writes past the clean run's prefix
    held: int  # claims of its completion lines that hold
    false: int  # and those that are false
    said: str  # its first error line
    details: str = ""
    # For --double: the name it is taken in the order of, its command, the first fault, the
    # requests after it and how it ended.
    next: Optional[tuple] = None

    def row(self):
        return "\t".join(str(value) for value in (self.topology, self.name, self.index, self.what, self.label,
                                                  self.outcome, self.foreign, self.held, self.false, self.said))


def fault_one(job):
    """One faulted run of a command: the fault on its request, and with a second fault, that one on
    a request after it."""
    number, first, second = job
    command = SETTING.commands[number - 1]
    folder = run_folder()
    database = place_state(command.seed, folder)
    given = first.arguments(first.skip)
    index, what, label, passed = str(first.index), first.what, first.label, 0
    if second:
        # The second request's earlier twins after the first fault pass, the first fault's own
        # among them when the two share kind and opcode.
        passed = second.skip
        if (second.kind, second.opcode) == (first.kind, first.opcode):
            passed = second.skip - first.skip - 1
        given += second.arguments(passed)
        index += "+%d" % second.index
        what += ", then " + second.what
        label += ", then " + second.label
    # All of a run's faults go in one call.
    sim(database, ["fault"] + given[1:])
    run = runs.run_line(SETTING.programs, folder, command.line)
    # The state is read where the run left it and copied nowhere.
    found = inspect(database, fold=False)
    output = judge.Output(run)
    completed = output.matches(judge.COMPLETED_LINE)
    verdicts, claims_hold = [], True
    if completed:
        # What the completion lines claim, held against the state before the run and after it.
        after = states.State(database)
        try:
            verdicts, claims_hold = judge.claims_of_run(output, opened(command.seed), after,
                                                        opened(command.clean_state), command.line)
        finally:
            after.db.close()
    past = writes.past_prefix(found.writes, command.clean_writes, command.family == "several targets")
    outcome, counted = judge.outcome(run, output, found, command.old, command.new, command.seed_locks, completed,
                                     claims_hold, verdicts)
    foreign = len(past) if counted else 0
    result = Result(command.topology, command.name, index, what, label, outcome, foreign,
                    sum(v.startswith("true: ") for v in verdicts), sum(v.startswith("FALSE CLAIM ") for v in verdicts),
                    output.first_error())
    if judge.breaks_rules(outcome, foreign):
        result.details = details(command, result, first, second, passed, run, verdicts, past, found.writes)
    if SETTING.double and not second and run.status == 1 and completed:
        # Runs that ended alike (output, state, and the requests after the fault with their
        # answers) would be faulted again alike: the second stage takes one of them.
        ending = "\n".join([run.text(), found.state] + runs.log_after(database, first.index))
        ending = hashlib.md5(ending.encode("utf-8", "surrogateescape")).hexdigest()
        result.next = ("next.command.%d.%s.%s.first" % (number, index, label.replace(" ", "-")), number, first,
                       runs.requests_of(database, SETTING.writes_filter, first.index), ending)
    return result


def details(command, result, first, second, passed, run, verdicts, past, found):
    """What a run that broke the rules printed, the claims of its completion lines and its writes
    past the clean run's, with the lines that reproduce it on a fresh state."""
    def zeros(write):
        cut = write.rstrip("0")
        cut += "0" * ((len(write) - len(cut)) % 2)
        return write if cut == write else cut + " (zeros)"
    lines = ["=== %s: %s, request %s (%s), %s: %s, %d writes past the clean run's"
             % (command.topology, command.name, result.index, result.what, result.label, result.outcome,
                result.foreign), "--- reproduce:", command.reproduce] + first.shown(first.skip)
    if second:
        lines += second.shown(passed)
    lines += ['%s </dev/null; echo "exit $?"' % command.shown, "--- output:"] + run.text().splitlines()
    if verdicts:
        lines += ["--- claims of the completion lines:"] + verdicts
    if result.foreign:
        # After the writes past the prefix, the clean run's writes from the same place; trailing
        # zero bytes are cut.
        lines += ["write past the clean run's: " + zeros(write) for write in past]
        lines += ["the clean run's write there: " + zeros(write)
                  for write in command.clean_writes[len(found) - result.foreign:]]
    return "\n".join(lines) + "\n"


def second_faults(results):
    """For each way a faulted run ended with the completion line, taken once per command, each
    request after the first fault (the sample: of one such run per command, the first of each
    opcode, refused)."""
    made, taken = [], set()
    for _, number, first, requests, ending in sorted((r.next for r in results if r.next), key=lambda n: n[0]):
        key = number if SETTING.sample else (number, ending)
        if key in taken:
            continue
        taken.add(key)
        seen = set()
        for request in requests:
            if SETTING.sample and (request.kind, request.opcode) in seen:
                continue
            seen.add((request.kind, request.opcode))
            for label in SECOND_FAULTS:
                if SETTING.sample and label != "refusal":
                    continue
                made.append((number, first, Fault(request.seq, request.kind, "0x%02X" % request.opcode,
                                                  request.earlier, request.what(), label)))
    return made


def each_at_once(pool, work, items):
    """The results of the work on each item, --jobs at once; a stop in any stops the sweep."""
    return list(pool.imap_unordered(work, items, chunksize=1))


def run_stage(pool, jobs):
    """The faulted runs of a stage, with the runs done shown as they end."""
    results, every, shown = [], 1 if sys.stderr.isatty() else 30, time.monotonic()
    pending = pool.imap_unordered(fault_one, jobs, chunksize=1)
    while len(results) < len(jobs):
        try:
            results.append(pending.next(timeout=1))
        except multiprocessing.TimeoutError:
            pass
        if time.monotonic() - shown >= every:
            shown = time.monotonic()
            last = results[-1] if results else None
            progress_line("%d of %d runs%s" % (len(results), len(jobs),
                                               ", at %s: %s" % (last.topology, last.name) if last else ""))
    progress_line("%d of %d runs" % (len(jobs), len(jobs)))
    if sys.stderr.isatty():
        sys.stderr.write("\n")
    return results


def summary(results, commands):
    """The table of how the runs ended, per command and in all."""
    got, runs_of, wrong, bad, width = {}, {}, {}, {}, 0
    for result in results:
        row = "%s: %s" % (result.topology, result.name)
        outcome = result.outcome.split(" (")[0]
        for name in (row, "all"):
            got[(name, outcome)] = got.get((name, outcome), 0) + 1
            runs_of[name] = runs_of.get(name, 0) + 1
            if result.foreign > 0:
                wrong[name] = wrong.get(name, 0) + 1
            if judge.breaks_rules(result.outcome, result.foreign):
                bad[name] = bad.get(name, 0) + 1
        width = max(width, len(row))
    width = max(width, 3)
    used = [o for i, o in enumerate(judge.OUTCOMES) if i < 3 or got.get(("all", o), 0) > 0]

    def line(name):
        return "%-*s | %5d%s | %11d | %6d\n" % (width, name, runs_of.get(name, 0),
                                                 "".join(" | %*d" % (len(o), got.get((name, o), 0)) for o in used),
                                                 wrong.get(name, 0), bad.get(name, 0))
    text = "%-*s | %5s%s | wrong write | broken\n" % (width, "command", "runs", "".join(" | " + o for o in used))
    for command in commands:
        name = "%s: %s" % (command.topology, command.name)
        if runs_of.get(name):
            text += line(name)
    return text + line("all")


def refuse(message, usage=False):
    if usage:
        sys.stderr.write(USAGE)
    sys.stderr.write("fault-sweep: %s\n" % message)
    sys.exit(2)


def parse(arguments):
    options = {"sample": False, "double": False, "from_first_write": False, "check": False, "list": False,
               "jobs": str(len(os.sched_getaffinity(0))), "failures": os.devnull, "details": os.devnull,
               "only": "", "topology": ""}
    flags = {"--sample": "sample", "--double": "double", "--from-first-write": "from_first_write",
             "--check": "check", "--list": "list"}
    valued = {"--jobs": "jobs", "--failures": "failures", "--details": "details", "--only": "only",
              "--topology": "topology"}
    rest = list(arguments)
    while rest and rest[0].startswith("-"):
        option = rest.pop(0)
        if option in flags:
            options[flags[option]] = True
        elif option in valued:
            if not rest:
                refuse("%s needs a value" % option, usage=True)
            options[valued[option]] = rest.pop(0)
        elif option in ("-h", "--help"):
            sys.stdout.write(USAGE + "\n" + RULES)
            sys.exit(0)
        else:
            refuse("unknown option %s" % option, usage=True)
    if len(rest) > 1:
        refuse("one build directory at most, not: %s" % " ".join(rest), usage=True)
    if not re.fullmatch(r"[1-9][0-9]*", options["jobs"]):
        refuse("--jobs takes a number of runs at once, not '%s'" % options["jobs"])
    options["build"] = rest[0] if rest else "build"
    return options


def main(arguments):
    os.chdir(ROOT)
    options = parse(arguments)
    if options["list"]:
        sys.stdout.write(names_table())
        return 0
    if not os.path.isdir(options["build"]):
        refuse("'%s' is no build directory: there is no such directory (a relative one is taken from %s)"
               % (options["build"], ROOT))
    build = os.path.abspath(options["build"])
    programs = runs.Programs(os.path.join(build, "cli/program/kdxcli"), os.path.join(build, "sim/kdxsim"))
    if not all(os.access(program, os.X_OK) for program in (programs.cli, programs.sim)):
        refuse("%s holds no built kdxcli and kdxsim (cli/program/kdxcli, sim/kdxsim): build them there first" % build)
    os.environ["LD_LIBRARY_PATH"] = os.path.join(build, "sim")
    # The programs as a reproduction names them: from the repository root when the build is in it.
    shown = os.path.relpath(build, ROOT) if build.startswith(ROOT + "/") else build
    SETTING.programs = programs
    SETTING.shown_cli, SETTING.shown_sim = shown + "/cli/program/kdxcli", shown + "/sim/kdxsim"
    SETTING.shown_library = shown + "/sim" if shown == build else "$PWD/%s/sim" % shown
    SETTING.sample, SETTING.double = options["sample"], options["double"]
    SETTING.from_first_write = options["from_first_write"]
    SETTING.writes_filter = runs.write_filter(ROOT)
    SETTING.commands = read_commands(options["sample"], options["only"], options["topology"])
    if not SETTING.commands:
        sys.stderr.write("fault-sweep: no command of %s is%s%s; the names and their topologies:\n%s"
                         % (COMMANDS_FILE, " named '%s'" % options["only"] if options["only"] else "",
                            " on topology '%s'" % options["topology"] if options["topology"] else "", names_table()))
        return 2
    for command in SETTING.commands:
        if command.topology not in TOPOLOGIES:
            refuse("unknown topology '%s'" % command.topology)
    # Thousands of state copies: on a memory file system when there is one.
    SETTING.scratch = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else "/tmp"
    SETTING.work = tempfile.mkdtemp(prefix="kdx-fault-sweep-", dir=SETTING.scratch)
    SETTING.started = time.monotonic()
    jobs = int(options["jobs"])
    context = multiprocessing.get_context("fork")
    try:
        try:
            results, results2 = sweep(context, jobs)
        except Stop as stop:
            sys.stderr.write("%s\n" % stop)
            return 2
    finally:
        shutil.rmtree(SETTING.work, ignore_errors=True)
    with open(options["details"], "w") as written:
        written.write("".join(r.details for r in sorted(results + results2, key=sort_key) if r.details))
    print(summary(results, SETTING.commands), end="")
    if options["double"]:
        print()
        print("With a second fault after the first, in runs that ended with the completion line:")
        print(summary(results2, SETTING.commands), end="")
    broken = sorted((r for r in results + results2 if judge.breaks_rules(r.outcome, r.foreign)), key=sort_key)
    with open(options["failures"], "w") as written:
        written.write("".join(r.row() + "\n" for r in broken))
    print("%d faulted runs%s of %d commands in %d s, %d breaking the rules"
          % (len(results), " and %d with two faults" % len(results2) if options["double"] else "",
             len(SETTING.commands), time.monotonic() - SETTING.started, len(broken)))
    claimed = [r for r in results + results2 if r.held + r.false > 0]
    print("The claims of the completion lines of %d runs: %d held, %d false"
          % (len(claimed), sum(r.held for r in claimed), sum(r.false for r in claimed)))
    if options["check"] and broken:
        sys.stderr.write("".join(r.row() + "\n" for r in broken))
        return 1
    return 0


def sort_key(result):
    first = result.index.split("+")[0]
    return result.topology, result.name, int(first), result.row()


def sweep(context, jobs):
    """The stages: each topology loaded and proved, each command prepared, its faulted runs, and
    with --double the second faults."""
    names = sorted({command.topology for command in SETTING.commands})
    with context.Pool(jobs) as pool:
        loads = dict(each_at_once(pool, load_topology, names))
    # The configuration a state holds, one query per table, read once.
    db = sqlite3.connect(os.path.join(SETTING.work, "topology.%s" % names[0], "seed.db"))
    SETTING.sections = states.signature_sections(db)
    db.close()
    with context.Pool(jobs) as pool:
        each_at_once(pool, prove_read_only, names)
        SETTING.commands = sorted(each_at_once(pool, functools.partial(prepare, loads=loads), SETTING.commands),
                                  key=lambda c: c.number)
    faults = [(c.number, fault, None) for c in SETTING.commands for fault in c.faults]
    with context.Pool(jobs) as pool:
        results = run_stage(pool, faults)
    results2 = []
    if SETTING.double:
        with context.Pool(jobs) as pool:
            results2 = run_stage(pool, second_faults(results))
    return results, results2

