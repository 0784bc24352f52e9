"""A run of kdxcli on a state file of the simulated controllers, with a lock of its own, and what a
state holds after it: the faults not taken, the configuration, the storage systems' lock holders
and the configuration writes the controllers accepted.

Each run forks two programs, the stand-in's tool and kdxcli: on a busy machine a program's start
costs more than the work the sweep does around it.
"""
import ctypes
import hashlib
import os
import re
import select
import sqlite3
import subprocess
from dataclasses import dataclass

from fault_sweep import state as states

LOCK_FILE = "TSLKDX_MUTEX"
TIME_LIMIT = 120
TIMED_OUT = 124
# semctl's commands.
IPC_RMID, GETVAL = 0, 12
_libc = ctypes.CDLL(None, use_errno=True)


@dataclass
class Programs:
    """The programs a run starts, from one build directory."""
    cli: str
    sim: str


def sim_tool(programs, database, arguments):
    """Runs the stand-in's tool on a state file; its output is dropped, a failure raised."""
    subprocess.run([programs.sim] + list(arguments), env=dict(os.environ, KDXSIM_DB=database),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)


# The instance lock is a semaphore set keyed by its lock file (ftok with id 0). Each run gets a lock
# file whose key no set on the machine has yet, and the set its run made is removed after.
def lock_key(path):
    found = os.stat(path)
    return ((found.st_dev & 0xFF) << 16) | (found.st_ino & 0xFFFF)


def set_of_key(key):
    """The id of the semaphore set of the key, None when there is none: asked of the kernel by the
    key, since a listing of every set read while other runs make and remove theirs can miss one."""
    found = _libc.semget(key, 1, 0)
    return None if found < 0 else found


def fresh_lock(folder):
    """Makes the folder's lock file, renamed aside and made again while a set holds its key."""
    path = os.path.join(folder, LOCK_FILE)
    for attempt in range(20):
        open(path, "w").close()
        key = lock_key(path)
        if set_of_key(key) is None:
            break
        os.rename(path, os.path.join(folder, "taken.%d" % attempt))
    return key


@dataclass
class Run:
    status: int
    out: bytes
    err: bytes
    held: bool  # the run left the instance lock taken

    def text(self):
        return (self.out + self.err).decode("utf-8", "replace")


def wait_within(process, seconds):
    """The process's exit status, or TIMED_OUT when it had not ended within the seconds given and
    was stopped. Its end is waited for on a descriptor of the process: a wait with a time limit
    would poll, each poll a sleep of up to 50 ms."""
    ending = os.pidfd_open(process.pid)
    try:
        if select.select([ending], [], [], seconds)[0]:
            return process.wait()
    finally:
        os.close(ending)
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    return TIMED_OUT


def run_line(programs, folder, line, entered=None):
    """Runs a command line on the folder's state.db, the folder also its lock folder. The line is
    split at blanks, as a shell splits an unquoted word. With lines entered, the program runs as a
    console that reads them from standard input instead."""
    key = fresh_lock(folder)
    environment = dict(os.environ, KDXXE_LOCK_FILES_DIR=folder + "/", KDXSIM_DB=os.path.join(folder, "state.db"))
    out, err = os.path.join(folder, "out"), os.path.join(folder, "err")
    words, source = line.split(), os.devnull
    if entered is not None:
        words, source = [], os.path.join(folder, "in")
        with open(source, "w") as console:
            console.write(entered)
    with open(out, "wb") as stdout, open(err, "wb") as stderr, open(source, "rb") as stdin:
        process = subprocess.Popen([programs.cli] + words, env=environment, stdin=stdin, stdout=stdout, stderr=stderr)
        status = wait_within(process, TIME_LIMIT)
    # Ended by a signal: the status a shell gives it.
    if status < 0:
        status = 128 - status
    held = False
    found = set_of_key(key)
    if found is not None:
        held = _libc.semctl(found, 0, GETVAL) > 0
        _libc.semctl(found, 0, IPC_RMID)
    with open(out, "rb") as stdout, open(err, "rb") as stderr:
        return Run(status, stdout.read(), stderr.read(), held)


def write_filter(root):
    """The SQL condition on the request log that holds for a configuration write, as
    scripts/write-requests.sh gives it to the shell scripts."""
    with open(os.path.join(root, "scripts", "write-requests.sh")) as script:
        return re.search(r'export WRITE_FILTER="([^"]*)"', script.read()).group(1)


@dataclass
class Inspection:
    faults_left: int  # uses of faults not taken
    state: str  # the configuration
    locks: list  # each storage system's lock holder
    writes: list  # the accepted configuration writes, in order

    def signature(self):
        return hashlib.md5(self.state.encode("utf-8", "surrogateescape")).hexdigest()


# A write as the sweep compares it, without what is made afresh on every run: the signature a new
# logical drive's record starts with, the elapsed part of the lights blinking already, which the
# clock moves, and the access key an access-list write presents, which it presents again without a
# key when the key is refused.
WRITE_TEXT = ("call || ' ' || direction || ' ' || (opcode & 255) || ' ' || unit || ' ' || detail || ' ' || cdb || ' '"
              " || CASE WHEN call = 'scsi' AND (opcode & 255) = 135 THEN substr(hex(data), 1, 8) || substr(hex(data), 25)"
              " WHEN call <> 'bmic' THEN hex(data) WHEN opcode = 81 THEN substr(hex(data), 9)"
              " WHEN opcode = 22 THEN substr(hex(data), 1, 8) || substr(hex(data), 17) ELSE hex(data) END")


def open_state(path, fold=False):
    """A state file, its texts read as they are stored, whatever their bytes. Opened to fold, it
    folds the journal a run leaves beside it into the file when it is closed, so that the file can
    then be copied alone; else it is opened for reading only, which writes nothing."""
    db = sqlite3.connect(path) if fold else states.read_only(path)
    db.text_factory = lambda value: value.decode("utf-8", "surrogateescape")
    return db


def inspect(path, sections, writes_filter, fold=True):
    """What the state file holds."""
    db = open_state(path, fold)
    try:
        (left,), = db.execute("SELECT ifnull(sum(remaining), 0) FROM faults")
        (locks,), = db.execute("SELECT ifnull(group_concat(lock_holder, ' '), '') FROM storage_systems")
        writes = ["" if value is None else value for (value,) in db.execute(
            "SELECT %s FROM request_log WHERE %s AND result = 0 AND scsi_status = 0 AND command_status = 0"
            " ORDER BY seq" % (WRITE_TEXT, writes_filter))]
        return Inspection(left, states.signature_of(db, sections), locks.split(), writes)
    finally:
        db.close()


@dataclass
class Request:
    seq: int
    kind: str  # as a fault names it: bmic or scsi
    opcode: int
    direction: int
    write: bool
    earlier: int  # the earlier requests of its kind and opcode
    cdb: str  # a SCSI request's CDB in hexadecimal
    handle: int  # the library's handle of what it was sent to
    detail: int  # a BMIC request's detail word and unit
    unit: int

    def what(self):
        role = "write" if self.write else "read" if self.direction in (1, 81) else "other"
        return "%s 0x%02X %s %d" % (self.kind, self.opcode, role, self.earlier + 1)


def requests_of(path, writes_filter, after=0):
    """The requests of a run's log that a fault can reach, from the one after the position given."""
    db = open_state(path)
    try:
        rows = db.execute("SELECT seq, CASE call WHEN 'bmic' THEN 'bmic' ELSE 'scsi' END, opcode & 255, direction, %s,"
                          " cdb, handle, detail, unit FROM request_log WHERE call IN ('bmic', 'scsi', 'passthru')"
                          " ORDER BY seq" % writes_filter).fetchall()
    finally:
        db.close()
    seen, found = {}, []
    for seq, kind, opcode, direction, write, *sent in rows:
        earlier = seen.get((kind, opcode), 0)
        seen[(kind, opcode)] = earlier + 1
        if seq > after:
            found.append(Request(seq, kind, opcode, direction, bool(write), earlier, *sent))
    return found


def log_after(path, after):
    """The requests logged after the position given, with their answers, a line each."""
    db = open_state(path)
    try:
        return ["|".join("" if value is None else str(value) for value in row) for row in db.execute(
            "SELECT call, direction, opcode, detail, unit, cdb, result, scsi_status, command_status"
            " FROM request_log WHERE seq > ? ORDER BY seq", (after,))]
    finally:
        db.close()
