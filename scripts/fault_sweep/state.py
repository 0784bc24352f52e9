"""What the fault sweep reads from a state file of the simulated controllers: its configuration
(the sweep's signature of a state) and whether the claims of a completion line ("Completed before
the failure: ...", "Completed after the failure: ...") hold against the state before the run and
the state after it.

The states are read as the controllers hold them, not through kdxcli: a line the shell built from
a plan rather than from its read back is caught here. scripts/fault-sweep-state.py is this
module's command line.
"""
import functools
import os
import re
import sqlite3
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# What is no configuration: the request log, the faults, and the pacing and page pointers that only
# reads move. A storage system's lock holder is judged on its own.
SKIPPED_TABLES = ("request_log", "faults", "sqlite_sequence", "transformation_pace", "erase_pace", "erase_progress")
MOVED_BY_READS = ("transformation_reads", "unready_polls", "revision_offset", "lock_holder")
# The locating lights' record starts with the clock reading of its write and its elapsed part, which
# the clock moves; a running erase's word rises with the drive's status reads.
MAINTENANCE_BYTES = ("CASE kind WHEN 'maintenance' THEN hex(substr(bytes, 9, 4)) || hex(substr(bytes, 17))"
                     " ELSE hex(bytes) END")
ERASE_WORD = "CASE WHEN erase_word & 7 IN (1, 2) THEN 'running ' || (erase_word & 224) ELSE erase_word END"
# The maintenance record: 16 bytes of clock, duration and elapsed part, a flag byte per drive, and
# past those, on a controller of many drives, one more per drive.
MAINTENANCE_HEAD = 16
FIXED_FLAGS = 256


def configuration_tables(db):
    return [row[0] for row in db.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN (%s) ORDER BY name"
        % ", ".join("'%s'" % table for table in SKIPPED_TABLES))]


def row_text(db, table):
    """The expression that makes one text of a row of the table, without what reads move."""
    columns = []
    for (name,) in db.execute("SELECT name FROM pragma_table_info(?)", (table,)):
        if name in MOVED_BY_READS:
            continue
        if table == "controller_records" and name == "bytes":
            columns.append(MAINTENANCE_BYTES)
        elif name == "erase_word":
            columns.append(ERASE_WORD)
        else:
            columns.append("quote(%s)" % name)
    return " || '|' || ".join(columns)


def signature_sections(db):
    """Each configuration table with the expression of its rows' texts, read once from a state's
    schema: every state of the simulated controllers has the same tables."""
    return [(table, row_text(db, table)) for table in configuration_tables(db)]


def signature_of(db, sections):
    """The configuration a state holds, a line a row under a line for each table."""
    text = []
    for table, row in sections:
        text.append("## %s\n" % table)
        text.extend("%s\n" % value for (value,) in db.execute("SELECT %s FROM %s ORDER BY rowid" % (row, table)))
    return "".join(text)


def read_only(path):
    """A connection to a state file that writes nothing to it, not even on closing."""
    return sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(os.path.abspath(path)), uri=True)


class State:
    """A state file, opened for reading only."""

    def __init__(self, path):
        if not os.path.isfile(path):
            raise OSError("no state file %s" % path)
        self.db = read_only(path)
        self.tables = set(configuration_tables(self.db))
        self._texts = {}

    def rows(self, table, where="1", arguments=()):
        """The rows of a table as texts, as the signature has them."""
        if table not in self.tables:
            return ()
        if table not in self._texts:
            self._texts[table] = row_text(self.db, table)
        query = "SELECT %s FROM %s WHERE %s ORDER BY rowid" % (self._texts[table], table, where)
        return tuple(row[0] for row in self.db.execute(query, arguments))

    def values(self, query, arguments=()):
        return [row[0] for row in self.db.execute(query, arguments)]

    def box_names(self):
        return self.values("SELECT box_name FROM storage_systems")


class Configuration:
    """What one controller holds as its listing shows it: logical drives by their shown numbers,
    drives by their addresses, and arrays lettered in the order of their first logical drive, each
    the logical drives that share a data drive, with the spares of all of them."""

    def __init__(self, state, owner):
        self.owner = owner
        db = state.db
        self.address = {}
        for number, port, box, bay in db.execute(
                "SELECT number, port, box, bay FROM physical_drives WHERE controller_id = ?", (owner,)):
            self.address[number] = "%s:%s:%s" % (port, box, bay) if port else "%s:%s" % (box, bay)
        members = {}
        for array, number, role in db.execute(
                "SELECT m.array_id, d.number, m.role FROM array_drives m JOIN physical_drives d ON d.id = m.drive_id"
                " WHERE d.controller_id = ?", (owner,)):
            members.setdefault(array, {"data": set(), "spare": set()}).setdefault(role, set()).add(number)
        self.shown = {}
        self.arrays = []
        for array, number, own in db.execute(
                "SELECT array_id, number, data_drives FROM logical_drives WHERE controller_id = ? ORDER BY number",
                (owner,)):
            self.shown[number + 1] = number
            held = members.get(array, {"data": set(), "spare": set()})
            data = set(int(n) for n in re.findall(r"\d+", own or "")) or set(held["data"])
            group = next((g for g in self.arrays if g["data"] & data), None)
            if group is None:
                group = {"data": set(), "spares": set(), "lds": []}
                self.arrays.append(group)
            group["data"] |= data
            group["spares"] |= held["spare"]
            group["lds"].append(number)
        for index, group in enumerate(self.arrays):
            group["letter"] = letter(index)

    def drive(self, address):
        """The drive's number on the controller, None when no drive has that address. A drive of a
        port the listing leaves out (a parallel SCSI box's) is named by its box and bay alone."""
        for number, held in self.address.items():
            if held == address or (address.count(":") == 1 and held.split(":", held.count(":") - 1)[-1] == address):
                return number
        return None

    def array(self, letter_):
        return next((g for g in self.arrays if g["letter"] == letter_), None)

    def array_of(self, data):
        """The array that holds any of the data drives: the same array, whatever its letter now."""
        return next((g for g in self.arrays if g["data"] & data), None)


def letter(index):
    text = ""
    while True:
        text = chr(ord("A") + index % 26) + text
        if index <= 25:
            return text
        index = index // 26 - 1


def owners_of(state, command):
    """The controllers whose configuration the command line's target holds: a controller, or
    the one that holds a storage system's configuration."""
    target = re.match(r"\s*(?:ctrl|controller)\s+(\S+?)=(\"[^\"]*\"|\S+)", command)
    where, arguments = "1", ()
    if target:
        key, value = target.group(1).lower(), target.group(2).strip('"')
        if key == "slot":
            where, arguments = "slot = ? AND storage_system_id IS NULL", (int(value),)
        elif key == "csn":
            where, arguments = ("chassis_serial = ? OR storage_system_id IN"
                                " (SELECT id FROM storage_systems WHERE chassis_serial = ?)"), (value, value)
        elif key == "ch":
            where, arguments = "storage_system_id IN (SELECT id FROM storage_systems WHERE box_name = ?)", (value,)
    return sorted(set(state.values("SELECT config_owner FROM controllers WHERE " + where, arguments)))


class Judge:
    """Holds the claims against the three states."""

    def __init__(self, before, after, requested, command):
        self.states = [s for s in (before, after, requested) if s]
        self.before, self.after = before, after
        self.owners = owners_of(before, command)

    def configurations(self, state):
        return [Configuration(state, owner) for owner in self.owners]

    def changed(self, slice_of):
        """A target's slice differs from the one before: one that already held what the command
        writes was not changed, whatever was sent to it."""
        return slice_of(self.before) != slice_of(self.after)

    def logical_drive(self, number, done):
        reasons = []
        for then, now in zip(self.configurations(self.before), self.configurations(self.after)):
            was, is_ = number in then.shown, number in now.shown
            if done == "created":
                reasons.append(None if is_ and not was else "it was there before" if was else "it is not there")
            elif done == "deleted":
                reasons.append(None if was and not is_ else "it is still there" if is_ else "it was not there before")
            elif not (was and is_):
                reasons.append("it is not there" if was else "it was not there before")
            else:
                reasons.append(None if self.changed(lambda s, owner=then.owner: self.logical_drive_slice(
                    s, owner, number - 1)) else "it is as it was")
        if not reasons:
            return "no controller of the command holds it"
        return None if None in reasons else "; ".join(reasons)

    @staticmethod
    def logical_drive_slice(state, owner, number):
        """A logical drive's row, with the addresses of its array's data drives and spares."""
        configuration = Configuration(state, owner)
        group = next((g for g in configuration.arrays if number in g["lds"]), {"data": (), "spares": ()})
        addresses = tuple(tuple(sorted(configuration.address.get(n, "?") for n in group[role]))
                          for role in ("data", "spares"))
        return state.rows("logical_drives", "controller_id = ? AND number = ?", (owner, number)) + addresses

    def drive_slice(self, state, owner, address):
        configuration = Configuration(state, owner)
        number = configuration.drive(address)
        if number is None:
            return ("no drive",)
        where = "drive_id IN (SELECT id FROM physical_drives WHERE controller_id = ? AND number = ?)"
        lights = state.values("SELECT bytes FROM controller_records WHERE controller_id = ? AND kind = 'maintenance'",
                              (owner,))
        light = tuple(record[i] for record in lights
                      for i in (MAINTENANCE_HEAD + number, MAINTENANCE_HEAD + FIXED_FLAGS + number) if i < len(record))
        rows = state.rows("physical_drives", "controller_id = ? AND number = ?", (owner, number))
        for table in ("drive_records", "drive_paths", "array_drives"):
            rows += state.rows(table, where, (owner, number))
        return rows + (light,)

    def physical_drive(self, address, done):
        if done not in ("changed", "configured"):
            return "a drive is not %s" % done
        for owner in self.owners:
            if Configuration(self.before, owner).drive(address) is None:
                continue
            if self.changed(lambda s, owner=owner: self.drive_slice(s, owner, address)):
                return None
            return "the drive is as it was"
        return "no controller of the command has that drive"

    def array(self, letter_, done):
        for then, now in zip(self.configurations(self.before), self.configurations(self.after)):
            if done == "created":
                made = now.array(letter_)
                if made and not then.array_of(made["data"]):
                    return None
                continue
            named = then.array(letter_)
            if not named:
                continue
            if done == "deleted":
                if not now.array_of(named["data"]):
                    return None
                return "its drives still hold an array"
            if done in ("changed", "configured"):
                addresses = sorted(then.address[n] for n in named["data"])

                def slice_of(state, owner=then.owner, lds=named["lds"]):
                    drives = tuple(self.drive_slice(state, owner, a) for a in addresses)
                    return drives + state.rows("logical_drives", "controller_id = ? AND number IN (%s)" %
                                               ", ".join(str(n) for n in lds), (owner,))
                return None if self.changed(slice_of) else "the array is as it was"
        return "no array %s%s" % (letter_, " is new" if done == "created" else " was there before")

    def spare(self, address, letter_, added):
        for then, now in zip(self.configurations(self.before), self.configurations(self.after)):
            number = then.drive(address)
            # The array is named as it is after an addition and as it was before a removal.
            named = (now if added else then).array(letter_)
            if number is None or not named:
                continue
            other = (then if added else now).array_of(named["data"])
            old, new = (other, named) if added else (named, other)
            was, is_ = bool(old) and number in old["spares"], bool(new) and number in new["spares"]
            if was != is_ and is_ == added:
                return None
            return "it was%s a spare of that array before, and is%s after" % (
                "" if was else " not", "" if is_ else " not")
        return "no array %s holds data drives on a controller of the command %s" % (
            letter_, "now" if added else "before")

    def controller(self, name, done):
        """A controller named by its slot, or a storage system by its box name: changed or configured."""
        if done not in ("changed", "configured"):
            return "a controller is not %s" % done
        # A controller whose place in the server is known has it after its slot: cabinet, cell, I/O
        # cabinet, bay and chassis.
        slot = re.search(r" in Slot (\d+)(?: \((\d+),(\d+),(\d+),(\d+),(\d+)\))?$", name)
        if slot:
            where = "slot = ? AND storage_system_id IS NULL"
            if slot.group(2):
                where += " AND cabinet = ? AND cell = ? AND io_cabinet = ? AND io_bay = ? AND io_chassis = ?"
            ids = self.before.values("SELECT id FROM controllers WHERE " + where,
                                     tuple(int(number) for number in slot.groups() if number is not None))
            boxes = []
        else:
            box = next((b for s in self.states for b in s.box_names() if b and name.endswith(" in " + b)), None)
            if box is None:
                return "no controller has that name"
            boxes = self.before.values("SELECT id FROM storage_systems WHERE box_name = ?", (box,)) or \
                self.after.values("SELECT id FROM storage_systems WHERE box_name = ?", (box,))
            ids = self.before.values("SELECT id FROM controllers WHERE storage_system_id IN (%s)" %
                                     ", ".join(str(b) for b in boxes))
        if not ids:
            return "no controller has that name"

        def slice_of(state):
            rows = ()
            for box in boxes:
                rows += state.rows("storage_systems", "id = ?", (box,))
                for table in ("initiators", "access_control", "access_entries"):
                    rows += state.rows(table, "storage_system_id = ?", (box,))
            for controller in ids:
                rows += state.rows("controllers", "id = ?", (controller,))
                for table in sorted(state.tables):
                    if table != "controllers" and "controller_id" in state.values(
                            "SELECT name FROM pragma_table_info(?)", (table,)):
                        rows += state.rows(table, "controller_id = ?", (controller,))
            return rows
        return None if self.changed(slice_of) else "nothing of it changed"

    def host_mode(self, identifier, done):
        if done != "changed":
            return "a host mode is not %s" % done

        def slice_of(state):
            return state.rows("initiators", "hex(wwpn) = ? OR trim(access_id) = ?", (identifier, identifier))
        if not slice_of(self.before):
            return "no host has that id"
        return None if self.changed(slice_of) else "the host mode is as it was"

    def claim(self, name, done):
        """None for a true claim, the reason otherwise."""
        spares = re.fullmatch(r"(added to|removed from) the spares of array ([A-Z]+)", done)
        kind = re.fullmatch(r"(logicaldrive|physicaldrive|array) (\S+)", name)
        host = re.fullmatch(r"the host mode of (\S+)", name)
        if spares:
            if not kind or kind.group(1) != "physicaldrive":
                return "only a drive is a spare"
            return self.spare(kind.group(2), spares.group(2), spares.group(1) == "added to")
        if done not in ("created", "deleted", "changed", "configured"):
            return "not a thing the shell does"
        if host:
            return self.host_mode(host.group(1), done)
        if not kind:
            return self.controller(name, done)
        if kind.group(1) == "logicaldrive":
            return self.logical_drive(int(kind.group(2)), done) if kind.group(2).isdigit() else "no number"
        if kind.group(1) == "physicaldrive":
            return self.physical_drive(kind.group(2), done)
        return self.array(kind.group(2), done)


# The shell's own head of the line for the targets a command of several did after its last error,
# which it puts in the place of the catalogue's head.
AFTER_HEAD = "Completed after the failure: "


@functools.lru_cache(maxsize=None)
def catalogue_forms():
    """The completion line's forms as the text catalogue writes them, the done part as a group, each
    also with the head of the line after the failure; and the two lines that say nothing is known."""
    rows = {}
    with open(os.path.join(ROOT, "text", "rows", "en.def"), encoding="utf-8") as catalogue:
        for row in catalogue:
            found = re.match(r'KDX_TEXT\((STR_COMPLETED_BEFORE_FAILURE\w*), "(.*)"\)$', row.strip())
            if found:
                rows[found.group(1)] = found.group(2)
    head = rows["STR_COMPLETED_BEFORE_FAILURE"].split("<0done>")[0]
    forms = []
    for key, partly in (("STR_COMPLETED_BEFORE_FAILURE", False), ("STR_COMPLETED_BEFORE_FAILURE_PART_KNOWN", True)):
        before, after = rows[key].split("<0done>")
        for start in (before, AFTER_HEAD + before[len(head):]):
            forms.append((re.compile(re.escape(start) + "(.+)" + re.escape(after)), partly))
    not_known = rows["STR_COMPLETED_BEFORE_FAILURE_NOT_KNOWN"]
    return (not_known, AFTER_HEAD + not_known[len(head):]), forms


def completion_lines(text):
    """Each completion line of an output, its wrapped parts joined again."""
    lines, taken = [], None
    for row in text.splitlines():
        if taken is not None and row.startswith("       ") and row.strip() and not taken.endswith("."):
            taken += " " + row.strip()
            continue
        if taken is not None:
            lines.append(taken)
            taken = None
        if re.match(r"\s*Completed (before|after) the failure: ", row):
            taken = row.strip()
    if taken is not None:
        lines.append(taken)
    return lines


def names_of(text):
    """The names of a sentence: "logicaldrives 2, 3 and 4" are three logical drives."""
    listed = re.split(r", | and ", text)
    shared = re.match(r"(logicaldrive|physicaldrive|array)s (.+)", text)
    if shared:
        return ["%s %s" % (shared.group(1), item) for item in re.split(r", | and ", shared.group(2))]
    return listed


def claims_of(line, not_known, forms):
    """The claims of a line as (name, done) pairs, whether it says that not all is known, and the
    sentences it holds that cannot be read (as pairs of None and the sentence)."""
    if line in not_known:
        return [], True
    done, partly = None, False
    for form, part in forms:
        found = form.fullmatch(line)
        if found and (done is None or part):
            done, partly = found.group(1), part
    if done is None:
        return [(None, line)], False
    claims = []
    for sentence in done.split("; "):
        found = re.fullmatch(r"(.+) (?:was|were) (created|deleted|changed|configured|"
                             r"(?:added to|removed from) the spares of array [A-Z]+)", sentence)
        if not found:
            claims.append((None, sentence))
            continue
        claims += [(name, found.group(2)) for name in names_of(found.group(1))]
    return claims, partly


def claim_verdicts(judge, texts):
    """Each claim of the completion lines in the texts with its verdict, "not known" last when a
    line says that what was done is not known in whole or in part; and how many claims are false."""
    not_known, forms = catalogue_forms()
    verdicts, false, unknown = [], 0, False
    for text in texts:
        for line in completion_lines(text):
            claims, partly = claims_of(line, not_known, forms)
            unknown = unknown or partly or line in not_known
            for name, done in claims:
                reason = "a claim the sweep cannot read" if name is None else judge.claim(name, done)
                shown = done if name is None else "%s: %s" % (name, done)
                if reason:
                    false += 1
                    verdicts.append("FALSE CLAIM %s (%s)" % (shown, reason))
                else:
                    verdicts.append("true: %s" % shown)
    if unknown:
        verdicts.append("not known")
    return verdicts, false
