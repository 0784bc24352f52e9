"""The fault sweep: its options, the stages of its runs and the table of how they ended, for the
write commands and, with --reads, for the show commands."""
import functools
import multiprocessing
import os
import re
import shutil
import sqlite3
import sys
import tempfile
import time

from fault_sweep import read_sweep, runs, write_sweep
from fault_sweep import state as states
from fault_sweep.base import ROOT, SETTING, Stop, load_topology, progress_line, topology_seed

USAGE = """\
Usage: scripts/fault-sweep.py [--sample] [--double] [--from-first-write] [--check] [--jobs N]
                              [--failures FILE] [--details FILE] [--only COMMAND] [--topology NAME]
                              [build directory]
       scripts/fault-sweep.py --reads [--sample] [--fixtures] [--check] [--jobs N] [--failures FILE]
                              [--details FILE] [--only COMMAND LINE] [--topology NAME]
                              [build directory]
       scripts/fault-sweep.py [--reads] --list [build directory] | --help
Faults each request of the write commands that scripts/fault-sweep-commands lists, one at a time,
each command on its simulated topology after its setup lines, and prints per command how the
faulted runs ended; progress goes to standard error. With --reads, the same for the show commands
on every topology in sim/topologies (and tests/e2e with --fixtures), each judged against its clean
listing. The build directory
(build by default) holds kdxcli and kdxsim.
  --reads             the show commands instead of the write commands
  --sample            the CI subset: of the writes, the first command of each family on each
                      topology and those with guarded reads, their write requests, the first read
                      after each write and the guarded reads; of the reads, four commands on one
                      topology and the first request of each opcode
  --fixtures          the topologies of the end-to-end tests (tests/e2e) as well (reads)
  --double            faults again, after the first fault, each run that ended with the
                      completion line (writes)
  --from-first-write  faults only the requests from the clean run's first write on (writes)
  --check             exits 1 when a run breaks the rules below
  --jobs N            runs N at once (all the processors by default)
  --failures FILE     lists the runs that break the rules, one a line
  --details FILE      adds their output (a read: against the clean run's, with the devices it
                      hid and the values it showed falsely), their writes past the clean run's,
                      the claims of their completion lines and the lines that reproduce each on
                      a fresh state
  --only COMMAND      keeps the commands of that name (a read: that command line),
  --topology NAME     those of that topology
  --list              prints each command's name with its topologies (the reads: after their
                      clean runs, which the build directory's programs make)
"""


def each_at_once(pool, work, items):
    """The results of the work on each item, --jobs at once; a stop in any stops the sweep."""
    return list(pool.imap_unordered(work, items, chunksize=1))


def run_stage(pool, jobs, work):
    """The faulted runs of a stage, with the runs done shown as they end."""
    results, every, shown = [], 1 if sys.stderr.isatty() else 30, time.monotonic()
    pending = pool.imap_unordered(work, jobs, chunksize=1)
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


def summary(results, commands, mode):
    """The table of how the runs ended, per command and in all: the mode's outcomes, its columns and
    the runs that broke the rules."""
    got, runs_of, counted, bad, width = {}, {}, {}, {}, 0
    for result in results:
        row = "%s: %s" % (result.topology, result.name)
        outcome = result.outcome.split(" (")[0]
        for name in (row, "all"):
            got[(name, outcome)] = got.get((name, outcome), 0) + 1
            runs_of[name] = runs_of.get(name, 0) + 1
            for heading, counts in mode.COLUMNS:
                if counts(result):
                    counted[(name, heading)] = counted.get((name, heading), 0) + 1
            if result.broken():
                bad[name] = bad.get(name, 0) + 1
        width = max(width, len(row))
    width = max(width, 3)
    used = [o for i, o in enumerate(mode.OUTCOMES) if i < 3 or got.get(("all", o), 0) > 0]
    headings = [heading for heading, _ in mode.COLUMNS] + ["broken"]

    def line(name):
        values = [got.get((name, o), 0) for o in used] + [counted.get((name, h), 0) for h, _ in mode.COLUMNS]
        values.append(bad.get(name, 0))
        return "%-*s | %5d%s\n" % (width, name, runs_of.get(name, 0),
                                   "".join(" | %*d" % (len(h), v) for h, v in zip(used + headings, values)))
    text = "%-*s | %5s%s\n" % (width, "command", "runs", "".join(" | " + h for h in used + headings))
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
    options = {"reads": False, "sample": False, "fixtures": False, "double": False, "from_first_write": False,
               "check": False, "list": False, "jobs": str(len(os.sched_getaffinity(0))), "failures": os.devnull,
               "details": os.devnull, "only": "", "topology": ""}
    flags = {"--reads": "reads", "--sample": "sample", "--fixtures": "fixtures", "--double": "double",
             "--from-first-write": "from_first_write", "--check": "check", "--list": "list"}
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
            sys.stdout.write(USAGE + "\nThe write commands:\n" + write_sweep.RULES + "\nThe show commands (--reads):\n"
                             + read_sweep.RULES)
            sys.exit(0)
        else:
            refuse("unknown option %s" % option, usage=True)
    if len(rest) > 1:
        refuse("one build directory at most, not: %s" % " ".join(rest), usage=True)
    if not re.fullmatch(r"[1-9][0-9]*", options["jobs"]):
        refuse("--jobs takes a number of runs at once, not '%s'" % options["jobs"])
    if options["reads"] and (options["double"] or options["from_first_write"]):
        refuse("--double and --from-first-write fault writes; the show commands make none", usage=True)
    if options["fixtures"] and not options["reads"]:
        refuse("--fixtures adds topologies to the show commands; the write commands name their own", usage=True)
    options["build"] = rest[0] if rest else "build"
    return options


def set_up(options, mode):
    """The setting of the workers: the programs of the build directory, the options, the topologies."""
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
    SETTING.topologies = mode.topologies()
    if options["topology"] and options["topology"] not in SETTING.topologies:
        refuse("unknown topology '%s'; the topologies: %s"
               % (options["topology"], ", ".join(sorted(SETTING.topologies))))
    # Thousands of state copies: on a memory file system when there is one.
    SETTING.scratch = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else "/tmp"
    SETTING.work = tempfile.mkdtemp(prefix="kdx-fault-sweep-", dir=SETTING.scratch)
    SETTING.started = time.monotonic()


def names_table(commands):
    """Each command name with the topologies it runs on, in the order of the commands."""
    order, on = [], {}
    for command in commands:
        if command.name not in on:
            order.append(command.name)
            on[command.name] = []
        on[command.name].append(command.topology)
    width = max([34] + [len(name) + 1 for name in order])
    return "".join("%-*s %s\n" % (width, name, ", ".join(on[name])) for name in order)


def main(arguments):
    os.chdir(ROOT)
    options = parse(arguments)
    mode = read_sweep if options["reads"] else write_sweep
    if options["list"] and not options["reads"]:
        sys.stdout.write(names_table(write_sweep.read_commands(False, "", "")))
        return 0
    set_up(options, mode)
    jobs = int(options["jobs"])
    context = multiprocessing.get_context("fork")
    try:
        try:
            results, results2 = sweep(context, jobs, mode, options)
        except Stop as stop:
            sys.stderr.write("%s\n" % stop)
            return 2
    finally:
        shutil.rmtree(SETTING.work, ignore_errors=True)
    if results is None:
        return 0 if options["list"] else 2
    with open(options["details"], "w") as written:
        written.write("".join(r.details for r in sorted(results + results2, key=sort_key) if r.details))
    print(summary(results, SETTING.commands, mode), end="")
    if options["double"]:
        print()
        print("With a second fault after the first, in runs that ended with the completion line:")
        print(summary(results2, SETTING.commands, mode), end="")
    broken = sorted((r for r in results + results2 if r.broken()), key=sort_key)
    with open(options["failures"], "w") as written:
        written.write("".join(r.row() + "\n" for r in broken))
    print("%d faulted runs%s of %d commands in %d s, %d breaking the rules"
          % (len(results), " and %d with two faults" % len(results2) if options["double"] else "",
             sum(1 for c in SETTING.commands if c.faults), time.monotonic() - SETTING.started, len(broken)))
    for line in mode.closing_lines(results, results2):
        print(line)
    if options["check"] and broken:
        sys.stderr.write("".join(r.row() + "\n" for r in broken))
        return 1
    return 0


def sort_key(result):
    first = result.index.split("+")[0]
    return result.topology, result.name, int(first), result.row()


def sweep(context, jobs, mode, options):
    """The stages: each topology loaded, the mode's commands and their clean runs, their faulted
    runs, and with --double the second faults. No results when no command is kept, or for --list."""
    names = mode.topologies_of(options)
    if not names:
        return no_command(options, mode), []
    with context.Pool(jobs) as pool:
        loads = dict(each_at_once(pool, load_topology, names))
    # The configuration a state holds, one query per table, read once.
    db = sqlite3.connect(topology_seed(names[0]))
    SETTING.sections = states.signature_sections(db)
    db.close()
    with context.Pool(jobs) as pool:
        SETTING.commands = mode.commands(options, pool, each_at_once)
    # A new pool, whose workers inherit the commands.
    with context.Pool(jobs) as pool:
        SETTING.commands = sorted(each_at_once(pool, functools.partial(mode.prepare, loads=loads), SETTING.commands),
                                  key=lambda c: c.number)
    if not any(c.faults for c in SETTING.commands):
        return no_command(options, mode), []
    if options["list"]:
        sys.stdout.write(names_table([c for c in SETTING.commands if c.faults]))
        return None, []
    faults = [(c.number, fault, None) for c in SETTING.commands for fault in c.faults]
    with context.Pool(jobs) as pool:
        results = run_stage(pool, faults, mode.fault_one)
    results2 = []
    if SETTING.double:
        with context.Pool(jobs) as pool:
            results2 = run_stage(pool, write_sweep.second_faults(results), mode.fault_one)
    return results, results2


def no_command(options, mode):
    """Says that the options keep no command, with the names there are; no results."""
    table = names_table(write_sweep.read_commands(False, "", "")) if mode is write_sweep else ""
    sys.stderr.write("fault-sweep: no command%s is%s%s%s\n"
                     % ("" if options["reads"] else " of %s" % write_sweep.COMMANDS_FILE,
                        " named '%s'" % options["only"] if options["only"] else "",
                        " on topology '%s'" % options["topology"] if options["topology"] else "",
                        "; the names and their topologies:\n" + table if table else " (--list names them)"))
    return None
