"""A listing of kdxcli read back from its text: the devices it names, the values it shows of each,
its errors and its refusals of a controller; and where a listing made under a fault hides a
device or shows a value that is false, against the clean listing.

A line belongs to the nearest line above it that stands further left. A device line's place is the
device lines it belongs to (a drive's controller and array, or the unassigned group), so a data
drive listed as unassigned is not the drive the clean listing named. The device lines that belong
to a line of no device (a mirror group's drives) are a list of values of that line, not devices of
their own: the list may be left out, but a line of it shows no false value.
"""
import difflib
import re
from dataclasses import dataclass, field

# The device lines of the printers: the kind, and the pattern of the line that names the device
# (the summary, status and detail forms). A spare is also a device of its own (below).
DEVICE_LINES = (
    ("physicaldrive", re.compile(r"physicaldrive (\S+)")),
    ("tapedrive", re.compile(r"tapedrive (\S+)")),
    ("logicaldrive", re.compile(r"(?:logicaldrive |Logical Drive: )(\d+)(?=$| \()")),
    ("array", re.compile(r"(?:array |Array: )([A-Z]+)(?=$| \(|:)")),
    ("sep", re.compile(r"sep (\d+)(?=$| \()")),
    ("host", re.compile(r"Adapter ID: +(\S+)$")),
    # the firmware check's list of the drives that block a controller
    ("unsupported drive", re.compile(r"(Box \S+ +Bay \S+)$")),
)
# Headings that group device lines as a device would: the unassigned drives, and the drives that
# block a controller.
GROUPS = ("unassigned", "Unsupported drives:")
# A controller's line (or a storage system's, in the SSP display) starts the line: its display
# name, "<model> in Slot <n>" or "<model> in <box name>", then the summary's identifiers in
# parentheses after two blanks or more. No message line has " in " before a colon.
CONTROLLER_LINE = re.compile(r"(?P<name>[^:]+? in [^:]+?)(?: {2,}\((?P<ids>.*)\))?$")
# The catalogue's name of a controller whose model or box name was not read, in place of it.
UNKNOWN_NAME = "Unknown Controller"
UNKNOWN_CONTROLLER = re.compile(r"(?P<name>%s)(?: {2,}\((?P<ids>.*)\))?$" % UNKNOWN_NAME)
# Where a controller's line prints no identifiers, the label of the one its detail prints.
SERIAL_LABEL = "Serial Number"
# A controller's identifier, and the label of its detail, that name the storage system it lists.
CHASSIS_ID = "csn:"
CHASSIS_LABEL = "Chassis Serial Number"
# Controllers of one name on lines without identifiers (the detail forms of two boxes of one name)
# are told apart by the serial number their detail prints ("... in twin [KDXC00611]"), else by their
# order ("... in twin [2]").
REPEATED_MARK = " ["
# The identifiers of a controller's line, which name it where they are printed: its name may be
# the catalogue's mark for a name not read.
CONTROLLER_IDS = ("sn:", "csn:", "wwn:")
# A drive's pieces that make it a spare.
SPARE_PIECES = ("spare", "active spare")
# Lines that are values of their own form: a logical drive's mask for a host.
VALUE_LINES = (
    re.compile(r"(?P<label>logicaldrive \d+) (?P<value>is (?:un)?masked)$"),
)
LABELLED_LINE = re.compile(r"(?P<label>[^:]+):(?: +(?P<value>.*))?$")
# The console's prompt starts the output of each line it reads.
PROMPT = "=> "
ERROR_LINE = "Error: "
# The error reporter wraps its message under the text after "Error: ".
ERROR_CONTINUATION = " " * len(ERROR_LINE)
# The firmware check's texts that refuse a controller.
REFUSALS = ("FIRMWARE UPGRADE REQUIRED: ", "There are one or more unsupported drives that must be removed")
# A drive whose own identify failed is shown with the pieces of its name that the other readings
# do not give as this mark, and this status.
UNREAD_PIECE = "???"
FAILED_STATUS = "Failed"

# What the printers show for a value that was not read, instead of a value: the label it may
# stand under (None for any) and the pattern of the shown value, with why it is no false value.
UNKNOWN_MARKS = (
    (None, re.compile(r"\?\?\?"), "the printers' mark for a value not read, as a drive's size '??? GB'"),
    (None, re.compile(r"\bUnknown\b"), "a display text that says the value is not known"),
    ("Host Mode", re.compile(r"^Default$"),
     "a host whose host modes could not be read shows the default host mode"),
)
# Values that move by themselves between two runs: the stand-in advances a transformation, a
# rebuild or an erase with each status read, and a faulted run may read the status once more.
MOVING_VALUES = (
    re.compile(r"\d+(?:\.\d+)?% complete"),
)


@dataclass
class Node:
    indent: int
    text: str
    kind: str = ""  # a device's kind, "group", "controller", or "" for no device
    name: str = ""  # the device's name in the listing
    parent: "Node" = None
    section: int = 0  # the console line whose output holds it, 0 for a command line's

    def device(self):
        return self.kind != ""


@dataclass
class Listing:
    devices: dict = field(default_factory=dict)  # a device's place: the line it was read from
    named: dict = field(default_factory=dict)  # a device's place: how many device lines name it there
    boxes: dict = field(default_factory=dict)  # (place above, chassis serial): how many controller lines name it
    values: dict = field(default_factory=dict)  # (place, label path, occurrence): the value shown
    pieces: dict = field(default_factory=dict)  # (place, occurrence): a device line's pieces
    lists: dict = field(default_factory=dict)  # (place, labels): the pieces of each device line under them
    errors: list = field(default_factory=list)  # each error message, its wrapped lines joined
    refusals: list = field(default_factory=list)  # (controller, refusal)
    controllers: list = field(default_factory=list)  # the places of the controller lines


@dataclass
class Allowance:
    """What a faulted listing may show otherwise than the clean one by the fault it ran under: the
    failed status of the drives that stand for those whose identify failed (their places), and of
    a drive line of a list whose name is marked unread; after a drive's identify failed, the failed
    status of an array, whose reader takes a drive that did not answer for a failed one."""
    failed: set = field(default_factory=set)
    failed_in_lists: bool = False

    def failed_status(self, place):
        return place in self.failed or self.failed_in_lists and place[-1].startswith("array ")


def normal(text):
    return re.sub(r"\s+", " ", text).strip()


def device_of(text):
    """The kind and name of the device a line names, or None."""
    for kind, pattern in DEVICE_LINES:
        found = pattern.match(text)
        if found:
            return kind, found.group(1), text[found.end():]
    if text in GROUPS:
        return "group", text, ""
    return None


def pieces_of(rest):
    """A device line's values after its name: the parts inside the parentheses and of the status
    after them, as "(port 1I:box 1:bay 1, SAS, 299.9 GB, OK)", "(..., 299.9 GB): OK" or ": OK"."""
    rest = normal(rest)
    found = re.fullmatch(r"\((.*)\)(?:: (.*))?", rest)
    if found:
        parts = found.group(1).split(",") + (found.group(2) or "").split(",")
    else:
        parts = [rest[2:] if rest.startswith(": ") else rest]
    return [part.strip() for part in parts if part.strip()]


def errors_of(lines):
    """The error messages of an output, and its lines without them."""
    errors, rest, taken = [], [], None
    for line in lines:
        if taken is not None and line.startswith(ERROR_CONTINUATION) and line.strip():
            errors[-1] += " " + line.strip()
            continue
        taken = None
        if line.startswith(ERROR_LINE):
            errors.append(line[len(ERROR_LINE):].strip())
            taken = len(errors)
            continue
        rest.append(line)
    return errors, rest


def place_of(node, section):
    """The names of the device lines a line belongs to, its own last; in a console's output, the
    number of the line read first."""
    place = []
    while node is not None:
        if node.device():
            place.append("%s %s" % (node.kind, node.name) if node.kind not in ("controller", "group") else node.name)
        node = node.parent
    return (("console line %d" % section,) if section else ()) + tuple(reversed(place))


def owner_of(node):
    """The device line a line belongs to and the labels of the lines between them."""
    labels, node = [], node.parent
    while node is not None and not node.device():
        labels.append(normal(node.text))
        node = node.parent
    return node, tuple(reversed(labels))


def read(text):
    """The listing a run printed."""
    listing = Listing()
    listing.errors, lines = errors_of(text.splitlines())
    stack, counted, controller, section = [], {}, None, 0
    for line in lines:
        if line.startswith(PROMPT):
            section, stack, controller, line = section + 1, [], None, line[len(PROMPT):]
        if not line.strip():
            continue
        indent = len(line) - len(line.lstrip(" "))
        text_ = line.strip()
        while stack and stack[-1].indent >= indent:
            stack.pop()
        node = Node(indent, text_, parent=stack[-1] if stack else None, section=section)
        stack.append(node)
        if any(text_.startswith(refusal) for refusal in REFUSALS):
            listing.refusals.append((controller, next(r for r in REFUSALS if text_.startswith(r))))
            continue
        if indent == 0 and text_ not in GROUPS:
            found = CONTROLLER_LINE.fullmatch(line.rstrip()) or UNKNOWN_CONTROLLER.fullmatch(line.rstrip())
            if found:
                ids = pieces_of("(%s)" % found.group("ids")) if found.group("ids") else []
                named = [piece for piece in ids if piece.startswith(CONTROLLER_IDS)]
                node.kind, node.name = "controller", ", ".join(named) or repeated_name(
                    normal(found.group("name")), section, counted)
                controller = node.name
                read_device(listing, node, [normal(found.group("name"))] + ids if named else ids, counted)
            continue
        owner, labels = owner_of(node)
        named = device_of(text_)
        if named and not labels:
            node.kind, node.name, rest = named
            read_device(listing, node, pieces_of(rest), counted)
            continue
        read_value(listing, owner, labels, text_, counted, section)
    listing = named_by_serial(listing)
    count_boxes(listing)
    return listing


def count_boxes(listing):
    """Counts the storage systems the controller lines name, by the chassis serial number their
    identifiers or their detail print: a box is named once, by the controller it is listed by."""
    for place in listing.controllers:
        line = CONTROLLER_LINE.fullmatch(listing.devices[place]) or UNKNOWN_CONTROLLER.fullmatch(listing.devices[place])
        ids = pieces_of("(%s)" % line.group("ids")) if line and line.group("ids") else []
        chassis = next((piece[len(CHASSIS_ID):].strip() for piece in ids if piece.startswith(CHASSIS_ID)),
                       listing.values.get((place, (), CHASSIS_LABEL, 0)))
        if chassis:
            key = (place[:-1], chassis)
            listing.boxes[key] = listing.boxes.get(key, 0) + 1


def repeated_name(name, section, counted):
    """A controller's name on a line without identifiers; the second of that name in the output (two
    boxes of one name in a detail form) and those after it with their order."""
    key = ("controller", section, name)
    seen = counted.setdefault(key, 0)
    counted[key] += 1
    return name if seen == 0 or name == UNKNOWN_NAME else "%s%s%d]" % (name, REPEATED_MARK, seen + 1)


def named_by_serial(listing):
    """The listing with each controller whose name another line without identifiers also prints
    named by the serial number its detail prints, where it prints one no other of them does."""
    groups = {}
    for place in listing.controllers:
        groups.setdefault(place[:-1] + (place[-1].split(REPEATED_MARK)[0],), []).append(place)
    places = {}
    for key, group in groups.items():
        serials = [listing.values.get((place, (), SERIAL_LABEL, 0)) for place in group]
        for place, serial in zip(group, serials):
            if len(group) > 1 and serial is not None and serials.count(serial) == 1:
                places[place] = key[:-1] + ("%s%s%s]" % (key[-1], REPEATED_MARK, serial),)
    return renamed(listing, places) if places else listing


def read_device(listing, node, pieces, counted):
    if node.kind == "group":
        return
    place = place_of(node, node.section)
    listing.devices.setdefault(place, node.text)
    listing.named[place] = listing.named.get(place, 0) + 1
    if node.kind == "controller":
        listing.controllers.append(place)
    if node.kind == "physicaldrive" and any(piece in SPARE_PIECES for piece in pieces):
        spare = place[:-1] + ("spare %s" % node.name,)
        listing.devices.setdefault(spare, node.text)
        listing.named[spare] = listing.named.get(spare, 0) + 1
    if pieces:
        key = (place, counted.setdefault(("pieces", place), 0))
        counted[("pieces", place)] += 1
        listing.pieces[key] = pieces


def read_value(listing, owner, labels, text, counted, section):
    place = place_of(owner, section)
    named = device_of(text)
    found = next((f for f in (pattern.fullmatch(text) for pattern in VALUE_LINES) if f), None)
    if found is None and named:
        listing.lists.setdefault((place, labels), []).append(["%s %s" % named[:2]] + pieces_of(named[2]))
        return
    found = found or LABELLED_LINE.fullmatch(text)
    if found is None:
        return  # a line of text, no value
    label, value = normal(found.group("label")), normal(found.group("value") or "")
    key = (place, labels, label)
    occurrence = counted.setdefault(key, 0)
    counted[key] += 1
    listing.values[key + (occurrence,)] = value


def marked(label, value):
    """Whether a shown value is the printers' mark for a value not read, or one that moves by itself."""
    if any(pattern.search(value) for pattern in MOVING_VALUES):
        return True
    return any((under is None or under == label) and pattern.search(value) for under, pattern, _ in UNKNOWN_MARKS)


def shown_place(place):
    return " / ".join(place)


def hidden(clean, faulted, excused=frozenset()):
    """The devices the clean listing names that the faulted one does not, each with its place; the
    places excused may be left out."""
    return ["%s (clean: %s)" % (shown_place(place), normal(line))
            for place, line in clean.devices.items() if place not in faulted.devices and place not in excused]


def repeated(clean, faulted):
    """The devices the faulted listing names in a place more often than the clean one names them
    there (a drive listed once from each of two answers about its box), and the storage systems
    its controller lines name more often (a box listed by each of its controllers), each with the
    two counts."""
    devices = ["%s (%d times, clean: %d)" % (shown_place(place), times, clean.named.get(place, 0))
               for place, times in faulted.named.items() if place in clean.named and times > clean.named[place]]
    boxes = ["%sstorage system %s (%d times, clean: %d)" % ("".join(p + " / " for p in above), chassis, times,
                                                           clean.boxes[(above, chassis)])
             for (above, chassis), times in faulted.boxes.items()
             if (above, chassis) in clean.boxes and times > clean.boxes[(above, chassis)]]
    return devices + boxes


def name_pattern(name):
    """What a device name with unread pieces may stand for: each piece marked unread any piece."""
    return re.compile("[^:]+".join(re.escape(part) for part in name.split(UNREAD_PIECE)) + r"\Z")


def stand_ins(clean, faulted):
    """The devices of the faulted listing named with unread pieces, each matched one to one with a
    device the clean listing names and the faulted one does not: the same place above it, the same
    kind, the name equal but for the unread pieces. The faulted place against the clean one."""
    missing = [place for place in clean.devices if place not in faulted.devices]
    found = {}
    for place in faulted.devices:
        kind, _, name = place[-1].partition(" ")
        if UNREAD_PIECE not in name or place in clean.devices:
            continue
        pattern = name_pattern(name)
        for theirs in missing:
            their_kind, _, their_name = theirs[-1].partition(" ")
            if (theirs[:-1], their_kind) == (place[:-1], kind) and pattern.match(their_name) \
                    and theirs not in found.values():
                found[place] = theirs
                break
    return found


def serial_matches(clean, faulted):
    """The controllers of the faulted listing that the clean one names otherwise (one of two boxes
    of one name in either listing is named by its serial number), each matched with the controller
    of the clean listing in the same place whose detail prints the same serial number and that the
    faulted listing does not name. The faulted place against the clean one."""
    found = {}
    for place in faulted.controllers:
        serial = faulted.values.get((place, (), SERIAL_LABEL, 0))
        if place in clean.devices or serial is None:
            continue
        theirs = [other for other in clean.controllers if other[:-1] == place[:-1] and other not in faulted.devices
                  and clean.values.get((other, (), SERIAL_LABEL, 0)) == serial]
        if len(theirs) == 1:
            found[place] = theirs[0]
    return found


def unknown_controllers(clean, faulted):
    """The controllers the faulted listing names by the catalogue's name for a name not read, on a
    line without identifiers, each matched with the controller of the clean listing it stands for:
    in the same place, missing from the faulted listing, of the same serial number where the detail
    prints one, else the only one such. The faulted place against the clean one."""
    found = {}
    for place in faulted.controllers:
        if place[-1] != UNKNOWN_NAME or place in clean.devices:
            continue
        candidates = [theirs for theirs in clean.controllers
                      if theirs[:-1] == place[:-1] and theirs not in faulted.devices and theirs not in found.values()]
        serial = faulted.values.get((place, (), SERIAL_LABEL, 0))
        if serial is not None:
            candidates = [theirs for theirs in candidates if clean.values.get((theirs, (), SERIAL_LABEL, 0)) == serial]
        if len(candidates) == 1 or serial is not None and candidates:
            found[place] = candidates[0]
    return found


def renamed(listing, places):
    """The listing with each of the places given, and what stands below it, named as the place it
    stands for."""
    def moved(place):
        for length in range(len(place), 0, -1):
            if place[:length] in places:
                return places[place[:length]] + place[length:]
        return place
    new = Listing(errors=listing.errors, refusals=[(moved((controller,))[0] if controller else controller, refusal)
                                                   for controller, refusal in listing.refusals],
                  controllers=[moved(place) for place in listing.controllers])
    new.devices = {moved(place): line for place, line in listing.devices.items()}
    new.boxes = dict(listing.boxes)
    for place, times in listing.named.items():
        new.named[moved(place)] = new.named.get(moved(place), 0) + times
    new.values = {(moved(key[0]),) + key[1:]: value for key, value in listing.values.items()}
    new.pieces = {(moved(key[0]),) + key[1:]: pieces for key, pieces in listing.pieces.items()}
    new.lists = {(moved(key[0]),) + key[1:]: lines for key, lines in listing.lists.items()}
    return new


def false_values(clean, faulted, allowance=Allowance()):
    """The values the faulted listing shows that the clean one shows otherwise, not as a mark: a
    labelled value, or a piece of a device line in the place of another (or in no place of the
    clean line: a piece added, as a spare's mark on a drive that is none)."""
    found = []
    for key, value in faulted.values.items():
        failed = allowance.failed_status(key[0]) and key[2] == "Status" and value == FAILED_STATUS
        if key in clean.values and clean.values[key] != value and not marked(key[2], value) and not failed:
            found.append("%s: %s: %s (clean: %s)" % (shown_place(key[0]), " / ".join(key[1] + (key[2],)), value,
                                                     clean.values[key]))
    for key, pieces in faulted.pieces.items():
        if key in clean.pieces:
            found += false_pieces(shown_place(key[0]), clean.pieces[key], pieces, allowance.failed_status(key[0]))
    for key, lines in faulted.lists.items():
        theirs = clean.lists.get(key, [])
        # The lines of a list in the place of the clean list's lines, each against the one it took
        # the place of.
        matcher = difflib.SequenceMatcher(None, [" ".join(line) for line in theirs], [" ".join(line) for line in lines],
                                          autojunk=False)
        for tag, a, b, c, d in matcher.get_opcodes():
            if tag == "replace":
                for clean_line, line in zip(theirs[a:b], lines[c:d]):
                    failed = allowance.failed_in_lists and UNREAD_PIECE in line[0] \
                        and name_pattern(line[0]).match(clean_line[0]) is not None
                    found += false_pieces("%s: %s" % (shown_place(key[0]), " / ".join(key[1])), clean_line, line,
                                          failed)
    return found


def false_pieces(place, theirs, pieces, failed=False):
    """The pieces of a line that stand in the place of other pieces of the clean line, or of none,
    and are no mark (nor the failed status of a drive whose identify failed)."""
    found = []
    for tag, a, b, c, d in difflib.SequenceMatcher(None, theirs, pieces, autojunk=False).get_opcodes():
        if tag in ("replace", "insert"):
            shown = [piece for piece in pieces[c:d]
                     if not marked(None, piece) and not (failed and piece == FAILED_STATUS)]
            if shown:
                found.append("%s: %s (clean: %s)"
                             % (place, ", ".join(shown), ", ".join(theirs[a:b]) or "nothing there"))
    return found


def refusals_left_out(clean, faulted):
    return ["%s: %s" % (controller, refusal) for controller, refusal in clean.refusals
            if (controller, refusal) not in faulted.refusals]
