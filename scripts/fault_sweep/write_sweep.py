"""The write sweep: the write commands scripts/fault-sweep-commands lists, their clean runs, their
faulted runs with their outcomes, and the second faults of --double."""
import difflib
import hashlib
import os
import shutil
import sqlite3
from dataclasses import dataclass
from typing import Optional

from fault_sweep import base, judge, reads, runs, writes
from fault_sweep import state as states
from fault_sweep.base import (ROOT, SETTING, TOPOLOGIES, Command, Stop, clean_run, command_folder, faulted_run,
                              faults_on, inspect, opened, progress_line, reproduction, shell_words, sim,
                              topology_seed)

WHAT = "Faults each request of the write commands that scripts/fault-sweep-commands lists"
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
  as changed differs from before (one that already held what the command writes, as the clean
  run leaves it, was not changed, whatever was sent to it). A line that says
  what was done is not known describes the state only when every claim it makes holds;
- the writes it carried out (configuration writes the controller accepted, in order, byte for
  byte but for the fresh signature of a new logical drive) are the first N writes of the clean
  run, N from 0 to all of them. A write past that prefix was composed from something the clean
  run never read, so it is a wrong write, unless the run ends with exit 1 in the old state:
  then it took back what it had made. A command of several targets goes on to the targets after
  a failed one, so its writes are the clean run's in their order with the failed targets' left
  out: a write that is not one of those is a wrong write. A write of the redundant-controller
  parameters sent through the box's other controller, as that controller's own record (its slot
  bit and the two controllers' identifiers in their places for it) with the same settings, is
  the clean run's write: a controller whose identify failed takes no write;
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
was done, or that it is not known, wherever the state changed, but where the second fault is a
garbage reply to a record that carries no check of its own (the controller parameters, the
monitor and performance status): read back after the first fault, such a reply, which the
program cannot tell from a true one, may show a target the command changed as it was, and the
line built from it leave that target out.
The sample faults only a command's write requests (refused; of the same opcode the first two,
since a stop at a later one repeats the stop at the second), the first read after each write
and the reads its line guards (garbage reply), after one clean run. The full sweep faults every
request the clean run sent with all four. With --double, the sample takes of each command one
run that ended with the completion line, and its second fault is a refusal of the first request
of each opcode after the first fault. --from-first-write leaves out the requests before the
first write, whose fault stops the command before anything is done; with --double it is the
shorter way to the second faults of every command.
"""
COMMANDS_FILE = "scripts/fault-sweep-commands"
LABELS = ("refusal", "library failure", "4-byte reply", "garbage reply")
SECOND_FAULTS = ("refusal", "garbage reply")
READ_ONLY_LINE = "ctrl all show config detail"
OUTCOMES = judge.OUTCOMES
# The summary's columns past the outcomes: a heading and the runs it counts.
COLUMNS = (("wrong write", lambda result: result.foreign > 0),)


def topologies():
    return TOPOLOGIES


# The commands the options keep: topology, family, name, setup and line, trimmed.
def read_commands(sample, only, topology):
    kept, seen = [], set()
    with open(os.path.join(ROOT, COMMANDS_FILE)) as listing:
        for row in listing:
            if row.startswith("#") or not row.strip():
                continue
            fields = [part.strip() for part in row.rstrip("\n").split("|")]
            fields += [""] * (6 - len(fields))
            top, family, name, setup, line, guarded = fields[:6]
            if topology and top != topology or only and name != only:
                continue
            if sample:
                if (top, family) in seen and not guarded:
                    continue
                seen.add((top, family))
            kept.append(Command(len(kept) + 1, top, family, name, setup, line,
                                guarded={read.strip() for read in guarded.split(",") if read.strip()}))
    return kept


def topologies_of(options):
    """The topologies the commands the options keep run on."""
    names = sorted({c.topology for c in read_commands(options["sample"], options["only"], options["topology"])})
    for name in names:
        if name not in TOPOLOGIES:
            raise Stop("fault-sweep: unknown topology '%s' in %s" % (name, COMMANDS_FILE))
    return names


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


def commands(options, pool, each_at_once):
    """The commands the options keep; each topology they run on proved read-only first."""
    each_at_once(pool, prove_read_only, topologies_of(options))
    return read_commands(options["sample"], options["only"], options["topology"])


def faults_of(requests, guarded):
    """The faulted runs to make of a clean run's requests; guarded: the reads the sample faults too."""
    made, first_write, nth, read_taken, written = [], False, 0, True, {}
    for request in requests:
        if request.write:
            first_write, read_taken = True, False
            written[(request.kind, request.opcode)] = nth = written.get((request.kind, request.opcode), 0) + 1
        if SETTING.from_first_write and not first_write:
            continue
        taken = not SETTING.sample or (request.write and nth <= 2) or request.what() in guarded
        if not taken and not request.write and request.direction in (1, 81):
            taken, read_taken = not read_taken, True
        if not taken:
            continue
        # The stand-in carries out a write whatever a reply fault makes of its answer, and a
        # write's answer carries no data: the sample leaves out these repeats of the clean run,
        # and takes one kind of failed command for a write, one kind of failed read for a read.
        made += faults_on(request, ("refusal" if request.write else "garbage reply",) if SETTING.sample else LABELS)
    return made


def prepare(command, loads):
    """The command's folder: its seed (the topology after the setup lines, with an empty request
    log), the old and new signatures, its clean runs, the lines that reproduce a faulted run, and
    the faulted runs to make."""
    progress_line("clean runs of command %d of %d, %s: %s" % (command.number, len(SETTING.commands),
                                                             command.topology, command.name))
    reproduce = command_folder(command, loads)
    seed = topology_seed(command.topology)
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
    command.shown = SETTING.shown_cli + shell_words(command.line) + " </dev/null"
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
    command.faults = faults_of(runs.requests_of(command.clean_state, SETTING.writes_filter), command.guarded)
    return command


@dataclass
class Result(base.Result):
    foreign: int  # writes past the clean run's prefix
    held: int  # claims of its completion lines that hold
    false: int  # and those that are false
    said: str  # its first error line
    details: str = ""
    # For --double: the name it is taken in the order of, its command, the first fault, the
    # requests after it and how it ended.
    next: Optional[tuple] = None

    def broken(self):
        return judge.breaks_rules(self.outcome, self.foreign)


def read_back_garbled(outcome, second):
    """The outcome of a run, given its second fault: a garbage reply to a record that carries no
    check of its own (reads.UNCHECKED_RECORDS) is an answer the program cannot tell from the
    controller's. Read back after the first fault, it may show a target the command changed as it
    was, so that the line leaves that target out: a state half made and untold of its making."""
    if outcome != "HALF-MADE, UNREPORTED" or second is None or second.label != reads.GARBAGE:
        return outcome
    return judge.GARBLED_READ_BACK if (second.kind, int(second.opcode, 16)) in reads.UNCHECKED_RECORDS else outcome


def fault_one(job):
    """One faulted run of a command: the fault on its request, and with a second fault, that one on
    a request after it."""
    number, first, second = job
    command = SETTING.commands[number - 1]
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
    # All of a run's faults go in one call; the state is read where the run left it and copied
    # nowhere.
    database, run, found = faulted_run(command, given)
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
    outcome = read_back_garbled(outcome, second)
    foreign = len(past) if counted else 0
    result = Result(command.topology, command.name, index, what, label, outcome, foreign,
                    sum(v.startswith("true: ") for v in verdicts), sum(v.startswith("FALSE CLAIM ") for v in verdicts),
                    output.first_error())
    if result.broken():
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
                result.foreign)] + reproduction(command, first, second, passed)
    lines += ["--- output:"] + run.text().splitlines()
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
            made += [(number, first, fault)
                     for fault in faults_on(request, ("refusal",) if SETTING.sample else SECOND_FAULTS)]
    return made


def closing_lines(results, results2):
    """What the write sweep adds below its tables: the claims of the completion lines."""
    claimed = [r for r in results + results2 if r.held + r.false > 0]
    return ["The claims of the completion lines of %d runs: %d held, %d false"
            % (len(claimed), sum(r.held for r in claimed), sum(r.false for r in claimed))]
