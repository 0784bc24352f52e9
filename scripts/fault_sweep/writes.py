"""The writes of a faulted run that are not the clean run's: a write past them was composed from
something the clean run never read."""


def _fewer_lights(write, clean):
    """A write of the locating lights (bmic 0x16) that lights fewer devices than the clean run's
    write there: its map carries every light the controller has on, and the targets that failed
    before it left theirs off."""
    if not write.startswith("bmic 2 22 ") or not clean.startswith("bmic 2 22 ") or len(write) != len(clean):
        return False
    for i in range(0, len(write) - 1, 2):
        mine, theirs = write[i:i + 2], clean[i:i + 2]
        if mine != theirs and mine != "00":
            return False
    return True


def _byte_at(hex_text, i):
    return int(hex_text[2 * i:2 * i + 2], 16)


def _fewer_disabled(write, clean):
    """A write of the cache settings (bmic 0xC0) that turns off the accelerator of fewer logical
    drives: its disabled maps (bytes 0 to 3, and the extended map at the offset in bytes 9 and 10, a
    bit for each logical drive the controller may have) carry every logical drive, and the cache as
    a whole (byte 8) stays on while one does."""
    if not write.startswith("bmic 2 192 ") or not clean.startswith("bmic 2 192 ") or len(write) != len(clean):
        return False
    data, base = write.split()[-1], clean.split()[-1]
    if write[:len(write) - len(data)] != clean[:len(clean) - len(base)]:
        return False
    extended = _byte_at(base, 9) + 256 * _byte_at(base, 10)
    drives = _byte_at(base, 20) + 256 * _byte_at(base, 21)
    fewer = on = False
    for i in range(len(base) // 2):
        mine, theirs = _byte_at(data, i), _byte_at(base, i)
        if mine == theirs:
            continue
        if i == 8 and mine == 0 and theirs == 1:
            on = True
            continue
        if i >= 4 and (extended == 0 or i < extended or i >= extended + (drives + 7) // 8):
            return False
        if mine & ~theirs:
            return False
        fewer = True
    return fewer or not on


def _through_other_controller(write, clean):
    """A write of the redundant-controller parameters (bmic 0x81) sent through the box's other
    controller: the record that controller itself reads, the same but for the slot bit of its slot
    flags (byte 8) and the identifiers of the controller sending (bytes 16 to 47) and of the one
    linked to it (48 to 79), which trade places. A controller whose identify failed takes no write,
    so the box is set through the controller that answered."""
    if not write.startswith("bmic 2 129 ") or not clean.startswith("bmic 2 129 ") or len(write) != len(clean):
        return False
    data, base = write.split()[-1], clean.split()[-1]
    if write[:len(write) - len(data)] != clean[:len(clean) - len(base)] or len(data) < 160:
        return False
    current, linked = slice(32, 96), slice(96, 160)
    if data[current] != base[linked] or data[linked] != base[current] or data[current] == data[linked]:
        return False
    if _byte_at(data, 8) ^ _byte_at(base, 8) != 1:
        return False
    return data[:16] == base[:16] and data[18:32] == base[18:32] and data[160:] == base[160:]


def _same_write(write, clean):
    return write == clean or _through_other_controller(write, clean)


def past_prefix(writes, clean, gaps=False):
    """The writes that are not, in order, the start of the clean run's (with gaps: that are not, in
    order, among the clean run's, as a command of several targets that goes on after a failed one
    writes them)."""
    at = 0
    for position, write in enumerate(writes):
        if gaps:
            while at < len(clean):
                theirs = clean[at]
                at += 1
                if _same_write(write, theirs) or _fewer_lights(write, theirs) or _fewer_disabled(write, theirs):
                    break
            else:
                return writes[position:]
        elif position >= len(clean) or not _same_write(write, clean[position]):
            return writes[position:]
    return []
