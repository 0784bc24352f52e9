"""What the write sweep and the read sweep share: the setting every worker inherits, the topologies,
the faults a request can be given, a command with its folder and seed, and the runs on a copy of a
seed."""
import os
import shlex
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field, fields

from fault_sweep import runs
from fault_sweep import state as states

ROOT = states.ROOT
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
SHIPPED_TOPOLOGIES = "sim/topologies"
# The topologies the end-to-end tests load, beside their tests.
FIXTURE_TOPOLOGIES = "tests/e2e"
# label: kdxsim fault settings. A check condition whose sense asks for a retry (unit attention, or
# not ready and becoming ready) would be sent again for minutes: the one here does not.
FAULTS = {
    "refusal": "command=4",
    "library failure": "status=0x80000001",
    "4-byte reply": "reply=short length=4",
    "garbage reply": "reply=garbage",
    "check condition": "scsi=2 key=4 asc=0x44",
    "buffer overrun": "status=0x8000000D",
    "buffer underrun": "status=0x8000000C",
    "invalid field in CDB": "scsi=2 key=5 asc=0x24",
    "invalid field in parameter list": "scsi=2 key=5 asc=0x26",
}
# A fault on the earlier requests of the same opcode that changes nothing: a reply cut to more than
# it holds.
PASS_THROUGH = ["reply=short", "length=0xFFFFFFFF"]


def topologies_in(folder):
    """The topologies of a folder of the repository, by their file names."""
    found = {}
    for name in sorted(os.listdir(os.path.join(ROOT, folder))):
        if name.endswith(".json"):
            found[name[:-len(".json")]] = "%s/%s" % (folder, name)
    return found


def shipped_topologies():
    """The topologies that come with the stand-in, by their file names."""
    return topologies_in(SHIPPED_TOPOLOGIES)


def fixture_topologies():
    """The topologies of the end-to-end tests, by their file names."""
    return topologies_in(FIXTURE_TOPOLOGIES)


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
    topologies: dict = field(default_factory=dict)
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


def faults_on(request, labels):
    """The faulted runs of one request, one for each fault label."""
    return [Fault(request.seq, request.kind, "0x%02X" % request.opcode, request.earlier, request.what(), label)
            for label in labels]


@dataclass
class Command:
    number: int
    topology: str
    family: str
    name: str
    setup: str
    line: str
    # The reads the write sweep's sample faults too, named as a faulted run names its request.
    guarded: set = field(default_factory=set)
    folder: str = ""
    reproduce: str = ""  # the lines that make the command's seed on a fresh state
    shown: str = ""  # the command line as a reproduction runs it, with its standard input
    old: str = ""  # the seed's signature
    new: str = ""  # the clean run's
    seed_locks: list = field(default_factory=list)
    clean_writes: list = field(default_factory=list)
    entered: str = None  # the lines a console run reads, or None for a command line
    clean: runs.Run = None  # the clean run itself
    faults: list = field(default_factory=list)
    needed: dict = field(default_factory=dict)  # a read's position: why the listing needs it, or None
    faulted_reads: dict = field(default_factory=dict)  # a read's position: the read, as the judge tells reads

    @property
    def seed(self):
        return os.path.join(self.folder, "seed.db")

    @property
    def clean_state(self):
        return os.path.join(self.folder, "clean", "state.db")


@dataclass
class Result:
    """A faulted run: the command, the request faulted and how, and how the run ended; each mode
    adds what it counts."""
    topology: str
    name: str
    index: str
    what: str
    label: str
    outcome: str

    def row(self):
        """The run as a line of --failures: its fields in order, but its details and what follows."""
        return "\t".join(str(getattr(self, f.name)) for f in fields(self) if f.name not in ("details", "next"))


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


def run_on(seed, line, folder, entered=None):
    """A run of a command line (or of a console with the lines entered) on a copy of a seed in the
    folder, and what the state holds after it."""
    database = place_state(seed, folder)
    run = runs.run_line(SETTING.programs, folder, line, entered)
    return run, inspect(database)


def clean_run(seed, line, folder):
    """Runs a command line on a copy of a seed in the folder; stops the sweep if it fails."""
    run, found = run_on(seed, line, folder)
    if run.status != 0 or run.held:
        raise Stop("fault-sweep: the clean run of '%s' failed:\n%s" % (line, run.text()))
    return found


def load_topology(name):
    """Loads a topology into a new seed; the shell lines that do the same in the folder $d."""
    progress_line("loading topology %s" % name)
    source = SETTING.topologies[name]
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


def topology_seed(name):
    return os.path.join(SETTING.work, "topology." + name, "seed.db")


def command_folder(command, loads):
    """Makes the command's folder and the lines that make its topology on a fresh state."""
    command.folder = os.path.join(SETTING.work, "command.%d" % command.number)
    os.makedirs(command.folder, exist_ok=True)
    return ["# from the repository root",
            'd=$(mktemp -d "%s/kdx-reproduce-XXXXXX") && : >"$d/TSLKDX_MUTEX"' % SETTING.scratch,
            'export LD_LIBRARY_PATH="%s" KDXSIM_DB="$d/state.db" KDXXE_LOCK_FILES_DIR="$d/"'
            % SETTING.shown_library] + loads[command.topology]


def reproduction(command, first, second=None, passed=0):
    """The lines that reproduce a faulted run of the command on a fresh state."""
    lines = ["--- reproduce:", command.reproduce] + first.shown(first.skip)
    if second:
        lines += second.shown(passed)
    return lines + ['%s; echo "exit $?"' % command.shown]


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


def faulted_run(command, given):
    """A run of the command on a copy of its seed with the faults given (one kdxsim call), and the
    state as the run left it, read where it lies."""
    folder = run_folder()
    database = place_state(command.seed, folder)
    sim(database, ["fault"] + given[1:])
    run = runs.run_line(SETTING.programs, folder, command.line, command.entered)
    return database, run, inspect(database, fold=False)
