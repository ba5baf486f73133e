"""Reference decoder for the binary messages of a 2D tile-based online role-playing game.

Written from the protocol description alone.  Python 3.11, standard library only.

Public interface: Profile, DecodeError, ThingInfo, SERVER_OPCODES, CLIENT_OPCODES,
server_opcode_name, client_opcode_name, decode_server, decode_client, unframe.
Run ``python3 gamecodec.py -h`` for the command line.  This file is assembled from the
gc_*.py.part files beside it by build.sh (which runs the tests before installing it).
"""
from __future__ import annotations

import argparse
import json
import struct
import sys
import zlib

__all__ = [
    "Profile", "DecodeError", "ThingInfo", "SERVER_OPCODES", "CLIENT_OPCODES",
    "server_opcode_name", "client_opcode_name", "decode_server", "decode_client",
    "unframe", "message_mode_table", "mode_from_byte", "mode_to_byte",
]

# Map settings of the game configuration (defaults).
SEA_FLOOR = 7
UNDERGROUND_RANGE = 2          # aware underground floor range
HIGHEST_FLOOR = 15
FIRST_UNDERGROUND = SEA_FLOOR + 1
DEFAULT_AWARE = (18, 14)       # aware width and height: left 8, top 6, right 9, bottom 7


class Profile:
    """Client version, protocol version and the set of game features switched on."""

    def __init__(self, version: int, features=frozenset(), protocol_version: int | None = None):
        self.version = int(version)
        self.features = frozenset(int(f) & 0xFF for f in features)
        self.protocol_version = self.version if protocol_version is None else int(protocol_version)

    def has(self, feature: int) -> bool:
        return (int(feature) & 0xFF) in self.features

    def __repr__(self):
        return (f"Profile({self.version}, {sorted(self.features)}, "
                f"protocol_version={self.protocol_version})")


class DecodeError(Exception):
    """A body that cannot be decoded; ``position`` is the byte offset in the body."""

    def __init__(self, position: int, message: str):
        super().__init__(f"at byte {position}: {message}")
        self.position = position
        self.message = message


class ThingInfo:
    """Per-item attributes that change the layout of an item record.

    ``ThingInfo(items)`` maps an item id to a set of attribute names.  Names used:

    - ``stackable``, ``fluid_container``, ``splash``, ``chargeable``: the record has a
      count or sub-type;
    - ``animation`` (or ``multi_phase``): the item has at least 2 animation phases;
    - ``container``: the record has a container block;
    - ``podium``: the record has a podium block (feature 85);
    - ``classification``: the item's classification is not 0 (a tier byte follows
      in item records, and in the messages that carry a tier after an item id);
    - ``clock_expire``, ``expire``, ``expire_stop``: a duration follows (feature 88);
    - ``wear_out``: charges follow (feature 87);
    - ``flag_221_5``: the type flag at attribute byte 221, bit 5 (feature 112);
    - ``market_name``: unused by the layout, accepted for completeness.
    """

    _ALIASES = {"multi_phase": "animation", "animated": "animation", "fluid": "fluid_container",
                "fluidcontainer": "fluid_container", "clockexpire": "clock_expire",
                "expirestop": "expire_stop", "wearout": "wear_out", "classified": "classification"}

    def __init__(self, items: dict[int, set[str]] | None = None):
        self.items = {}
        for k, v in (items or {}).items():
            names = (str(a).strip().lower().replace(" ", "_").replace("-", "_") for a in v)
            self.items[int(k)] = frozenset(self._ALIASES.get(a, a) for a in names)

    def has(self, item_id: int, attr: str) -> bool:
        return attr in self.items.get(item_id, ())

    def any(self, item_id: int, *attrs: str) -> bool:
        s = self.items.get(item_id, ())
        return any(a in s for a in attrs)


NO_THINGS = ThingInfo({})


class Reader:
    """Little-endian reader over one body; errors name the opcode and the field."""

    def __init__(self, data: bytes, what: str = "message"):
        self.d = bytes(data)
        self.p = 0
        self.what = what

    def left(self) -> int:
        return len(self.d) - self.p

    def fail(self, field: str, msg: str, pos: int | None = None):
        raise DecodeError(self.p if pos is None else pos, f"{self.what}: field '{field}': {msg}")

    def take(self, n: int, field: str) -> bytes:
        if self.p + n > len(self.d):
            self.fail(field, f"needs {n} byte(s), {self.left()} left (end of body)")
        b = self.d[self.p:self.p + n]
        self.p += n
        return b

    def u8(self, field):
        return self.take(1, field)[0]

    def i8(self, field):
        return struct.unpack("<b", self.take(1, field))[0]

    def u16(self, field):
        return struct.unpack("<H", self.take(2, field))[0]

    def u32(self, field):
        return struct.unpack("<I", self.take(4, field))[0]

    def u64(self, field):
        return struct.unpack("<Q", self.take(8, field))[0]

    def peek_u16(self, field):
        if self.p + 2 > len(self.d):
            self.fail(field, f"needs 2 byte(s), {self.left()} left (end of body)")
        return struct.unpack_from("<H", self.d, self.p)[0]

    def str(self, field):
        start = self.p
        n = self.u16(field)
        if self.p + n > len(self.d):
            self.fail(field, f"string of {n} byte(s), {self.left()} left (end of body)", start)
        s = self.d[self.p:self.p + n].decode("latin-1")
        self.p += n
        return s

    def dbl(self, field):
        prec = self.u8(field)
        raw = self.u32(field)
        return (raw - 0x7FFFFFFF) / (10 ** prec)

    def pos(self, field):
        start = self.p
        if self.left() < 5:
            self.fail(field, f"position needs 5 bytes, {self.left()} left (end of body)", start)
        x, y, z = struct.unpack_from("<HHB", self.d, self.p)
        self.p += 5
        return {"x": x, "y": y, "z": z}

    def read(self, kind: str, field: str):
        return _READERS[kind](self, field)


_READERS = {"u8": Reader.u8, "i8": Reader.i8, "u16": Reader.u16, "u32": Reader.u32,
            "u64": Reader.u64, "str": Reader.str, "dbl": Reader.dbl, "pos": Reader.pos,
            "bool": lambda r, f: r.u8(f) != 0}


def read_fields(r: Reader, layout, out: dict | None = None) -> dict:
    """Read ``[(name, kind), ...]`` into ``out`` in order."""
    out = {} if out is None else out
    for name, kind in layout:
        out[name] = r.read(kind, name)
    return out


def read_list(r: Reader, count_kind: str, count_name: str, item, out_name=None):
    """A count then that many records; ``item`` is a layout list or a function(r) -> value."""
    n = r.read(count_kind, count_name)
    res = []
    for _ in range(n):
        res.append(read_fields(r, item) if isinstance(item, list) else item(r))
    return res


def snake(name: str) -> str:
    out = []
    for i, ch in enumerate(name):
        if ch.isupper() and i and (not name[i - 1].isupper() or
                                   (i + 1 < len(name) and name[i + 1].islower())):
            out.append("_")
        elif ch.isdigit() and i and not name[i - 1].isdigit() and not name[i - 1] == "_":
            out.append("_")
        out.append(ch.lower())
    return "".join(out)


def format_creature_name(profile: Profile, name: str) -> str:
    """Capitalise every word of a name when feature 22 is on (byte-wise a-z only)."""
    if not profile.has(22) or not name:
        return name
    chars = list(name)
    for i, c in enumerate(chars):
        if (i == 0 or chars[i - 1] == " ") and "a" <= c <= "z":
            chars[i] = c.upper()
    return "".join(chars)


# ---------------------------------------------------------------------------
# Message modes: program mode <-> protocol byte, chosen by the protocol version.
# ---------------------------------------------------------------------------

def message_mode_table(protocol_version: int) -> dict[int, int]:
    """Mode -> byte, in the order entries are made (the reverse lookup takes the first)."""
    v = protocol_version
    t: dict[int, int] = {}

    def pairs(seq):
        for m, b in seq:
            t.setdefault(m, b)

    if v < 740:
        return t
    if v <= 839:
        pairs([(0, 0), (1, 1), (2, 2), (3, 3), (4, 4), (5, 4), (7, 5), (47, 6), (48, 7), (49, 8),
               (12, 9), (13, 10), (14, 11), (15, 11), (8, 12), (44, 16), (43, 17), (17, 18),
               (18, 19), (16, 20), (28, 21), (20, 22), (19, 23), (46, 24), (45, 25)])
    elif v <= 860:
        pairs([(0, 0), (1, 1), (2, 2), (3, 3), (11, 4), (51, 5), (4, 6), (5, 6), (7, 7), (6, 8),
               (47, 9), (48, 10), (49, 11), (12, 12), (13, 13), (14, 14), (15, 14), (8, 15),
               (45, 18), (44, 19), (43, 20), (17, 21), (18, 22), (16, 23), (28, 24), (20, 25),
               (19, 26), (46, 27)])
    elif v <= 899:
        pairs([(0, 0), (1, 1), (2, 2), (3, 3), (11, 4), (10, 5), (4, 6), (5, 6), (7, 7), (6, 8),
               (12, 9), (13, 10), (14, 11), (15, 11), (8, 12), (44, 13), (43, 14), (17, 15),
               (18, 16), (16, 17), (28, 18), (20, 19), (19, 20), (46, 21), (45, 22)])
    elif v <= 1035:
        pairs((m, m) for m in range(43))
    elif v <= 1040:
        pairs((m, m if m <= 10 else m + 1) for m in range(43))
    elif v <= 1054:
        pairs((m, m) for m in range(10))
        pairs([(51, 10)])
        pairs((m, m + 1) for m in range(10, 38))
        pairs([(38, 49), (39, 40), (40, 41)])
    else:
        pairs((m, m) for m in range(10))
        pairs([(51, 10)])
        pairs((m, m + 1) for m in range(10, 19))
        pairs([(50, 20)])
        pairs((m, m + 2) for m in range(19, 43))
        pairs([(52, 48), (53, 49), (54, 50), (55, 51), (56, 52)])
    return t


def mode_from_byte(protocol_version: int, byte: int) -> int:
    for m, b in message_mode_table(protocol_version).items():
        if b == byte:
            return m
    return 255


def modes_from_byte(protocol_version: int, byte: int) -> list[int]:
    return [m for m, b in message_mode_table(protocol_version).items() if b == byte]


def mode_to_byte(protocol_version: int, mode: int) -> int:
    if mode >= 57:
        return 255
    return message_mode_table(protocol_version).get(mode, 255)


# ---------------------------------------------------------------------------
# Frames: size field, sequence number or Adler-32, XTEA, padding, raw deflate.
# ---------------------------------------------------------------------------

_DELTA = 0x9E3779B9
_M32 = 0xFFFFFFFF


def xtea_decrypt_block(v0: int, v1: int, k) -> tuple[int, int]:
    s = (_DELTA * 32) & _M32
    for _ in range(32):
        v1 = (v1 - ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (s + k[(s >> 11) & 3]))) & _M32
        s = (s - _DELTA) & _M32
        v0 = (v0 - ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (s + k[s & 3]))) & _M32
    return v0, v1


def xtea_encrypt_block(v0: int, v1: int, k) -> tuple[int, int]:
    s = 0
    for _ in range(32):
        v0 = (v0 + ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (s + k[s & 3]))) & _M32
        s = (s + _DELTA) & _M32
        v1 = (v1 + ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (s + k[(s >> 11) & 3]))) & _M32
    return v0, v1


def xtea_decrypt(data: bytes, key) -> bytes:
    out = bytearray()
    for i in range(0, len(data), 8):
        v0, v1 = struct.unpack_from("<II", data, i)
        out += struct.pack("<II", *xtea_decrypt_block(v0, v1, key))
    return bytes(out)


def xtea_encrypt(data: bytes, key) -> bytes:
    out = bytearray()
    for i in range(0, len(data), 8):
        v0, v1 = struct.unpack_from("<II", data, i)
        out += struct.pack("<II", *xtea_encrypt_block(v0, v1, key))
    return bytes(out)


class FrameError(DecodeError):
    """A frame refused by the codec (``position`` is the offset in the stream)."""


def _checksum_mode(profile: Profile, checksum: str) -> str:
    if checksum != "auto":
        if checksum not in ("adler", "sequence", "none"):
            raise ValueError(f"checksum must be auto, adler, sequence or none, not {checksum!r}")
        return checksum
    # Sequenced packets: switched on at connect from client version 1200, or after the
    # login packet with feature 90.  Otherwise feature 1 switches the checksum on.
    if profile.version >= 1200 or profile.has(90):
        return "sequence"
    if profile.has(1):
        return "adler"
    return "none"


class _Inflater:
    """Raw-deflate state of one connection: mode 0 unknown, 1 whole streams, 2 one stream."""

    def __init__(self):
        self.mode = 0
        self.stream = None

    def inflate(self, data: bytes, where: int) -> bytes:
        if self.mode in (0, 1):
            d = zlib.decompressobj(-15)
            try:
                out = d.decompress(data, 65536)
                ok = d.eof and len(out) > 0
            except zlib.error:
                ok = False
            if ok:
                self.mode = 1
                return out
            if self.mode == 1:
                raise FrameError(where, "failed to decompress message")
            self.mode = 2
            self.stream = zlib.decompressobj(-15)
        if len(data) < 4 or data[-4:] != b"\x00\x00\xff\xff":
            data = data + b"\x00\x00\xff\xff"
        try:
            out = self.stream.decompress(data, 65536)
        except zlib.error as e:
            raise FrameError(where, f"failed to decompress message - {e}")
        if not out:
            raise FrameError(where, "invalid decompressed size 0")
        return out


def unframe(profile: Profile, data: bytes, *, xtea_key=None, checksum: str = "auto",
            compressed_ok: bool = True, direction: str = "client",
            first_message: bool = False) -> list[bytes]:
    """Split a stream of frames into message bodies.

    ``direction`` is "client" (frames the client sends) or "server" (frames it receives);
    only server frames can be compressed (highest bit of the sequence word).  With
    ``xtea_key`` every frame is decrypted.  With ``first_message`` the first server body
    gets the first-message handling (its leading byte from client version 1405, its u16
    length with feature 61 below 1405, are checked and removed); the raw world-name line
    that a client sends first from client version 1200 is skipped.
    A frame the codec refuses raises FrameError (a DecodeError) at its offset.
    """
    if direction not in ("client", "server"):
        raise ValueError("direction must be 'client' or 'server'")
    mode = _checksum_mode(profile, checksum)
    new = profile.version >= 1405
    has_field = mode != "none"
    data = bytes(data)
    bodies = []
    inflater = _Inflater()
    pos = 0
    if first_message and direction == "client" and profile.version >= 1200:
        nl = data.find(b"\n")
        if nl < 0:
            raise FrameError(0, "world-name line without its line feed")
        pos = nl + 1
    while pos < len(data):
        start = pos
        if len(data) - pos < 2:
            raise FrameError(pos, "frame size field cut short")
        s = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        n = s * 8 + 4 if new else s
        if n == 0 or n > 65535:
            raise FrameError(start, f"invalid packet size = {n}")
        if pos + n > len(data):
            raise FrameError(start, f"frame announces {n} bytes, {len(data) - pos} left")
        frame = data[pos:pos + n]
        pos += n
        body_off = pos - n
        compressed = False
        if has_field:
            if len(frame) < 4:
                raise FrameError(body_off, "frame too short for its 4-byte header field")
            word = struct.unpack_from("<I", frame, 0)[0]
            rest = frame[4:]
            body_off += 4
            if mode == "sequence":
                compressed = direction == "server" and bool(word & 0x80000000)
            elif mode == "adler":
                if zlib.adler32(rest) & 0xFFFFFFFF != word:
                    raise FrameError(start, "got a network message with invalid checksum")
        else:
            rest = frame
        if xtea_key is not None:
            if len(rest) % 8:
                raise FrameError(body_off, "invalid encrypted network message")
            plain = xtea_decrypt(rest, tuple(int(k) & _M32 for k in xtea_key))
            if new:
                if not plain:
                    raise FrameError(body_off, "InputMessage eof reached (padding count)")
                p = plain[0]
                if 1 + p > len(plain):
                    raise FrameError(body_off, "invalid decrypted network message")
                body = plain[1:len(plain) - p]
            else:
                if len(plain) < 2:
                    raise FrameError(body_off, "InputMessage eof reached (inner length)")
                inner = struct.unpack_from("<H", plain, 0)[0]
                if inner + 2 > len(plain):
                    raise FrameError(body_off, "invalid decrypted network message")
                body = plain[2:2 + inner]
        elif new:
            # Without XTEA the padding count and the padding are still on the wire.
            if not rest:
                raise FrameError(body_off, "InputMessage eof reached (padding count)")
            p = rest[0]
            if 1 + p > len(rest):
                raise FrameError(body_off, "padding count larger than the frame")
            body = rest[1:len(rest) - p]
        else:
            body = rest
        if compressed:
            if not compressed_ok:
                raise FrameError(start, "compressed frame where none is allowed")
            body = inflater.inflate(body, start)
        if first_message and direction == "server" and not bodies:
            if new:
                if not body:
                    raise FrameError(start, "first message without its leading byte")
                body = body[1:]
            elif profile.has(61):
                if len(body) < 2 or struct.unpack_from("<H", body, 0)[0] != len(body) - 2:
                    raise FrameError(start, "invalid message size")
                body = body[2:]
        bodies.append(bytes(body))
    return bodies


def frame(profile: Profile, body: bytes, *, xtea_key=None, checksum: str = "auto",
          sequence: int = 0, compressed: bool = False) -> bytes:
    """Build one frame the way the sender does (used by the tests)."""
    mode = _checksum_mode(profile, checksum)
    new = profile.version >= 1405
    msg = bytes(body)
    if new:
        p = (8 - (1 + len(msg)) % 8) % 8
        msg = bytes([p]) + msg + b"\x00" * p
    if xtea_key is not None:
        if not new:
            msg = struct.pack("<H", len(msg)) + msg
            if len(msg) % 8:
                msg += b"\x00" * (8 - len(msg) % 8)
        if msg:
            msg = xtea_encrypt(msg, xtea_key)
    if mode == "sequence":
        msg = struct.pack("<I", (sequence | (0x80000000 if compressed else 0)) & _M32) + msg
    elif mode == "adler":
        msg = struct.pack("<I", zlib.adler32(msg) & _M32) + msg
    size = (len(msg) - 4) // 8 if new else len(msg)
    return struct.pack("<H", size) + msg


# ---------------------------------------------------------------------------
# Shared readers: outfit, icons, paperdoll, item, creature, thing, tile, map area.
# ---------------------------------------------------------------------------

class Ctx:
    """State of one decode: the reader, the profile, thing attributes, map view state."""

    def __init__(self, profile: Profile, r: Reader, things: ThingInfo | None,
                 centre=None, aware_range=DEFAULT_AWARE):
        self.p = profile
        self.r = r
        if isinstance(things, dict):
            things = ThingInfo(things)
        self.things = things or NO_THINGS
        self.centre = dict(centre) if centre else None
        self.set_aware(*aware_range)
        self.event = None

    @property
    def cv(self):
        return self.p.version

    def has(self, f):
        return self.p.has(f)

    def set_aware(self, w, h):
        self.aware_w, self.aware_h = w, h
        self.left = w // 2 - (1 if w % 2 == 0 else 0)
        self.top = h // 2 - (1 if h % 2 == 0 else 0)
        self.right = w // 2
        self.bottom = h // 2

    @property
    def width(self):
        return (self.left + self.right + 1) % 256

    @property
    def height(self):
        return (self.top + self.bottom + 1) % 256

    def classified(self, item_id):
        return self.things.has(item_id, "classification")

    def emit(self, name, *args):
        self.event = {"name": name, "args": list(args)}


def read_outfit(c: Ctx, with_mount: bool) -> dict:
    r = c.r
    o = {}
    o["look_type"] = r.u16("look_type") if c.has(42) else r.u8("look_type")
    if o["look_type"] != 0:
        for k in ("head", "body", "legs", "feet"):
            o[k] = r.u8(k)
        if c.has(44):
            o["addons"] = r.u8("addons")
    else:
        o["look_type_ex"] = r.u16("look_type_ex")
    if with_mount and c.has(12):
        o["mount"] = r.u16("mount")
        if o["mount"] != 0 and c.cv > 1280:
            for k in ("mount_head", "mount_body", "mount_legs", "mount_feet"):
                o[k] = r.u8(k)
    if with_mount and c.has(118):
        read_fields(r, [("wings", "u16"), ("aura", "u16"), ("effect", "u16"), ("shader", "str")], o)
    return o


def read_icons(c: Ctx) -> list:
    return read_list(c.r, "u8", "icon_count",
                     [("icon", "u8"), ("category", "u8"), ("count", "u16")])


def read_paperdoll(c: Ctx) -> dict:
    return read_fields(c.r, [("paperdoll_id", "u16"), ("first_value", "u8"), ("common_color", "u8"),
                           ("head", "u8"), ("body", "u8"), ("legs", "u8"), ("feet", "u8"),
                           ("shader", "str")])


def read_item(c: Ctx, item_id: int = 0) -> dict:
    r, t = c.r, c.things
    it = {}
    if item_id == 0:
        start = r.p
        item_id = r.u16("item_id")
        if item_id == 0:
            r.fail("item_id", "unable to create item with invalid id 0", start)
    it["item_id"] = item_id
    if c.cv <= 1280 and c.has(41):
        it["mark"] = r.u8("mark")
    if t.any(item_id, "stackable", "fluid_container", "splash", "chargeable"):
        it["count"] = r.u16("count") if c.has(104) else r.u8("count")
    if c.has(15) and t.has(item_id, "animation"):
        it["animation_phase"] = r.u8("animation_phase")
    if t.has(item_id, "container"):
        if c.has(106):
            kind = it["container_kind"] = r.u8("container_kind")
            n = {1: 1, 2: 1, 8: 1, 3: 2, 9: 2 if c.cv > 1331 else 1,
                 11: 3 if c.cv > 1331 else 2}.get(kind, 0)
            if n:
                it["container_values"] = [r.u32("container_value") for _ in range(n)]
        else:
            if c.has(83):
                it["container_flag_83"] = r.u8("container_flag_83")
                if it["container_flag_83"]:
                    it["container_value_83"] = r.u32("container_value_83")
            if c.has(84):
                it["container_flag_84"] = r.u8("container_flag_84")
                if it["container_flag_84"]:
                    it["container_value_84"] = r.u32("container_value_84")
    if c.has(85) and t.has(item_id, "podium"):
        pd = {"look_type": r.u16("podium_look_type")}
        if pd["look_type"]:
            read_fields(r, [("head", "u8"), ("body", "u8"), ("legs", "u8"), ("feet", "u8"),
                          ("addons", "u8")], pd)
        elif c.has(89):
            pd["look_type_ex"] = r.u16("podium_look_type_ex")
        pd["mount"] = r.u16("podium_mount")
        if pd["mount"]:
            read_fields(r, [("mount_head", "u8"), ("mount_body", "u8"), ("mount_legs", "u8"),
                          ("mount_feet", "u8")], pd)
        pd["direction"] = r.u8("podium_direction")
        pd["visibility"] = r.u8("podium_visibility")
        it["podium"] = pd
    if c.has(86) and t.has(item_id, "classification"):
        it["tier"] = r.u8("tier")
    if c.has(88) and t.any(item_id, "clock_expire", "expire", "expire_stop"):
        it["duration"] = r.u32("duration")
        it["duration_flag"] = r.u8("duration_flag")
    if c.has(87) and t.has(item_id, "wear_out"):
        it["charges"] = r.u32("charges")
        it["charges_flag"] = r.u8("charges_flag")
    if c.has(112) and t.has(item_id, "flag_221_5"):
        it["flag_value"] = r.u16("flag_value")
    if c.has(101):
        it["shader"] = r.str("shader")
    if c.has(117):
        it["item_text"] = r.str("item_text")
    return it


def creature_kind_from_id(cid: int) -> int:
    """Below client version 910 the kind follows from the id: 0 player, 1 monster, 2 NPC."""
    if 0x10000000 <= cid <= 0x3FFFFFFF:
        return 0
    if cid >= 0x40000000:
        return 1
    return 2


def read_creature(c: Ctx, marker: int = 0) -> dict:
    r = c.r
    if marker == 0:
        start = r.p
        marker = r.u16("creature_marker")
        if marker not in (0x61, 0x62, 0x63):
            r.fail("creature_marker", f"invalid creature opcode 0x{marker:04X}", start)
    cr = {"thing": "creature", "marker": marker}
    if marker == 0x63:
        cr["creature_id"] = r.u32("creature_id")
        cr["direction"] = r.u8("direction")
        if c.cv > 952:
            cr["unpassable"] = r.u8("unpassable")
        return cr
    new = marker == 0x61
    if new:
        cr["remove_id"] = r.u32("remove_id")
        cr["creature_id"] = r.u32("creature_id")
        if c.cv >= 910:
            cr["creature_type"] = r.u8("creature_type")
            if cr["creature_type"] == 3 and c.cv > 1280:
                cr["master_id"] = r.u32("master_id")
        cr["name"] = r.str("name")
    else:
        cr["creature_id"] = r.u32("creature_id")
    cr["health_percent"] = r.u8("health_percent")
    cr["direction"] = r.u8("direction")
    cr["outfit"] = read_outfit(c, True)
    cr["light_intensity"] = r.u8("light_intensity")
    cr["light_color"] = r.u8("light_color")
    cr["speed"] = r.u16("speed")
    if c.cv > 1280:
        cr["icons"] = read_icons(c)
    cr["skull"] = r.u8("skull")
    cr["shield"] = r.u8("shield")
    if new and c.has(14):
        cr["emblem"] = r.u8("emblem")
    if c.has(41):
        kind = cr["creature_kind"] = r.u8("creature_kind")
        if c.cv > 1280:
            if kind == 0:
                cr["creature_kind_value"] = r.u8("creature_kind_value")
            elif kind == 3:
                cr["kind_master_id"] = r.u32("kind_master_id")
    if c.has(54):
        cr["icon"] = r.u8("icon")
    if c.has(41):
        cr["mark"] = r.u8("mark")
        if c.cv <= 1280:
            cr["mark_value"] = r.u16("mark_value")
    if c.cv > 1280:
        cr["extra_byte"] = r.u8("extra_byte")
    if c.cv >= 854:
        cr["unpassable"] = r.u8("unpassable")
    if c.has(128):
        cr["paperdolls"] = read_list(r, "u8", "paperdoll_count", lambda _r: read_paperdoll(c))
    if c.has(102):
        cr["shader"] = r.str("shader")
    if c.has(103):
        cr["attached_effects"] = read_list(r, "u8", "attached_effect_count",
                                           lambda _r: _r.u16("attached_effect_id"))
    return cr


def read_thing(c: Ctx) -> dict:
    r = c.r
    start = r.p
    tid = r.u16("thing_id")
    if tid == 0:
        r.fail("thing_id", "invalid thing id 0", start)
    if tid in (0x61, 0x62, 0x63):
        return read_creature(c, tid)
    it = {"thing": "item"}
    it.update(read_item(c, tid))
    return it


def read_mapped_thing(c: Ctx) -> dict:
    r = c.r
    x = r.u16("x")
    if x == 0xFFFF:
        return {"creature_id": r.u32("creature_id")}
    y = r.u16("y")
    z = r.u8("z")
    return {"position": {"x": x, "y": y, "z": z}, "stack_position": r.u8("stack_position")}


def read_tile(c: Ctx, pos: dict) -> tuple[dict, int]:
    r = c.r
    tile = {"position": pos}
    things = []
    env_done = False
    stack = 0
    while True:
        v = r.peek_u16("tile_entry")
        if v >= 0xFF00:
            r.u16("tile_end")
            tile["things"] = things
            tile["skip"] = v & 0xFF
            return tile, v & 0xFF
        if c.has(13) and not env_done:
            tile["environment"] = r.u16("environment")
            env_done = True
        else:
            things.append(read_thing(c))
        stack += 1
        if stack >= 256:
            tile["things"] = things
            tile["skip"] = 0
            return tile, 0


def read_area(c: Ctx, x0, y0, z, w, h, offset, skip, tiles: list) -> int:
    for nx in range(w):
        for ny in range(h):
            if skip > 0:
                skip -= 1
                continue
            tile, skip = read_tile(c, {"x": x0 + nx + offset, "y": y0 + ny + offset, "z": z})
            tiles.append(tile)
    return skip


def map_floors(z: int) -> list[int]:
    if z > SEA_FLOOR:
        return list(range(z - UNDERGROUND_RANGE, min(z + UNDERGROUND_RANGE, HIGHEST_FLOOR) + 1))
    return list(range(SEA_FLOOR, -1, -1))


def read_map_description(c: Ctx, x, y, z, w, h) -> list:
    tiles = []
    skip = 0
    for nz in map_floors(z):
        skip = read_area(c, x, y, nz, w, h, z - nz, skip, tiles)
    return tiles


# ---------------------------------------------------------------------------
# Server messages.  Each decoder reads the fields after the opcode byte into a dict.
# ---------------------------------------------------------------------------

_SERVER: dict[int, list] = {}   # opcode -> [(condition(profile) or None, name, function)]


def srv(opcode: int, name: str, when=None):
    def deco(fn):
        _SERVER.setdefault(opcode, []).append((when, name, fn))
        return fn
    return deco


def _no_fields(event):
    """A message without fields that raises one event."""
    def fn(c):
        c.emit(event)
        return {}
    return fn


def _fixed(opcode, name, layout, event=None, when=None):
    """Register a message made of fixed fields; ``event`` = (lua name, [field names])."""
    def fn(c):
        f = read_fields(c.r, layout)
        if event:
            c.emit(event[0], *[f[k] for k in event[1]])
        return f
    srv(opcode, name, when)(fn)


# --- login phase -----------------------------------------------------------

def _login(c):
    r = c.r
    f = {"player_id": r.u32("player_id"), "server_beat": r.u16("server_beat")}
    if c.has(36):
        f["speed_a"] = r.dbl("speed_a")
        f["speed_b"] = r.dbl("speed_b")
        f["speed_c"] = r.dbl("speed_c")
    if not c.has(111):
        f["can_report_bugs"] = r.u8("can_report_bugs")
    if c.cv >= 1054:
        f["byte_1054"] = r.u8("byte_1054")
    if c.cv >= 1058:
        f["byte_1058"] = r.u8("byte_1058")
    if c.has(73):
        f["store_url"] = r.str("store_url")
        f["store_package_count"] = r.u16("store_package_count")
    if c.cv >= 1281:
        f["can_exiva_options"] = r.u8("can_exiva_options")
        if c.has(92):
            f["byte_92"] = r.u8("byte_92")
    c.emit("onLogin")
    return f


srv(0x0A, "pending_game", lambda p: p.has(35))(_no_fields("onPendingGame"))
srv(0x0A, "login")(_login)
srv(0x17, "login")(_login)


@srv(0x0B, "gm_actions")
def _gm_actions(c):
    if c.cv >= 1200:
        return {"text": c.r.str("text")}
    n = 32 if c.cv < 840 else 23 if c.cv < 850 else 20
    return {"actions": [c.r.u8("action") for _ in range(n)]}


srv(0x0F, "enter_game")(_no_fields("onEnterGame"))
_fixed(0x11, "update_needed", [("signature", "str")], ("onUpdateNeeded", ["signature"]))


@srv(0x14, "login_error")
def _login_error(c):
    f = {"message": c.r.str("message")}
    if c.cv >= 1523 and c.r.left() > 0:
        f["byte_1523"] = c.r.u8("byte_1523")
    c.emit("onLoginError", f["message"])
    return f


_fixed(0x15, "login_advice", [("message", "str")], ("onLoginAdvice", ["message"]))
_fixed(0x16, "login_wait", [("message", "str"), ("seconds", "u8")],
              ("onLoginWait", ["message", "seconds"]))
_fixed(0x18, "session_end", [("reason", "u8")], ("onSessionEnd", ["reason"]))
_fixed(0x19, "skip_opcode_19", [("first", "u8"), ("second", "u8")])
_fixed(0x1A, "session_flag_1a", [("can_report_bugs", "u8")])
srv(0x1D, "ping", lambda p: p.has(24))(_no_fields("onPing"))
srv(0x1D, "ping_back")(_no_fields("onPingBack"))
srv(0x1E, "ping_back", lambda p: p.has(24))(_no_fields("onPingBack"))
srv(0x1E, "ping")(_no_fields("onPing"))


@srv(0x1F, "challenge")
def _challenge(c):
    f = read_fields(c.r, [("timestamp", "u32"), ("random", "u8")])
    if c.cv >= 1405:
        f["byte_1405"] = c.r.u8("byte_1405")
    return f


@srv(0x32, "extended_opcode")
def _ext(c):
    f = read_fields(c.r, [("extended_opcode", "u8"), ("buffer", "str")])
    if f["extended_opcode"] not in (0, 2):
        c.emit("onExtendedOpcode", f["extended_opcode"], f["buffer"])
    return f


@srv(0x43, "features")
def _features(c):
    return {"features": read_list(c.r, "u16", "count", [("feature", "u8"), ("enabled", "u8")])}


# --- map and tile messages ----------------------------------------------------

def _centre(c, field="position"):
    if c.has(31):
        return c.r.pos(field)
    if c.centre is None:
        # The map's current centre is not on the wire; assume the sea floor at 0, 0.
        return {"x": 0, "y": 0, "z": SEA_FLOOR}
    return dict(c.centre)


@srv(0x64, "map_description")
def _map_description(c):
    p = c.r.pos("position")
    c.centre = dict(p)
    tiles = read_map_description(c, p["x"] - c.left, p["y"] - c.top, p["z"], c.width, c.height)
    return {"position": p, "tiles": tiles}


@srv(0x4B, "floor_description")
def _floor_description(c):
    p = c.r.pos("position")
    fl = c.r.u8("floor")
    if p["z"] == fl:
        c.centre = dict(p)
    tiles = []
    d = p["z"] - fl
    read_area(c, p["x"] + d - c.left, p["y"] + d - c.top, fl, c.width, c.height, 0, 0, tiles)
    return {"position": p, "floor": fl, "tiles": tiles}


def _map_move(dx, dy):
    def fn(c):
        f = {}
        b = _centre(c)
        if c.has(31):
            f["position"] = b
        if dy == -1:
            rect = (b["x"] - c.left, b["y"] - c.top - 1, c.width, 1)
        elif dx == 1:
            rect = (b["x"] + c.right + 1, b["y"] - c.top, 1, c.height)
        elif dy == 1:
            rect = (b["x"] - c.left, b["y"] + c.bottom + 1, c.width, 1)
        else:
            rect = (b["x"] - c.left - 1, b["y"] - c.top, 1, c.height)
        f["tiles"] = read_map_description(c, rect[0], rect[1], b["z"], rect[2], rect[3])
        c.centre = {"x": b["x"] + dx, "y": b["y"] + dy, "z": b["z"]}
        return f
    return fn


srv(0x65, "map_move_north")(_map_move(0, -1))
srv(0x66, "map_move_east")(_map_move(1, 0))
srv(0x67, "map_move_south")(_map_move(0, 1))
srv(0x68, "map_move_west")(_map_move(-1, 0))


@srv(0xBE, "floor_change_up")
def _floor_up(c):
    f = {}
    b = _centre(c)
    if c.has(31):
        f["position"] = b
    z = b["z"] - 1
    tiles = []
    if z == SEA_FLOOR:
        skip = 0
        for fl in range(SEA_FLOOR - UNDERGROUND_RANGE, -1, -1):
            skip = read_area(c, b["x"] - c.left + 8 - fl, b["y"] - c.top + 8 - fl, fl,
                             c.width, c.height, 0, skip, tiles)
    elif z > SEA_FLOOR:
        read_area(c, b["x"] - c.left + 3, b["y"] - c.top + 3, z - UNDERGROUND_RANGE,
                  c.width, c.height, 0, 0, tiles)
    f["tiles"] = tiles
    c.centre = {"x": b["x"] + 1, "y": b["y"] + 1, "z": z}
    return f


@srv(0xBF, "floor_change_down")
def _floor_down(c):
    f = {}
    b = _centre(c)
    if c.has(31):
        f["position"] = b
    z = b["z"] + 1
    tiles = []
    if z == FIRST_UNDERGROUND:
        skip = 0
        for fl in range(z, z + UNDERGROUND_RANGE + 1):
            skip = read_area(c, b["x"] - c.left - 1 - (fl - z), b["y"] - c.top - 1 - (fl - z), fl,
                             c.width, c.height, 0, skip, tiles)
    elif FIRST_UNDERGROUND < z < HIGHEST_FLOOR - 1:
        read_area(c, b["x"] - c.left - 3, b["y"] - c.top - 3, z + UNDERGROUND_RANGE,
                  c.width, c.height, 0, 0, tiles)
    f["tiles"] = tiles
    c.centre = {"x": b["x"] - 1, "y": b["y"] - 1, "z": z}
    return f


@srv(0x69, "update_tile")
def _update_tile(c):
    p = c.r.pos("position")
    tile, _ = read_tile(c, p)
    return {"position": p, "tile": tile}


@srv(0x6A, "tile_add_thing")
def _add_thing(c):
    f = {"position": c.r.pos("position")}
    if c.has(124):
        f["stack_position"] = c.r.u8("stack_position")
    f["thing"] = read_thing(c)
    return f


@srv(0x6B, "tile_transform_thing")
def _transform_thing(c):
    return {"old_thing": read_mapped_thing(c), "thing": read_thing(c)}


srv(0x6C, "tile_remove_thing")(lambda c: {"thing": read_mapped_thing(c)})


@srv(0x6D, "creature_move")
def _creature_move(c):
    return {"thing": read_mapped_thing(c), "new_position": c.r.pos("new_position")}


@srv(0x33, "change_map_aware_range")
def _aware(c):
    f = read_fields(c.r, [("width", "u8"), ("height", "u8")])
    c.set_aware(f["width"], f["height"])
    c.emit("onMapChangeAwareRange", f["width"], f["height"])
    return f


_fixed(0x37, "map_shader", [("shader", "str")])
_fixed(0x82, "world_light", [("intensity", "u8"), ("color", "u8")])


# --- creature messages --------------------------------------------------------

_fixed(0x8C, "creature_health", [("creature_id", "u32"), ("health_percent", "u8")])
_fixed(0x8D, "creature_light", [("creature_id", "u32"), ("intensity", "u8"),
                                        ("color", "u8")])
srv(0x8E, "creature_outfit")(lambda c: {"creature_id": c.r.u32("creature_id"),
                                        "outfit": read_outfit(c, True)})


@srv(0x8F, "creature_speed")
def _speed(c):
    f = {"creature_id": c.r.u32("creature_id")}
    if c.cv >= 1059:
        f["base_speed"] = c.r.u16("base_speed")
    f["speed"] = c.r.u16("speed")
    return f


_fixed(0x90, "creature_skulls", [("creature_id", "u32"), ("skull", "u8")])
_fixed(0x91, "creature_shields", [("creature_id", "u32"), ("shield", "u8")])
_fixed(0x92, "creature_unpass", [("creature_id", "u32"), ("unpassable", "u8")])
_fixed(0x95, "creature_type", [("creature_id", "u32"), ("type", "u8")])
_fixed(0x94, "player_helpers", [("creature_id", "u32"), ("helpers", "u16")],
              ("onPlayerHelpersUpdate", ["helpers"]))
_fixed(0x38, "creature_typing", [("creature_id", "u32"), ("typing", "u8")])
_fixed(0x36, "creature_shader", [("creature_id", "u32"), ("shader", "str")])
_fixed(0x34, "attached_effect", [("creature_id", "u32"), ("effect_id", "u16")])
_fixed(0x35, "detach_effect", [("creature_id", "u32"), ("effect_id", "u16")])
_fixed(0x86, "creature_mark", [("creature_id", "u32"), ("color", "u8")],
              when=lambda p: p.version < 1281)
srv(0x87, "trappers", lambda p: p.version < 1281)(
    lambda c: {"creature_ids": read_list(c.r, "u8", "count", lambda r: r.u32("creature_id"))})


@srv(0x93, "creatures_mark")
def _creatures_mark(c):
    f = {"creature_id": c.r.u32("creature_id")}
    if c.cv >= 1076:
        f["kind"] = c.r.u8("kind")
    f["value"] = c.r.u8("value")
    return f


@srv(0x8B, "creature_data")
def _creature_data(c):
    f = {"creature_id": c.r.u32("creature_id"), "data_type": c.r.u8("data_type")}
    t = f["data_type"]
    if t in (11, 12, 13):
        f["value"] = c.r.u8("value")
    elif t == 14:
        f["icons"] = read_icons(c)
    elif t == 0:
        f["creature"] = read_creature(c, 0)
    return f


srv(0x3C, "attach_paperdoll")(lambda c: {"creature_id": c.r.u32("creature_id"),
                                         "paperdoll": read_paperdoll(c)})
_fixed(0x3D, "detach_paperdoll", [("creature_id", "u32"), ("by_slot", "u8"),
                                          ("value", "u16")])


# --- containers and inventory ------------------------------------------------------

@srv(0x6E, "open_container")
def _open_container(c):
    r = c.r
    f = {"container_id": r.u8("container_id"), "item": read_item(c), "name": r.str("name"),
         "capacity": r.u8("capacity"), "has_parent": r.u8("has_parent")}
    if c.cv >= 1281:
        f["byte_1281"] = r.u8("byte_1281")
    if c.has(40):
        read_fields(r, [("unlocked", "u8"), ("has_pages", "u8"), ("container_size", "u16"),
                      ("first_index", "u16")], f)
    f["items"] = read_list(r, "u8", "item_count", lambda _r: read_item(c))
    if c.has(113):
        f["byte_113"] = r.u8("byte_113")
        f["pairs_113"] = read_list(r, "u8", "pair_count", [("value", "u8"), ("text", "str")])
    if c.cv >= 1340:
        f["byte_1340_a"] = r.u8("byte_1340_a")
        f["byte_1340_b"] = r.u8("byte_1340_b")
    return f


_fixed(0x6F, "close_container", [("container_id", "u8")])


@srv(0x70, "container_add_item")
def _container_add(c):
    f = {"container_id": c.r.u8("container_id")}
    if c.has(40):
        f["slot"] = c.r.u16("slot")
    f["item"] = read_item(c)
    return f


@srv(0x71, "container_update_item")
def _container_update(c):
    f = {"container_id": c.r.u8("container_id")}
    f["slot"] = c.r.u16("slot") if c.has(40) else c.r.u8("slot")
    f["item"] = read_item(c)
    return f


@srv(0x72, "container_remove_item")
def _container_remove(c):
    f = {"container_id": c.r.u8("container_id")}
    if c.has(40):
        f["slot"] = c.r.u16("slot")
        f["last_item_id"] = c.r.u16("last_item_id")
        if f["last_item_id"]:
            f["last_item"] = read_item(c, f["last_item_id"])
    else:
        f["slot"] = c.r.u8("slot")
    return f


srv(0x78, "add_inventory_item")(lambda c: {"slot": c.r.u8("slot"), "item": read_item(c)})
_fixed(0x79, "remove_inventory_item", [("slot", "u8")])


# --- trade ----------------------------------------------------------------------------

@srv(0x7A, "open_npc_trade")
def _open_npc_trade(c):
    r = c.r
    f = {}
    if c.has(5):
        f["npc_name"] = r.str("npc_name")
    if c.cv >= 1281:
        f["currency_id"] = r.u16("currency_id")
        f["currency_name"] = r.str("currency_name")
    f["entries"] = read_list(r, "u8" if c.cv < 900 else "u16", "entry_count",
                             [("item_id", "u16"), ("sub_type", "u8"), ("name", "str"),
                              ("weight", "u32"), ("buy_price", "u32"), ("sell_price", "u32")])
    return f


@srv(0x7B, "player_goods")
def _player_goods(c):
    r = c.r
    f = {}
    if c.cv < 1281:
        f["money"] = r.u64("money") if c.has(98) else r.u32("money")
    f["entries"] = read_list(r, "u8" if c.cv < 1334 else "u16", "entry_count",
                             [("item_id", "u16"), ("amount", "u16" if c.has(39) else "u8")])
    return f


srv(0x7C, "close_npc_trade")(_no_fields("onCloseNpcTrade"))


def _trade(c):
    return {"name": c.r.str("name"),
            "items": read_list(c.r, "u8", "count", lambda _r: read_item(c))}


srv(0x7D, "own_trade")(_trade)
srv(0x7E, "counter_trade")(_trade)
srv(0x7F, "close_trade")(_no_fields("onCloseTrade"))


# --- effects, missiles, animated text ------------------------------------------------

@srv(0x83, "magic_effect")
def _magic_effect(c):
    r = c.r
    f = {"position": r.pos("position")}
    if c.p.protocol_version < 1203:
        eid = r.u16("effect_id") if c.has(16) else r.u8("effect_id")
        f["effect_id"] = eid + 1 if c.cv < 751 else eid
        return f
    idk = "u16" if c.has(105) else "u8"
    entries = []
    while True:
        t = r.u8("effect_type")
        if t == 0:
            break
        e = {"type": t}
        if t in (1, 2):
            e["value"] = r.u8("value")
        elif t == 3:
            e["effect_id"] = r.read(idk, "effect_id")
            if c.has(132):
                e["extra"] = r.u8("extra")
        elif t in (4, 5):
            e["missile_id"] = r.read(idk, "missile_id")
            e["dx"] = r.i8("dx")
            e["dy"] = r.i8("dy")
            if c.has(132):
                e["extra"] = r.u8("extra")
            if e["missile_id"] == 0:
                # An invalid missile ends the list; the next byte is the next opcode.
                entries.append(e)
                f["entries"] = entries
                f["list_ended_by_invalid_missile"] = 1
                return f
        elif t == 6:
            read_fields(r, [("source", "u8"), ("sound_effect_id", "u16")], e)
        elif t == 7:
            read_fields(r, [("source", "u8"), ("secondary_source", "u8"),
                          ("sound_effect_id", "u16")], e)
        entries.append(e)
    f["entries"] = entries
    return f


_fixed(0x84, "animated_text", [("position", "pos"), ("color", "u8"), ("text", "str")],
              when=lambda p: p.version < 1320)


@srv(0x84, "remove_magic_effect")
def _remove_effect(c):
    return {"position": c.r.pos("position"),
            "effect_id": c.r.u16("effect_id") if c.has(105) else c.r.u8("effect_id")}


@srv(0x85, "missile_short_record", lambda p: p.has(95))
def _short85(c):
    f = {"kind": c.r.u8("kind")}
    if f["kind"] <= 2:
        f["value"] = c.r.u16("value")
    return f


@srv(0x85, "distance_missile")
def _distance_missile(c):
    return {"from_position": c.r.pos("from_position"), "to_position": c.r.pos("to_position"),
            "missile_id": c.r.u16("missile_id") if c.has(77) else c.r.u8("missile_id")}


# --- forge ---------------------------------------------------------------------------

_TIER_PRICE = [("tier", "u8"), ("price", "u64")]


@srv(0x86, "forge_data")
def _forge_data(c):
    r = c.r
    f = {"class_prices": read_list(r, "u8", "class_count", lambda _r: {
        "class_id": _r.u8("class_id"), "tiers": read_list(_r, "u8", "tier_count", _TIER_PRICE)})}
    if c.has(93):
        f["fusion_grades"] = read_list(r, "u8", "fusion_grade_count",
                                       [("tier", "u8"), ("exalted_cores", "u8")])
        conv = c.has(119)
        if conv:
            f["convergence_fusion_prices"] = read_list(r, "u8", "count", _TIER_PRICE)
            f["convergence_transfer_prices"] = read_list(r, "u8", "count", _TIER_PRICE)
        read_fields(r, [("dust_percent", "u8"), ("dust_to_sliver", "u8"), ("sliver_to_core", "u8"),
                      ("dust_percent_upgrade", "u8")], f)
        k = "u16" if c.cv >= 1316 else "u8"
        f["max_dust_level"] = r.read(k, "max_dust_level")
        f["max_dust_cap"] = r.read(k, "max_dust_cap")
        f["normal_dust_fusion"] = r.u8("normal_dust_fusion")
        if conv:
            f["convergence_dust_fusion"] = r.u8("convergence_dust_fusion")
        f["normal_dust_transfer"] = r.u8("normal_dust_transfer")
        if conv:
            f["convergence_dust_transfer"] = r.u8("convergence_dust_transfer")
        read_fields(r, [("fusion_chance_base", "u8"), ("fusion_chance_improved", "u8"),
                      ("fusion_reduce_tier_loss", "u8")], f)
    else:
        n = 11 + (2 if c.has(119) else 0) + (2 if c.cv >= 1316 else 0)
        f["skipped"] = r.take(n, "skipped").hex()
    return f


_ITC = [("id", "u16"), ("tier", "u8"), ("count", "u16")]


def _forge_transfer(r):
    return {"donors": read_list(r, "u16", "donor_count", _ITC),
            "receivers": read_list(r, "u16", "receiver_count", [("id", "u16"), ("count", "u16")])}


@srv(0x87, "open_forge")
def _open_forge(c):
    r = c.r
    return {
        "fusion_items": read_list(r, "u16", "fusion_item_count",
                                  [("unused", "u8")] + _ITC),
        "convergence_fusion": read_list(r, "u16", "group_count",
                                        lambda _r: read_list(_r, "u8", "count", _ITC)),
        "transfers": read_list(r, "u8", "transfer_count", _forge_transfer),
        "convergence_transfers": read_list(r, "u8", "transfer_count", _forge_transfer),
        "dust_level": r.u16("dust_level")}


@srv(0x88, "forge_browse_history")
def _forge_history(c):
    f = read_fields(c.r, [("page", "u16"), ("last_page", "u16")])
    f["entries"] = read_list(c.r, "u8", "count", [("created_at", "u32"), ("action_type", "u8"),
                                                   ("description", "str"), ("bonus", "u8")])
    return f


srv(0x89, "close_forge_window")(_no_fields("onCloseForgeCloseWindows"))
srv(0x8A, "forge_result", lambda p: p.version < 1281)(lambda c: {})


@srv(0x8A, "forge_result")
def _forge_result(c):
    r = c.r
    f = read_fields(r, [("action_type", "u8"), ("convergence", "u8"), ("success", "u8"),
                      ("left_item_id", "u16"), ("left_tier", "u8"), ("right_item_id", "u16"),
                      ("right_tier", "u8"), ("bonus", "u8")])
    if f["action_type"] != 1:
        if f["bonus"] == 2:
            f["core_count"] = r.u8("core_count")
        elif 4 <= f["bonus"] <= 8:
            f["bonus_item_id"] = r.u16("bonus_item_id")
            f["bonus_tier"] = r.u8("bonus_tier")
    return f


# --- player data --------------------------------------------------------------------

def _health(c, name):
    return c.r.u32(name) if c.has(28) else c.r.u16(name)


@srv(0x9F, "player_basic_data")
def _basic_data(c):
    r = c.r
    f = {"premium": r.u8("premium")}
    if c.has(57):
        f["premium_until"] = r.u32("premium_until")
    f["vocation"] = r.u8("vocation")
    if c.has(82):
        f["byte_82"] = r.u8("byte_82")
    f["spells"] = read_list(r, "u16", "spell_count",
                            lambda _r: _r.u16("spell_id") if c.has(91) else _r.u8("spell_id"))
    if c.cv >= 1281:
        f["byte_1281"] = r.u8("byte_1281")
    return f


@srv(0xA0, "player_stats")
def _stats(c):
    r = c.r
    f = {"health": _health(c, "health"), "max_health": _health(c, "max_health")}
    f["free_capacity"] = r.u32("free_capacity") if c.has(6) else r.u16("free_capacity")
    if c.has(8) and c.cv < 1281:
        f["total_capacity"] = r.u32("total_capacity")
    f["experience"] = r.u64("experience") if c.has(7) else r.u32("experience")
    f["level"] = r.u16("level") if c.has(78) else r.u8("level")
    f["level_percent"] = r.u16("level_percent") if c.has(131) else r.u8("level_percent")
    if c.has(66):
        if c.cv < 1097:
            f["experience_rate"] = r.dbl("experience_rate")
        else:
            f["experience_rate_0"] = r.u16("experience_rate_0")
            if c.cv < 1281:
                f["experience_rate_1"] = r.u16("experience_rate_1")
            for i in (2, 3, 4):
                f[f"experience_rate_{i}"] = r.u16(f"experience_rate_{i}")
    f["mana"] = _health(c, "mana")
    f["max_mana"] = _health(c, "max_mana")
    if c.cv < 1281:
        f["magic_level"] = r.u8("magic_level")
        if c.has(9):
            f["base_magic_level"] = r.u8("base_magic_level")
        f["magic_level_percent"] = r.u8("magic_level_percent")
    if c.has(79):
        f["soul"] = r.u8("soul")
    if c.has(43):
        f["stamina"] = r.u16("stamina")
    if c.has(9):
        f["base_speed"] = r.u16("base_speed")
    if c.has(10):
        f["regeneration_time"] = r.u16("regeneration_time")
    if c.has(20):
        f["offline_training_time"] = r.u16("offline_training_time")
    if c.cv >= 1097:
        f["store_exp_boost_time"] = r.u16("store_exp_boost_time")
        f["byte_1097"] = r.u8("byte_1097")
        if c.cv >= 1281:
            f["mana_shield"] = _health(c, "mana_shield")
            f["max_mana_shield"] = _health(c, "max_mana_shield")
    return f


@srv(0xA1, "player_skills")
def _skills(c):
    r = c.r
    f = {}
    if c.cv >= 1281:
        read_fields(r, [("magic_level", "u16"), ("base_magic_level", "u16"),
                      ("magic_level_loyalty", "u16"), ("magic_level_percent", "u16")], f)
    skills = []
    for i in range(7):
        s = {"skill": i, "level": r.u16("level") if c.has(29) else r.u8("level")}
        if c.has(9):
            s["base_level"] = r.u16("base_level") if c.has(53) else r.u8("base_level")
        if c.cv < 1281:
            s["percent"] = r.u8("percent")
        else:
            s["loyalty"] = r.u16("loyalty")
            s["percent"] = r.u16("percent")
        skills.append(s)
    f["skills"] = skills
    extra = []
    if c.has(76):
        for i in (7, 8, 9, 10, 11, 12):
            if i in (10, 12) and not c.has(109):
                continue
            extra.append({"skill": i, "level": r.u16("level"), "base_level": r.u16("base_level")})
    f["special_skills"] = extra
    if c.has(94):
        f["byte_94"] = r.u8("byte_94")
    if c.has(126):
        more = []
        for i in range(13, 17 if c.cv >= 1332 else 16):
            more.append({"skill": i, "level": r.u16("level"), "base_level": r.u16("base_level")})
        f["more_skills"] = more
        f["capacity"] = r.u32("capacity")
        f["capacity_dropped"] = r.u32("capacity_dropped")
    if c.has(127):
        read_fields(r, [("total_capacity", "u32"), ("base_capacity", "u32"),
                      ("flat_damage_healing", "u16"), ("attack_value", "u16"),
                      ("attack_element", "u8"), ("converted_damage", "dbl"),
                      ("converted_element", "u8")], f)
        f["imbuements"] = [r.dbl("imbuement") for _ in range(5)]
        d = {"first": r.u16("defense_first"), "second": r.u16("defense_second")}
        if c.has(130):
            d["third"] = r.u16("defense_third")
        d["fourth"] = r.dbl("defense_fourth")
        d["fifth"] = r.dbl("defense_fifth")
        d["sixth"] = r.u16("defense_sixth")
        f["defense_info"] = d
        f["combat_absorb_values"] = read_list(r, "u8", "count",
                                              [("element", "u8"), ("value", "dbl")])
        f["forge_bonuses"] = [r.dbl("forge_bonus") for _ in range(3)]
    return f


@srv(0x9C, "blessings")
def _blessings(c):
    f = {"blessings": c.r.u16("blessings")}
    if c.cv >= 1200:
        f["status"] = c.r.u8("status")
    return f


@srv(0x28, "death")
def _death(c):
    f = {}
    t = 0
    if c.has(70):
        t = f["death_type"] = c.r.u8("death_type")
    if t == 0 and c.has(4):
        f["penalty"] = c.r.u8("penalty")
    if c.cv >= 1281:
        f["byte_1281"] = c.r.u8("byte_1281")
    c.emit("onDeath", t, f.get("penalty", 100))
    return f


@srv(0x2A, "local_player_flag_2a")
def _flag2a(c):
    f = {"supply_stash_available": c.r.u8("supply_stash_available")}
    if c.p.protocol_version >= 1220:
        f["byte_1220"] = c.r.u8("byte_1220")
    return f


@srv(0xEE, "resource_balance")
def _resource_balance(c):
    t = c.r.u8("resource_type")
    v = c.r.u32("value") if t in (30, 31, 32, 33, 86, 87) else c.r.u64("value")
    return {"resource_type": t, "value": v}


srv(0x1B, "multi_offline_training_dialog")(lambda c: {})


@srv(0xA3, "player_cancel_attack")
def _cancel_attack(c):
    return {"creature_id": c.r.u32("creature_id")} if c.has(32) else {}


@srv(0xA4, "spell_cooldown")
def _spell_cooldown(c):
    f = {"spell_id": c.r.u16("spell_id") if c.has(91) else c.r.u8("spell_id"),
         "time": c.r.u32("time")}
    c.emit("onSpellCooldown", f["spell_id"], f["time"])
    return f


_fixed(0xA5, "spell_group_cooldown", [("group", "u8"), ("time", "u32")],
              ("onSpellGroupCooldown", ["group", "time"]))
_fixed(0xA6, "multi_use_cooldown", [("time", "u32")], ("onMultiUseCooldown", ["time"]))
_fixed(0xB5, "cancel_walk", [("direction", "u8")])
_fixed(0xB6, "walk_wait", [("time", "u16")])


# --- panels and trackers ----------------------------------------------------------------

@srv(0x1C, "npc_chat_window")
def _npc_chat(c):
    f = {"close": c.r.u8("close")}
    if f["close"] == 0:
        f["npc_ids"] = read_list(c.r, "u8", "npc_count", lambda r: r.u32("npc_id"))
        f["buttons"] = read_list(c.r, "u8", "button_count", [("id", "u8"), ("text", "str")])
    return f


@srv(0x29, "supply_stash")
def _supply_stash(c):
    f = {"entries": read_list(c.r, "u16", "count", [("item_id", "u16"), ("amount", "u32")])}
    if c.p.protocol_version < 1410:
        f["u16_1410"] = c.r.u16("u16_1410")
    return f


@srv(0x2B, "party_analyzer")
def _party_analyzer(c):
    r = c.r
    f = read_fields(r, [("session_start", "u32"), ("leader_id", "u32"), ("price_type", "u8")])
    f["members"] = read_list(r, "u8", "member_count",
                             [("member_id", "u32"), ("highlight", "u8"), ("loot", "u64"),
                              ("supply", "u64"), ("damage", "u64"), ("healing", "u64")])
    f["has_names"] = r.u8("has_names")
    if f["has_names"]:
        f["names"] = read_list(r, "u8", "name_count", [("member_id", "u32"), ("name", "str")])
    return f


@srv(0x5B, "task_board_data")
def _task_board(c):
    start = c.r.p
    st = c.r.u8("subtype")
    if st > 2:
        c.r.fail("subtype", f"Unknown subtype {st}", start)
    # No layout is known for the records: the rest of the body is skipped.
    return {"subtype": st, "skipped": c.r.take(c.r.left(), "records").hex()}


_fixed(0x5C, "weapon_proficiency_experience",
              [("item_id", "u16"), ("experience", "u32"), ("flag", "u8")])


@srv(0x5D, "imbuement_tracker")
def _imbuement_tracker(c):
    r = c.r

    def one(_r):
        e = {"slot": r.u8("slot"), "item": read_item(c), "total_slots": r.u8("total_slots")}
        slots = []
        for i in range(e["total_slots"]):
            s = {"present": r.u8("present")}
            if s["present"]:
                read_fields(r, [("name", "str"), ("icon_id", "u16"), ("duration", "u32"),
                              ("state", "u8")], s)
            slots.append(s)
        e["slots"] = slots
        return e
    return {"items": read_list(r, "u8", "item_count", one)}


@srv(0x5E, "passive_data")
def _passive(c):
    f = {"byte": c.r.u8("byte"), "kind": c.r.u8("kind")}
    if f["kind"] == 0:
        read_fields(c.r, [("first", "u32"), ("second", "u32"), ("flag", "u8")], f)
    elif f["kind"] == 1:
        read_fields(c.r, [("first", "u8"), ("second", "u8")], f)
    return f


@srv(0x5F, "open_wheel_window")
def _wheel(c):
    f = {"first": c.r.u8("first")}
    f["skipped"] = c.r.take(c.r.left(), "wheel").hex()
    return f


srv(0x61, "skip_opcode_61")(lambda c: {"values": [c.r.u16("value") for _ in range(18)]})


@srv(0x62, "bosstiary_slots")
def _bosstiary_slots(c):
    r = c.r
    f = read_fields(r, [("player_points", "u32"), ("total_points_next_bonus", "u32"),
                      ("current_bonus", "u16"), ("next_bonus", "u16")])
    for key in ("slot_one", "slot_two", "today_slot"):
        s = {"unlocked": r.u8("unlocked"), "boss_id": r.u32("boss_id")}
        if s["unlocked"] and s["boss_id"]:
            read_fields(r, [("boss_race", "u8"), ("kill_count", "u32"), ("loot_bonus", "u16"),
                          ("kill_bonus", "u8"), ("boss_race_repeat", "u8"), ("remove_price", "u32"),
                          ("inactive", "u8")], s)
        f[key] = s
    f["has_unlocked_bosses"] = r.u8("has_unlocked_bosses")
    if f["has_unlocked_bosses"]:
        f["unlocked_bosses"] = read_list(r, "u16", "count", [("boss_id", "u32"), ("boss_race", "u8")])
    return f


@srv(0x73, "bosstiary_info")
def _bosstiary_info(c):
    layout = [("race_id", "u32"), ("category", "u8"), ("kills", "u32"), ("byte", "u8")]
    if c.cv >= 1320:
        layout.append(("tracker_active", "u8"))
    return {"entries": read_list(c.r, "u16", "count", layout)}


@srv(0x75, "client_event")
def _client_event(c):
    r = c.r
    if c.cv < 1521:
        return {"screenshot_type": r.u8("screenshot_type")}
    t = r.u8("event_type")
    f = {"event_type": t}
    layouts = {1: [("value", "u8")], 2: [("text", "str")], 3: [("text", "str")],
               4: [("value", "u16")], 11: [("value", "u16")], 12: [("value", "u16")],
               5: [("first", "u8"), ("second", "u16")], 6: [("first", "u16"), ("second", "u8")],
               7: [("first", "u16"), ("second", "u8")], 8: [("text", "str"), ("value", "u8")],
               9: [("first", "u16"), ("text", "str"), ("value", "u8")],
               10: [("first", "u16"), ("text", "str")], 13: [("value", "u32")]}
    if t in layouts:
        read_fields(r, layouts[t], f)
        if not (t == 1 and f["value"] <= 8):
            c.emit("onClientEvent", *f.values())
    return f


def _pairs(r, count_name="count"):
    return read_list(r, "u8", count_name, [("key", "str"), ("value", "str")])


def read_inspection_record(c: Ctx, count: int) -> dict:
    r = c.r
    items = []
    for _ in range(count):
        items.append({"slot": r.u8("slot"), "name": r.str("name"), "item": read_item(c),
                      "imbuements": read_list(r, "u8", "imbuement_count",
                                              lambda _r: _r.u16("imbuement_id")),
                      "descriptions": _pairs(r, "description_count")})
    rec = {"inventory_items": items, "player_name": r.str("player_name"),
           "outfit": read_outfit(c, False)}
    if c.has(118):
        read_fields(r, [("wings", "u16"), ("aura", "u16"), ("effect", "u16"), ("shader", "str")],
                  rec["outfit"])
    rec["player_descriptions"] = _pairs(r, "player_description_count")
    return rec


@srv(0x76, "inspection_list")
def _inspection_list(c):
    r = c.r
    f = read_fields(r, [("is_player", "u8"), ("inspection_type", "u8"), ("creature_id", "u32")])
    if f["is_player"] == 1:
        n = r.u8("item_count")
        f.update(read_inspection_record(c, n))
    else:
        f["byte"] = r.u8("byte")
        f["name"] = r.str("name")
        f["item"] = read_item(c)
        f["imbuements"] = read_list(r, "u8", "imbuement_count", lambda _r: _r.u16("imbuement_id"))
        f["descriptions"] = _pairs(r, "description_count")
    return f


@srv(0x96, "edit_text")
def _edit_text(c):
    r = c.r
    f = {"window_id": r.u32("window_id")}
    if c.cv >= 1010 or c.has(101):
        f["item"] = read_item(c)
    else:
        f["item_id"] = r.u16("item_id")
    read_fields(r, [("max_length", "u16"), ("text", "str"), ("writer", "str")], f)
    if c.cv >= 1281:
        f["byte_1281"] = r.u8("byte_1281")
    if c.has(51):
        f["date"] = r.str("date")
    return f


_fixed(0x97, "edit_list", [("list_type", "u8"), ("window_id", "u32"), ("text", "str")])


@srv(0x9B, "bless_dialog")
def _bless_dialog(c):
    r = c.r
    f = {"blesses": read_list(r, "u8", "total_bless", [("bless_bitwise", "u16"),
                                                       ("player_bless_count", "u8"),
                                                       ("store", "u8")])}
    read_fields(r, [("premium", "u8"), ("promotion", "u8"), ("pvp_min_xp_loss", "u8"),
                  ("pvp_max_xp_loss", "u8"), ("pve_exp_loss", "u8"), ("equip_pvp_loss", "u8"),
                  ("equip_pve_loss", "u8"), ("skull", "u8"), ("aol", "u8")], f)
    f["logs"] = read_list(r, "u8", "history_count", [("timestamp", "u32"),
                                                     ("color_message", "u8"),
                                                     ("history_message", "str")])
    return f


@srv(0x9E, "skip_opcode_9e")
def _skip9e(c):
    f = {"values": read_list(c.r, "u8", "count", lambda r: r.u8("value"))}
    if c.cv < 1097:
        f["byte_1097"] = c.r.u8("byte_1097")
    return f


_fixed(0x77, "inspection_state", [("player_id", "u32"), ("state", "u8")])
_fixed(0xCE, "supply_tracker", [("item_id", "u16")], ("onSupplyTracker", ["item_id"]))
_fixed(0xDE, "daily_reward_collection_state", [("state", "u8")],
              ("onDailyRewardCollectionState", ["state"]))


@srv(0xE6, "prey_free_rerolls")
def _prey_free_rerolls(c):
    if c.has(97):
        return {"value": c.r.u32("value")}
    f = read_fields(c.r, [("slot", "u8"), ("time", "u16")])
    c.emit("onPreyFreeRerolls", f["slot"], f["time"])
    return f


_fixed(0xE7, "prey_time_left", [("slot", "u8"), ("time", "u16")],
              ("onPreyTimeLeft", ["slot", "time"]))
srv(0xEC, "close_imbuement_window")(_no_fields("onCloseImbuementWindow"))
_fixed(0xEF, "world_time", [("hour", "u8"), ("minute", "u8")],
              ("onChangeWorldTime", ["hour", "minute"]))


# --- short session messages ------------------------------------------------------------

_fixed(0xAE, "rule_violation_channel", [("channel_id", "u16")],
              ("onRuleViolationChannel", ["channel_id"]))


@srv(0xAF, "rule_violation_remove")
def _rv_remove(c):
    if c.cv < 1200:
        f = {"name": c.r.str("name")}
        c.emit("onRuleViolationRemove", f["name"])
        return f
    return read_fields(c.r, [("first", "u64"), ("second", "u64")])


_fixed(0xB0, "rule_violation_cancel", [("name", "str")],
              ("onRuleViolationCancel", ["name"]))
srv(0xB1, "rule_violation_lock", lambda p: p.version < 1310)(
    _no_fields("onRuleViolationLock"))
_fixed(0xB3, "close_channel", [("channel_id", "u16")], ("onCloseChannel", ["channel_id"]))


@srv(0xB7, "unjustified_stats")
def _unjustified(c):
    return read_fields(c.r, [("kills_day", "u8"), ("kills_day_remaining", "u8"),
                           ("kills_week", "u8"), ("kills_week_remaining", "u8"),
                           ("kills_month", "u8"), ("kills_month_remaining", "u8"),
                           ("skull_time", "u8")])


_fixed(0xB8, "pvp_situations", [("count", "u8")], ("onOpenPvpSituationsChange", ["count"]))


@srv(0xD3, "vip_state")
def _vip_state(c):
    f = {"vip_id": c.r.u32("vip_id")}
    if c.has(35):
        f["state"] = c.r.u8("state")
    c.emit("onVipStateChange", f["vip_id"], f.get("state", 1))
    return f


_fixed(0xDC, "tutorial_hint", [("hint_id", "u8")], ("onTutorialHint", ["hint_id"]))
srv(0x63, "skip_opcode_63")(
    lambda c: {"values": read_list(c.r, "u32", "count", lambda r: r.u8("value"))})
_fixed(0x98, "skip_opcode_98", [("first", "u32"), ("second", "u8")])
srv(0x9A, "ignore_opcode_9a")(lambda c: {})
_fixed(0x9D, "skip_opcode_9d", [("value", "u32")])
_fixed(0xA8, "skip_opcode_a8", [("value", "u8")])


@srv(0xC3, "skip_opcode_c3")
def _skipc3(c):
    f = read_fields(c.r, [("value", "u32"), ("flag", "u8")])
    if f["flag"] == 1:
        f["flag_value"] = c.r.u8("flag_value")
    f["last"] = c.r.u8("last")
    return f


_fixed(0xD9, "skip_opcode_d9", [("value", "u16")])
_fixed(0xE1, "skip_opcode_e1", [("first", "u32"), ("second", "u8")])


# --- player state -----------------------------------------------------------------------

@srv(0xA2, "player_state")
def _player_state(c):
    r = c.r
    if c.cv < 1281:
        f = {"states": r.u16("states") if c.has(48) else r.u8("states")}
    else:
        f = {"states": r.u32("states") if c.cv < 1405 else r.u64("states")}
        if c.has(108):
            f["byte_108"] = r.u8("byte_108")
    return f


@srv(0xA7, "player_modes")
def _player_modes(c):
    r = c.r
    f = {}
    if not c.has(136):
        f["fight_mode"] = r.u8("fight_mode")
    f["chase_mode"] = r.u8("chase_mode")
    f["safe_fight"] = r.u8("safe_fight")
    if c.has(136) or c.has(50):
        f["pvp_mode"] = r.u8("pvp_mode")
    return f


_fixed(0xA9, "resting_area_state", [("first", "u8"), ("second", "u8"), ("text", "str")],
              ("onRestingAreaState", ["first", "second", "text"]))


@srv(0xC1, "virtue_data")
def _virtue(c):
    f = {"kind": c.r.u8("kind")}
    if f["kind"] == 0:
        f["harmony"] = c.r.u8("harmony")
    elif f["kind"] == 1:
        f["serene"] = c.r.u8("serene")
    elif f["kind"] == 2:
        f["virtue_ids"] = read_list(c.r, "u8", "count", lambda r: r.u16("virtue_id"))
    return f


@srv(0xC4, "weapon_proficiency")
def _weapon_prof(c):
    f = read_fields(c.r, [("item_id", "u16"), ("experience", "u32")])
    f["perks"] = read_list(c.r, "u8", "count", [("first", "u8"), ("second", "u8")])
    return f


@srv(0xCD, "items_prices")
def _items_prices(c):
    r = c.r

    def one(_r):
        e = {"item_id": r.u16("item_id")}
        if c.cv <= 1280:
            e["price"] = r.u32("price")
        else:
            if c.classified(e["item_id"]):
                e["tier"] = r.u8("tier")
            e["price"] = r.u64("price")
        return e
    return {"entries": read_list(r, "u16", "count", one)}


def _coin_balance_block(c, f):
    r = c.r
    f["has_balance"] = r.u8("has_balance")
    if f["has_balance"]:
        f["coins"] = r.u32("coins")
        f["transferable_coins"] = r.u32("transferable_coins")
        if c.cv >= 1281:
            f["tournament_coins"] = r.u32("tournament_coins")
            if c.has(92):
                f["resource_93"] = r.u32("resource_93")
    return f


srv(0xDF, "store_coin_balance")(lambda c: _coin_balance_block(c, {}))


@srv(0xF4, "item_info")
def _item_info(c):
    return {"entries": read_list(c.r, "u8", "count", [
        ("item_id", "u16"), ("count", "u16" if c.has(104) else "u8"), ("description", "str")])}


@srv(0xF5, "player_inventory")
def _player_inventory(c):
    r = c.r
    n = r.u16("count")
    f = {"count": n}
    if n >= 10001:
        return f
    entries = []
    for _ in range(n):
        e = {"item_id": r.u16("item_id"), "tier": r.u8("tier")}
        if c.p.protocol_version >= 1500:
            b = r.u8("amount")
            if b < 0x40:
                e["amount"] = b
            else:
                cc = r.u8("amount")
                if not b & 0x80:
                    e["amount"] = ((b << 8) + cc) - 0x4000
                else:
                    d = r.u8("amount")
                    ee = r.u8("amount")
                    e["amount"] = (cc << 16) | (d << 8) | ee
        else:
            e["amount"] = r.u16("amount")
        entries.append(e)
    f["entries"] = entries
    return f


# --- chat -----------------------------------------------------------------------------------

_INVALID_POS = {"x": 65535, "y": 65535, "z": 255}


@srv(0xAA, "talk")
def _talk(c):
    r = c.r
    f = {}
    sid = 0
    if c.has(45):
        sid = f["statement_id"] = r.u32("statement_id")
    f["name"] = r.str("name")
    if c.cv >= 1281 and sid != 0:
        f["byte_1281"] = r.u8("byte_1281")
    if c.has(46):
        f["level"] = r.u16("level")
    start = r.p
    b = f["mode"] = r.u8("mode")
    mode = mode_from_byte(c.p.protocol_version, b)
    f["message_mode"] = mode
    channel, pos = 0, _INVALID_POS
    if mode in (1, 2, 3, 9, 11, 34, 35, 43, 44, 51, 56):
        pos = f["position"] = r.pos("position")
    elif mode in (4, 5, 10, 12, 14, 48, 49):
        pass
    elif mode in (6, 7, 8, 13):
        channel = f["channel_id"] = r.u16("channel_id")
    elif mode == 47:
        f["value_47"] = r.u32("value_47")
    else:
        r.fail("mode", f"unknown message mode {b}", start)
    f["text"] = r.str("text")
    c.emit("onTalk", format_creature_name(c.p, f["name"]), f.get("level", 0), mode, f["text"],
           channel, pos)
    return f


srv(0xAB, "channel_list")(lambda c: {"channels": read_list(
    c.r, "u8", "count", [("channel_id", "u16"), ("name", "str")])})


def _open_channel(event):
    def fn(c):
        f = read_fields(c.r, [("channel_id", "u16"), ("name", "str")])
        if c.has(11):
            f["joined_players"] = read_list(c.r, "u16", "count", lambda r: r.str("player"))
            f["invited_players"] = read_list(c.r, "u16", "count", lambda r: r.str("player"))
        c.emit(event, f["channel_id"], f["name"])
        return f
    return fn


srv(0xAC, "open_channel")(_open_channel("onOpenChannel"))
srv(0xB2, "open_own_private_channel")(_open_channel("onOpenOwnPrivateChannel"))


@srv(0xAD, "open_private_channel")
def _open_private(c):
    f = {"name": c.r.str("name")}
    c.emit("onOpenPrivateChannel", format_creature_name(c.p, f["name"]))
    return f


@srv(0xB4, "text_message")
def _text_message(c):
    r = c.r
    start = r.p
    b = r.u8("mode")
    mode = mode_from_byte(c.p.protocol_version, b)
    f = {"mode": b, "message_mode": mode}
    if mode == 6:
        f["channel_id"] = r.u16("channel_id")
    elif mode in (21, 22, 25):
        read_fields(r, [("position", "pos"), ("value_1", "u32"), ("color_1", "u8"),
                      ("value_2", "u32"), ("color_2", "u8")], f)
    elif mode in (23, 26, 41):
        read_fields(r, [("position", "pos"), ("value", "u32"), ("color", "u8")], f)
    elif mode in (24, 27):
        f["position"] = r.pos("position")
        f["value"] = r.u32("value") if c.cv < 1332 else r.u64("value")
        f["color"] = r.u8("color")
    elif mode in (31, 32, 33):
        f["value_u16"] = r.u16("value_u16")
    elif mode == 255:
        r.fail("mode", f"unknown message mode {b}", start)
    f["text"] = r.str("text")
    c.emit("onTextMessage", mode, f["text"])
    return f


_fixed(0xF3, "channel_event", [("channel_id", "u16"), ("name", "str"), ("event_type", "u8")],
              ("onChannelEvent", ["channel_id", "name", "event_type"]))


# --- cyclopedia, bestiary, highscores -----------------------------------------------------

@srv(0xB1, "highscores")
def _highscores(c):
    r = c.r
    f = {"first": r.u8("first")}
    if f["first"] != 0:
        return f
    f["ignored_1"] = r.u8("ignored_1")
    read_fields(r, [("a", "str"), ("b", "str"), ("m", "u8"), ("d", "u8")], f)
    e = f["e"] = r.u8("e")
    f["ignored_2"] = r.u32("ignored_2")
    f["ignored_3"] = r.str("ignored_3")
    f["f"] = [read_fields(r, [("id", "u32"), ("name", "str")]) for _ in range(max(e - 1, 0))]
    f["ignored_4"] = r.u32("ignored_4")
    f["g"] = read_list(r, "u8", "count", [("id", "u8"), ("name", "str")])
    f["ignored_5"] = r.u8("ignored_5")
    read_fields(r, [("h", "u16"), ("i", "u16")], f)
    f["j"] = read_list(r, "u8", "count", [("first", "u32"), ("second", "str"), ("third", "str"),
                                          ("fourth", "u8"), ("fifth", "str"), ("sixth", "u16"),
                                          ("seventh", "u8"), ("eighth", "u64")])
    read_fields(r, [("ignored_6", "u8"), ("ignored_7", "u8"), ("ignored_8", "u8"), ("k", "u32")], f)
    return f


@srv(0xB9, "cyclopedia_tracker")
def _cyc_tracker(c):
    f = {}
    if c.cv >= 1320:
        f["value"] = c.r.u8("value")
    f["entries"] = read_list(c.r, "u8", "count", [("first", "u16"), ("second", "u32"),
                                                  ("third", "u16"), ("fourth", "u16"),
                                                  ("fifth", "u16"), ("sixth", "u8")])
    return f


@srv(0xBA, "soulseals")
def _soulseals(c):
    r = c.r
    if not c.has(134):
        return {"pairs": read_list(r, "u16", "count", [("first", "u16"), ("second", "u8")]),
                "entries": read_list(r, "u8", "count", [
                    ("first", "u8"), ("second", "u8"), ("third", "u16"), ("fourth", "u16"),
                    ("fifth", "u16"), ("sixth", "u16")])}
    return {"race_ids": read_list(r, "u16", "count", lambda _r: _r.u16("race_id"))}


srv(0xBD, "boss_cooldown")(lambda c: {"entries": read_list(
    c.r, "u16", "count", [("boss_race_id", "u32"), ("cooldown_time", "u64")])})
srv(0xD5, "bestiary_races")(lambda c: {"races": read_list(
    c.r, "u16", "count", [("best_class", "str"), ("count", "u16"), ("unlocked_count", "u16")])})


@srv(0xD6, "bestiary_overview")
def _bestiary_overview(c):
    r = c.r
    f = {"class_name": r.str("class_name")}

    def one(_r):
        e = {"id": r.u16("id"), "current_level": r.u8("current_level")}
        if e["current_level"]:
            e["occurrence"] = r.u8("occurrence")
        if c.cv >= 1340:
            e["creature_animus_mastery_bonus"] = r.u16("creature_animus_mastery_bonus")
        return e
    f["entries"] = read_list(r, "u16", "count", one)
    if c.cv >= 1340:
        f["last_value"] = r.u16("last_value")
    return f


@srv(0xD7, "bestiary_monster_data")
def _bestiary_monster(c):
    r = c.r
    f = read_fields(r, [("id", "u16"), ("class", "str"), ("current_level", "u8")])
    if c.cv >= 1340:
        read_fields(r, [("animus_mastery_bonus", "u16"), ("animus_mastery_points", "u16")], f)
    read_fields(r, [("kill_counter", "u32"), ("third_difficulty", "u16"), ("second_unlock", "u16"),
                  ("last_progress_kill_count", "u16"), ("difficulty", "u8"), ("ocorrence", "u8")], f)

    def loot(_r):
        e = read_fields(r, [("item_id", "u16"), ("diffculty", "u8"), ("special_event", "u8")])
        if e["item_id"]:
            read_fields(r, [("name", "str"), ("amount", "u8")], e)
        return e
    f["loot"] = read_list(r, "u8", "loot_count", loot)
    lvl = f["current_level"]
    if lvl > 1:
        read_fields(r, [("charm_value", "u16"), ("attack_mode", "u8"), ("ignored", "u8"),
                      ("max_health", "u32"), ("experience", "u32"), ("speed", "u16"),
                      ("armor", "u16"), ("mitigation", "dbl")], f)
    if lvl > 2:
        f["combat"] = read_list(r, "u8", "count", [("element", "u8"), ("value", "u16")])
        f["location_flag"] = r.u16("location_flag")
        if f["location_flag"]:
            f["location"] = r.str("location")
    if c.cv < 1410 and lvl > 3:
        f["flag"] = r.u8("flag")
        if f["flag"]:
            read_fields(r, [("flag_byte", "u8"), ("flag_value", "u32")], f)
        else:
            f["flag_byte"] = r.u8("flag_byte")
    return f


@srv(0xD8, "bestiary_charms_data")
def _charms(c):
    r = c.r
    old = c.cv < 1410
    f = {}
    if old:
        f["points"] = r.u32("points")
    else:
        f["reset_all_charms_cost"] = r.u64("reset_all_charms_cost")

    def charm(_r):
        e = {"id": r.u8("id")}
        if old:
            read_fields(r, [("name", "str"), ("description", "str"), ("ignored", "u8"),
                          ("unlock_price", "u16"), ("unlocked", "u8")], e)
            if e["unlocked"] != 1:
                e["ignored_2"] = r.u8("ignored_2")
                return e
            e["asigned_status"] = r.u8("asigned_status")
            if not e["asigned_status"]:
                return e
        else:
            read_fields(r, [("tier", "u8"), ("unlocked", "u8")], e)
            if e["unlocked"] != 1:
                return e
        read_fields(r, [("race_id", "u16"), ("remove_rune_cost", "u32")], e)
        return e
    f["charms"] = read_list(r, "u8", "count", charm)
    if old:
        f["ignored"] = r.u8("ignored")
    else:
        f["available_charm_slots"] = r.u8("available_charm_slots")
    f["finished_monsters"] = read_list(
        r, "u16", "count", lambda _r: (_r.u16("race_id") if old else _r.u32("race_id") & 0xFFFF))
    return f


@srv(0xDD, "automap_flag")
def _automap_flag(c):
    r = c.r
    f = {}
    if c.cv >= 1200:
        start = r.p
        f["subtype"] = r.u8("subtype")
        if f["subtype"] != 0:
            r.fail("subtype", f"unhandled cyclopedia map data subtype {f['subtype']}", start)
    read_fields(r, [("position", "pos"), ("icon", "u8"), ("description", "str")], f)
    if c.has(38):
        f["remove"] = r.u8("remove")
    return f


# --- cyclopedia character information ---------------------------------------------------------

def _item_tier_amount(c):
    def one(r):
        e = {"item_id": r.u16("item_id")}
        if c.classified(e["item_id"]):
            e["tier"] = r.u8("tier")
        e["amount"] = r.u32("amount")
        return e
    return one


def _dbls(r, f, names):
    for n in names:
        f[n] = r.dbl(n)


@srv(0xDA, "cyclopedia_character_info")
def _cyclopedia_info(c):
    r = c.r
    f = {"page_type": r.u8("page_type"), "error_code": r.u8("error_code")}
    if f["error_code"]:
        return f
    t = f["page_type"]
    if t == 0:
        read_fields(r, [("name", "str"), ("vocation", "str"), ("level", "u16")], f)
        f["outfit"] = read_outfit(c, False)
        f["byte_1"] = r.u8("byte_1")
        if c.has(92):
            f["byte_92"] = r.u8("byte_92")
        f["title"] = r.str("title")
    elif t == 1:
        read_fields(r, [("xperiencee", "u64"), ("level", "u16")], f)
        f["level_percent"] = r.u16("level_percent") if c.has(131) else r.u8("level_percent")
        f["base_exp_gain"] = r.u16("base_exp_gain")
        if c.has(92):
            f["ignored_92"] = r.u32("ignored_92")
        read_fields(r, [("low_level_exp_bonus", "u16"), ("xp_boost_percent", "u16"),
                      ("stamina_exp_bonus", "u16"), ("xp_boost_bonus_remaining_time", "u16"),
                      ("can_buy_xp_boost", "u8"), ("health", "u32"), ("max_health", "u32"),
                      ("mana", "u32"), ("max_mana", "u32"), ("soul", "u8"),
                      ("stamina_minutes", "u16"), ("regeneration_condition", "u16"),
                      ("offline_training_time", "u16"), ("speed", "u16"), ("base_speed", "u16"),
                      ("capacity", "u32"), ("base_capacity", "u32"), ("free_capacity", "u32"),
                      ("ignored_1", "u8"), ("ignored_2", "u8"), ("magic_level", "u16"),
                      ("base_magic_level", "u16"), ("loyalty_magic_level", "u16"),
                      ("magic_level_percent", "u16")], f)
        f["skills"] = [read_fields(r, [("ignored", "u8"), ("level", "u16"), ("base_level", "u16"),
                                     ("ignored_2", "u16"), ("percent", "u16")]) for _ in range(7)]
        f["list"] = read_list(r, "u8", "count", [("first", "u8"), ("second", "u16")])
    elif t == 2:
        s1 = []
        if c.has(76):
            for i in (7, 8, 9, 10, 11, 12):
                if i in (10, 12) and not c.has(109):
                    continue
                s1.append({"skill": i, "value": r.u16("value"), "ignored": r.u16("ignored")})
        f["s1"] = s1
        s2 = []
        if c.has(126):
            for i in range(13, 17 if c.cv >= 1332 else 16):
                s2.append({"skill": i, "value": r.u16("value"), "ignored": r.u16("ignored")})
        f["s2"] = s2
        f["ignored_1"] = [r.u16("ignored") for _ in range(3)]
        f["p"] = [r.u16("p") for _ in range(5)]
        f["ignored_2"] = r.u16("ignored_2")
        read_fields(r, [("have_blessings", "u8"), ("ignored_3", "u8"),
                      ("weapon_max_hit_chance", "u16"), ("weapon_element", "u8"),
                      ("weapon_element_damage", "u8"), ("weapon_element_type", "u8"),
                      ("armor", "u16"), ("defense", "u16"), ("d", "dbl")], f)
        f["q"] = read_list(r, "u8", "count", [("first", "u8"), ("second", "u16")])
        f["r"] = read_list(r, "u8", "count", [("first", "u16"), ("second", "u16")])
    elif t == 3:
        read_fields(r, [("first", "u16"), ("second", "u16")], f)
        f["entries"] = read_list(r, "u16", "count", [("timestamp", "u32"), ("cause", "str")])
    elif t == 4:
        read_fields(r, [("first", "u16"), ("second", "u16")], f)
        f["entries"] = read_list(r, "u16", "count", [("timestamp", "u32"), ("description", "str"),
                                                     ("status", "u8")])
    elif t == 6:
        for key in ("inventory", "store", "stash", "depot", "inbox"):
            f[key] = read_list(r, "u16", "count", _item_tier_amount(c))
    elif t == 7:
        f["outfits"] = read_list(r, "u16", "count", [("look_type", "u16"), ("name", "str"),
                                                     ("addons", "u8"), ("type", "u8"),
                                                     ("is_current", "u32")])
        read_fields(r, [("look_head", "u8"), ("look_body", "u8"), ("look_legs", "u8"),
                      ("look_feet", "u8")], f)
        f["mounts"] = read_list(r, "u16", "count", [("mount_id", "u16"), ("name", "str"),
                                                    ("type", "u8"), ("is_current", "u32")])
        read_fields(r, [("look_mount_head", "u8"), ("look_mount_body", "u8"),
                      ("look_mount_legs", "u8"), ("look_mount_feet", "u8")], f)
        f["familiars"] = read_list(r, "u16", "count", [("look_type", "u16"), ("name", "str"),
                                                       ("type", "u8"), ("is_current", "u32")])
    elif t == 8:
        read_fields(r, [("a", "u32"), ("b", "u32")], f)
        f["pairs"] = read_list(r, "u8", "count", [("text", "str"), ("value", "u8")])
        read_fields(r, [("m", "u8"), ("d", "u8")], f)
        if c.has(134):
            f["e"] = r.u8("e")
        read_fields(r, [("f", "u8"), ("g", "u8"), ("h", "u8")], f)
        f["values"] = read_list(r, "u8", "count", lambda _r: (_r.u8("value") + 1000) & 0xFFFF)
        f["ignored"] = read_list(r, "u8", "count", lambda _r: _r.u8("value"))
        f["entries"] = read_list(r, "u16", "count", [("first", "u16"), ("second", "str"),
                                                     ("third", "u8")])
    elif t == 9:
        f["inspection_type"] = r.u8("inspection_type")
        n = r.u8("item_count")
        f.update(read_inspection_record(c, n))
    elif t == 10:
        read_fields(r, [("first", "u8"), ("second", "u8"), ("third", "u8"), ("text", "str")], f)
        f["badges"] = read_list(r, "u8", "count", [("id", "u32"), ("name", "str")])
    elif t == 11:
        f["first"] = r.u8("first")
        f["titles"] = read_list(r, "u8", "count", [("first", "str"), ("second", "str"),
                                                   ("third", "u8"), ("fourth", "u8")])
    elif t == 13:
        new = c.cv >= 1510
        names = ["crit_chance_total", "crit_chance_equipament"]
        names += ["crit_chance_flat"] if new else []
        names += ["crit_chance_imbuement", "crit_chance_wheel", "crit_chance_concoction",
                  "crit_damage_total", "crit_damage_equipament"]
        names += ["crit_damage_flat"] if new else []
        names += ["crit_damage_imbuement", "crit_damage_wheel", "crit_damage_concoction",
                  "life_leech_total", "life_leech_equipament", "life_leech_imbuement",
                  "life_leech_wheel", "life_leech_event_bonus", "mana_leech_total",
                  "mana_leech_equipament", "mana_leech_imbuement", "mana_leech_wheel",
                  "mana_leech_event_bonus", "onslaught", "onslaught_base", "onslaught_bonus",
                  "onslaught_event_bonus", "cleave_percent"]
        _dbls(r, f, names)
        f["perfect_shot_damage"] = [r.u16("perfect_shot_damage") for _ in range(7 if new else 5)]
        read_fields(r, [("flat_damage", "u16"), ("flat_damage_base", "u16"),
                      ("flat_damage_wheel", "u16"), ("weapon_attack", "u16"),
                      ("weapon_flat_modifier", "u16"), ("weapon_damage", "u16"),
                      ("weapon_skill_type", "u8"), ("weapon_skill_level", "u16"),
                      ("weapon_skill_modifier", "u16"), ("weapon_element", "u8"),
                      ("weapon_element_damage", "dbl"), ("weapon_element_type", "u8")], f)
        f["weapon_accuracy"] = read_list(r, "u8", "count", [("range", "u8"), ("chance", "dbl")])
        if new:
            ev = [("element", "u8"), ("value", "dbl")]
            f["damage_powerful_foes"] = r.dbl("damage_powerful_foes")
            f["damage_specific_targets"] = read_list(r, "u16", "count",
                                                     [("name", "str"), ("value", "dbl")])
            f["damage_elements"] = read_list(r, "u8", "count", ev)
            _dbls(r, f, ["offensive_rune_damage", "auto_attack_damage"])
            f["crit_damage_elements"] = read_list(r, "u8", "count", ev)
            _dbls(r, f, ["crit_damage_offensive_runes", "crit_damage_auto_attack"])
            read_fields(r, [("life_gain_hit", "u16"), ("mana_gain_hit", "u16"),
                          ("life_gain_kill", "u16"), ("mana_gain_kill", "u16")], f)
            sv = [("skill_id", "u8"), ("value_a", "dbl"), ("value_b", "dbl")]
            for k in ("extra_damage_skills", "extra_damage_spells", "extra_healing_spells"):
                f[k] = read_list(r, "u8", "count", sv)
            if c.cv >= 1521:
                _dbls(r, f, ["damage_high_hp", "damage_low_hp", "armor_penetration"])
                f["elemental_pierce"] = read_list(r, "u8", "count", ev)
    elif t == 14:
        _dbls(r, f, ["dodge_total", "dodge_base", "dodge_bonus", "ignored_dodge", "dodge_wheel"])
        read_fields(r, [("magic_shield_capacity", "u32"), ("magic_shield_capacity_flat", "u16"),
                      ("magic_shield_capacity_percent", "dbl"), ("reflect_physical", "u16"),
                      ("armor", "u16")], f)
        if c.has(130):
            f["ignored_130"] = r.u16("ignored_130")
        read_fields(r, [("defense", "u16"), ("defense_equipment", "u16"),
                      ("defense_skill_type", "u8"), ("shielding_skill", "u16"),
                      ("defense_wheel", "u16"), ("ignored", "u16")], f)
        _dbls(r, f, ["mitigation", "mitigation_base", "mitigation_equipment", "mitigation_shield",
                     "mitigation_wheel", "mitigation_combat_tactics"])
        res = []
        for _ in range(r.u8("resistance_count")):
            e = {"kind": r.u8("kind")}
            if e["kind"] == 4:
                e["element"] = r.u8("element")
                e["value"] = r.dbl("value")
            res.append(e)
        f["resistances"] = res
    elif t == 15:
        _dbls(r, f, ["momentum_total", "momentum_base", "momentum_bonus", "momentum_wheel",
                     "ignored", "dodge_total", "dodge_base", "dodge_bonus", "dodge_wheel",
                     "damage_reflection_total", "damage_reflection_base",
                     "damage_reflection_bonus"])
        read_fields(r, [("have_blesses", "u8"), ("total_blesses", "u8")], f)
        for k in ("concoctions", "active_foods"):
            f[k] = read_list(r, "u8", "count", [("id", "u16"), ("ignored_1", "u8"),
                                                ("ignored_2", "u8"), ("duration", "u32")])
        for k in ("weapon_proficiency_augments", "wheel_augments", "equipped_augments"):
            f[k] = read_list(r, "u8", "count", [("spell_id", "u16"), ("type", "u8"),
                                                ("value", "dbl")])
    return f


# --- trackers and skipped payloads --------------------------------------------------------------

@srv(0xC0, "quick_loot_containers")
def _quick_loot(c):
    layout = [("category", "u8"), ("container_id", "u16")]
    if c.cv >= 1332:
        layout.append(("third_value", "u16"))
    return {"flag": c.r.u8("flag"), "entries": read_list(c.r, "u8", "count", layout)}


@srv(0xCC, "impact_tracker")
def _impact(c):
    f = read_fields(c.r, [("kind", "u8"), ("value", "u32")])
    if f["kind"] == 1:
        f["element"] = c.r.u8("element")
    elif f["kind"] == 2:
        f["element"] = c.r.u8("element")
        f["name"] = c.r.str("name")
    c.emit("onImpactTracker", f["kind"], f["value"], f.get("element", 0), f.get("name", ""))
    return f


srv(0xCF, "loot_stats")(lambda c: {"item": read_item(c), "name": c.r.str("name")})


@srv(0xD0, "quest_tracker")
def _quest_tracker(c):
    r = c.r
    new = c.cv >= 1410
    f = {"kind": r.u8("kind")}
    if f["kind"] == 0:
        if new:
            f["x"] = r.u16("x")
        f["mission_id"] = r.u16("mission_id")
        if new:
            f["a"] = r.str("a")
        read_fields(r, [("b", "str"), ("z", "str")], f)
    elif f["kind"] == 1:
        f["v"] = r.u8("v")
        layout = [("mission_id", "u16")] + ([("x", "u16")] if new else []) + \
               [("a", "str"), ("b", "str"), ("z", "str")]
        f["entries"] = read_list(r, "u8", "count", layout)
    return f


@srv(0xD1, "kill_tracker")
def _kill_tracker(c):
    return {"name": c.r.str("name"), "outfit": read_outfit(c, False),
            "items": read_list(c.r, "u8", "count", lambda _r: read_item(c))}


_U16U8 = [("first", "u16"), ("second", "u8")]


@srv(0xBB, "skip_opcode_bb")
def _skipbb(c):
    r = c.r
    f = {"first": r.u8("first"), "kind": r.u8("kind")}
    k = f["kind"]
    if k == 0:
        read_fields(r, [("value_u8", "u8"), ("value", "u32")], f)
    elif k in (2, 3):
        f["entries"] = read_list(r, "u16", "count", _U16U8)
        f["value"] = r.u32("value")
    elif k == 4:
        read_fields(r, _U16U8 + [("third", "u16"), ("fourth", "u16"), ("fifth", "u8"),
                               ("value", "u32")], f)
    elif k == 5:
        read_fields(r, _U16U8 + [("third", "u16"), ("fourth", "u16")], f)
        if c.cv >= 1285:
            f["fifth"] = r.u8("fifth")
        f["value"] = r.u32("value")
    else:
        f["value"] = r.u32("value")
    return f


@srv(0xC6, "skip_opcode_c6")
def _skipc6(c):
    r = c.r
    f = {"first": r.u32("first"), "bytes": [r.u8("byte") for _ in range(7)],
         "second": r.u32("second")}
    f["values"] = read_list(r, "u16", "count", lambda _r: _r.u32("value"))
    return f


@srv(0xC7, "skip_opcode_c7")
def _skipc7(c):
    r = c.r

    def one(_r):
        e = read_fields(r, [("first", "u32"), ("second", "u8"), ("kind", "u8")])
        k = e["kind"]
        if k == 0:
            read_fields(r, [("s", "str"), ("f", "u8"), ("byte", "u8")], e)
            if e["s"]:
                read_fields(r, [("value_u32", "u32"), ("value_u64", "u64")], e)
                if e["f"]:
                    e["value_u64_2"] = r.u64("value_u64_2")
        elif k == 2:
            read_fields(r, [("text", "str"), ("value", "u32"), ("flag", "u8")], e)
            if e["flag"]:
                read_fields(r, [("a", "u8"), ("b", "u8")], e)
        elif k == 3:
            read_fields(r, [("text", "str"), ("value", "u32"), ("g", "u8")], e)
            if e["g"]:
                read_fields(r, [("a", "u8"), ("b", "u8")], e)
            read_fields(r, [("value_2", "u32"), ("text_2", "str"), ("byte_2", "u8"),
                          ("value_u64", "u64"), ("flag_2", "u8")], e)
            if e["flag_2"]:
                read_fields(r, [("c", "u8"), ("d", "u8")], e)
            if e["g"]:
                e["last"] = r.u8("last")
        elif k == 4:
            read_fields(r, [("text", "str"), ("value", "u32"), ("flag", "u8")], e)
            if e["flag"] == 0:
                e["value_2"] = r.u32("value_2")
            else:
                read_fields(r, [("a", "u8"), ("b", "u8"), ("value_2", "u32"), ("c", "u8")], e)
        return e
    return {"entries": read_list(r, "u16", "count", one)}


# --- store -------------------------------------------------------------------------------------

_fixed(0xE0, "store_error", [("error_type", "u8"), ("message", "str")],
              ("onParseStoreError", ["message", "error_type"]))
_fixed(0xEA, "store_offer_descriptions", [("offer_id", "u32"), ("description", "str")],
              ("onParseStoreOfferDescriptions", ["offer_id", "description"]))


@srv(0xF2, "coin_balance_updating")
def _coin_updating(c):
    r = c.r
    f = {"flag": r.u8("flag")}
    if c.cv < 1291 or f["flag"] == 0:
        return f
    read_fields(r, [("ignored_1", "u8"), ("ignored_2", "u8"), ("coins", "u32"),
                  ("transferable_coins", "u32")], f)
    if c.cv >= 1281:
        f["ignored_3"] = r.u32("ignored_3")
    if c.has(92):
        f["ignored_92"] = r.u32("ignored_92")
    c.emit("onParseStoreGetCoin", f["coins"], f["transferable_coins"])
    return f


@srv(0xFB, "store_categories")
def _store_categories(c):
    r = c.r
    f = {}
    if c.cv <= 1100:
        _coin_balance_block(c, f)

    def cat(_r):
        e = {"name": r.str("name")}
        if c.cv <= 1290:
            e["description"] = r.str("description")
        if c.has(74):
            e["state"] = r.u8("state")
        e["icons"] = read_list(r, "u8", "icon_count", lambda _r: _r.str("icon"))
        e["parent"] = r.str("parent")
        return e
    f["categories"] = read_list(r, "u16", "count", cat)
    if c.cv > 1331:
        f["ignored_1"] = r.u8("ignored_1")
        f["ignored_2"] = r.u8("ignored_2")
    return f


def _store_type_block(c, e, home):
    r = c.r
    t = e["type"] = r.u8("type")
    if t == 0:
        e["icon"] = r.str("icon")
    elif t == 1:
        e["mount_id"] = r.u16("mount_id")
    elif t == 2:
        read_fields(r, [("outfit_id", "u16"), ("look_head", "u8"), ("look_body", "u8"),
                      ("look_legs", "u8"), ("look_feet", "u8")], e)
    elif t == 3:
        e["item_id"] = r.u16("item_id")
    elif t == 4 and not home:
        read_fields(r, [("byte", "u8"), ("male_outfit_id", "u16"), ("female_outfit_id", "u16"),
                      ("look_head", "u8"), ("look_body", "u8"), ("look_legs", "u8"),
                      ("look_feet", "u8")], e)


@srv(0xFC, "store_offers")
def _store_offers(c):
    r = c.r
    f = {"category_name": r.str("category_name")}
    if c.cv < 1291:
        def offer(_r):
            e = read_fields(r, [("id", "u32"), ("name", "str"), ("description", "str"),
                              ("price", "u32"), ("state", "u8")])
            if e["state"] == 2 and c.has(74) and c.cv > 1096:
                read_fields(r, [("valid_until", "u32"), ("base_price", "u32")], e)
            e["disabled"] = r.u8("disabled")
            if e["disabled"] == 1 and c.has(74):
                e["disabled_reason"] = r.str("disabled_reason")
            e["icons"] = read_list(r, "u8", "icon_count", lambda _r: _r.str("icon"))
            e["sub_offers"] = read_list(r, "u16", "count", lambda _r: {
                "name": r.str("name"), "description": r.str("description"),
                "icons": read_list(r, "u8", "icon_count", lambda _r2: _r2.str("icon")),
                "parent": r.str("parent")})
            return e
        f["offers"] = read_list(r, "u16", "offer_count", offer)
        return f
    f["redirect_id"] = r.u32("redirect_id")
    f["ignored"] = r.u8("ignored")
    f["menu_filter"] = read_list(r, "u8", "count", lambda _r: _r.str("menu_filter"))
    n = r.u16("skip_length")
    f["skipped"] = r.take(n, "skipped").hex()
    if c.cv >= 1310:
        f["disable_reasons"] = read_list(r, "u16", "count", lambda _r: _r.str("disable_reason"))
    home = f["category_name"] == "Home"

    def home_offer(_r):
        e = read_fields(r, [("name", "str"), ("unknown_byte", "u8"), ("id", "u32"),
                          ("unknown_u16", "u16"), ("price", "u32"), ("coin_type", "u8"),
                          ("disabled", "u8")])
        if e["disabled"] == 1:
            e["skipped_byte"] = r.u8("skipped_byte")
            if c.cv < 1300:
                e["disabled_reason"] = r.str("disabled_reason")
            else:
                e["disabled_reason_index"] = r.u16("disabled_reason_index")
        e["unknown_byte2"] = r.u8("unknown_byte2")
        _store_type_block(c, e, True)
        read_fields(r, [("try_on_type", "u8"), ("collection", "u16"), ("popularity_score", "u16"),
                      ("state_new_until", "u32"), ("user_configuration", "u8"),
                      ("products_capacity", "u16")], e)
        return e

    def sub_offer(_r):
        e = read_fields(r, [("id", "u32"), ("count", "u16"), ("price", "u32"), ("coin_type", "u8"),
                          ("disabled", "u8")])
        if e["disabled"]:
            if c.cv < 1300:
                e["reasons"] = read_list(r, "u8", "count", lambda _r2: _r2.str("reason"))
            else:
                e["reasons"] = read_list(r, "u8", "count", lambda _r2: _r2.u16("reason_index"))
        e["state"] = r.u8("state")
        if e["state"] == 2:
            read_fields(r, [("valid_until", "u32"), ("base_price", "u32")], e)
        return e

    def product(_r):
        e = {"name": r.str("name"), "sub_offers": read_list(r, "u8", "count", sub_offer)}
        _store_type_block(c, e, False)
        e["try_on_type"] = r.u8("try_on_type")
        e["collection"] = r.str("collection") if c.cv < 1311 else r.u16("collection")
        read_fields(r, [("popularity_score", "u16"), ("state_new_until", "u32"),
                      ("configurable", "u8")], e)
        e["entries"] = read_list(r, "u16", "count", [("text", "str"), ("byte", "u8"),
                                                     ("value", "u16")])
        return e
    f["offers"] = read_list(r, "u16", "offer_count", home_offer if home else product)
    if home:
        f["banners"] = read_list(r, "u8", "banner_count", [
            ("image", "str"), ("banner_type", "u8"), ("offer_id", "u32"),
            ("unknown_byte1", "u8"), ("unknown_byte2", "u8")])
        f["banner_delay"] = r.u8("banner_delay")
    if f["category_name"] == "Search":
        f["too_many_results"] = r.u8("too_many_results")
    return f


@srv(0xFD, "store_transaction_history")
def _store_history(c):
    r = c.r
    f = {}
    if c.cv > 1096:
        read_fields(r, [("current_page", "u32"), ("page_count", "u32")], f)
    else:
        read_fields(r, [("ignored_u16", "u16"), ("ignored_u8", "u8")], f)
    if c.cv >= 1291:
        layout = [("ignored_1", "u32"), ("time", "u32"), ("kind", "u8"), ("amount", "u32"),
                ("coin_type", "u8"), ("description", "str"), ("ignored_2", "u8")]
    else:
        layout = [("time", "u32"), ("kind", "u8"), ("amount", "u32"), ("description", "str")]
    f["entries"] = read_list(r, "u8", "count", layout)
    return f


@srv(0xFE, "store_complete_purchase")
def _store_purchase(c):
    f = read_fields(c.r, [("ignored", "u8"), ("message", "str")])
    if c.cv < 1291:
        read_fields(c.r, [("coins", "u32"), ("transferable_coins", "u32")], f)
    c.emit("onParseStoreGetPurchaseStatus", f["message"])
    return f


# --- prey and imbuements ---------------------------------------------------------------------------

def _prey_monster(c):
    return {"name": c.r.str("name"), "outfit": read_outfit(c, False)}


def _reroll_tail(c, f):
    if c.cv < 1150:
        f["time"] = c.r.u16("time")
    else:
        f["time"] = c.r.u32("time")
        f["wildcard"] = c.r.u8("wildcard")


@srv(0xE8, "prey_data")
def _prey_data(c):
    r = c.r
    f = read_fields(r, [("slot", "u8"), ("state", "u8")])
    s = f["state"]
    if s == 0:
        f["unlock_state"] = r.u8("unlock_state")
        _reroll_tail(c, f)
    elif s == 1:
        _reroll_tail(c, f)
    elif s == 2:
        f["monster"] = _prey_monster(c)
        read_fields(r, [("bonus_type", "u8"), ("bonus_value", "u16"), ("bonus_grade", "u8"),
                      ("time_left", "u16")], f)
        if c.cv < 1150:
            f["time"] = r.u16("time")
        else:
            f["time"] = r.u32("time")
            f["option"] = r.u8("option")
    elif s == 3:
        f["monsters"] = read_list(r, "u8", "count", lambda _r: _prey_monster(c))
        _reroll_tail(c, f)
    elif s == 4:
        read_fields(r, [("bonus_type", "u8"), ("bonus_value", "u16"), ("bonus_grade", "u8")], f)
        f["monsters"] = read_list(r, "u8", "count", lambda _r: _prey_monster(c))
        _reroll_tail(c, f)
    elif s == 5:
        f["race_ids"] = read_list(r, "u16", "count", lambda _r: _r.u16("race_id"))
        _reroll_tail(c, f)
    elif s == 6:
        read_fields(r, [("ignored_u8", "u8"), ("ignored_u16", "u16"), ("ignored_u8_2", "u8")], f)
        f["race_ids"] = read_list(r, "u16", "count", lambda _r: _r.u16("race_id"))
        _reroll_tail(c, f)
    return f


@srv(0xE9, "prey_reroll_price")
def _prey_reroll(c):
    r = c.r
    f = {"price": r.u32("price")}
    if c.p.protocol_version >= 1230:
        read_fields(r, [("a", "u8"), ("b", "u8")], f)
        if not c.has(134):
            read_fields(r, [("ignored_1", "u32"), ("ignored_2", "u32"), ("ignored_3", "u8"),
                          ("ignored_4", "u8")], f)
    c.emit("onPreyRerollPrice", f["price"], f.get("a", 0), f.get("b", 0))
    return f


def read_imbuement(c: Ctx) -> dict:
    r = c.r
    e = read_fields(r, [("id", "u32"), ("name", "str"), ("description", "str"), ("group", "str"),
                      ("image_id", "u16"), ("duration", "u32"), ("premium_only", "u8")])
    e["sources"] = read_list(r, "u8", "source_count", [("item_id", "u16"), ("name", "str"),
                                                       ("count", "u16")])
    read_fields(r, [("cost", "u32"), ("success_rate", "u8"), ("protection_cost", "u32")], e)
    return e


def _needed_items(c):
    return read_list(c.r, "u32", "needed_item_count", [("item_id", "u16"), ("count", "u16")])


def _imbuement_item_window(c, f):
    r = c.r
    f["item_id"] = r.u16("item_id")
    if c.classified(f["item_id"]):
        f["tier"] = r.u8("tier")
    slots = []
    for i in range(r.u8("slot_count")):
        s = {"flag": r.u8("flag")}
        if s["flag"] == 1:
            s["imbuement"] = read_imbuement(c)
            s["duration"] = r.u32("duration")
            s["removal_cost"] = r.u32("removal_cost")
        slots.append(s)
    f["slots"] = slots
    f["imbuements"] = read_list(r, "u16", "imbuement_count", lambda _r: read_imbuement(c))
    f["needed_items"] = _needed_items(c)


@srv(0xEB, "imbuement_window")
def _imbuement_window(c):
    r = c.r
    f = {}
    if c.cv < 1510:
        _imbuement_item_window(c, f)
        return f
    t = f["window_type"] = r.u8("window_type")
    if t == 0:
        read_fields(r, [("ignored", "u8"), ("a", "u16"), ("b", "u32")], f)
    elif t == 1:
        f["ignored"] = r.u8("ignored")
        _imbuement_item_window(c, f)
    elif t == 2:
        read_fields(r, [("ignored_1", "u8"), ("ignored_2", "u8"), ("ignored_3", "u8")], f)
        f["imbuements"] = read_list(r, "u16", "imbuement_count", lambda _r: read_imbuement(c))
        f["needed_items"] = _needed_items(c)
    return f


# --- market ------------------------------------------------------------------------------------------

@srv(0xF6, "market_enter_old", lambda p: p.version < 1281)
def _market_enter_old(c):
    r = c.r
    f = {"balance": r.u32("balance") if c.cv < 981 else r.u64("balance")}
    if c.cv <= 949:
        f["vocation"] = r.u8("vocation")
    f["active_offers"] = r.u8("active_offers")
    f["items"] = read_list(r, "u16", "count", [("item_id", "u16"), ("count", "u16")])
    return f


@srv(0xF6, "market_enter")
def _market_enter(c):
    r = c.r
    f = {"active_offers": r.u8("active_offers")}

    def one(_r):
        e = {"item_id": r.u16("item_id")}
        if c.classified(e["item_id"]):
            e["tier"] = r.u8("tier")
        e["count"] = r.u16("count")
        return e
    f["items"] = read_list(r, "u16", "count", one)
    return f


def _market_stats(c):
    big = c.cv >= 1281
    k = "u64" if big else "u32"
    return read_list(c.r, "u8", "count", [("transactions", "u32"), ("total_price", k),
                                          ("maximum_price", k), ("minimum_price", k)])


def _market_detail_count(cv):
    if cv >= 1510:
        return 26
    if cv >= 1500:
        return 25
    if cv >= 1282:
        return 23
    if cv >= 1270:
        return 22
    if cv >= 1100:
        return 17
    return 15


@srv(0xF8, "market_detail")
def _market_detail(c):
    r = c.r
    f = {"item_id": r.u16("item_id")}
    if c.cv >= 1281 and c.classified(f["item_id"]):
        f["tier"] = r.u8("tier")
    desc = {}
    for i in range(1, _market_detail_count(c.cv) + 1):
        if i == 16 and not c.has(110):
            continue
        if r.peek_u16(f"description_{i}"):
            desc[str(i)] = r.str(f"description_{i}")
        else:
            r.u16(f"description_{i}")
    f["descriptions"] = desc
    f["purchase_stats"] = _market_stats(c)
    f["sale_stats"] = _market_stats(c)
    return f


@srv(0xF9, "market_browse")
def _market_browse(c):
    r = c.r
    f = {}
    if c.cv <= 1280:
        bt = f["browse_type"] = r.u16("browse_type")
    else:
        bt = f["browse_type"] = r.u8("browse_type")
        if bt == 3:
            bt = f["item_id"] = r.u16("item_id")
            if c.classified(bt):
                f["tier"] = r.u8("tier")
    special = 0xFFFD <= bt <= 0xFFFF

    def offer(_r):
        e = {"timestamp": r.u32("timestamp"), "counter": r.u16("counter")}
        if special:
            e["item_id"] = r.u16("item_id")
            if c.classified(e["item_id"]):
                e["tier"] = r.u8("tier")
        e["amount"] = r.u16("amount")
        e["price"] = r.u64("price") if c.cv >= 1281 else r.u32("price")
        if special:
            e["state"] = r.u8("state")
        else:
            e["holder_name"] = r.str("holder_name")
        return e
    f["buy_offers"] = read_list(r, "u32", "buy_offer_count", offer)
    f["sell_offers"] = read_list(r, "u32", "sell_offer_count", offer)
    return f


# --- rewards and quest log --------------------------------------------------------------------------

@srv(0xE2, "open_reward_wall")
def _reward_wall(c):
    r = c.r
    f = read_fields(r, [("a", "u8"), ("b", "u32"), ("m", "u8"), ("d", "u8")])
    if f["d"]:
        f["s"] = r.str("s")
        f["e"] = r.u8("e")
        if f["e"]:
            f["f"] = r.u16("f")
    else:
        read_fields(r, [("g", "u8"), ("h", "u32"), ("f", "u16")], f)
    f["i"] = r.u16("i")
    return f


def _daily_reward(c):
    r = c.r
    e = read_fields(r, [("redeem_mode", "u8"), ("items_to_select", "u8")])
    e["selectable_items"] = read_list(r, "u8", "count", [("item_id", "u16"), ("name", "str"),
                                                         ("weight", "u32")])
    e["bundle_items"] = read_list(r, "u8", "count", [("bundle_type", "u8"), ("item_id", "u16"),
                                                     ("name", "str"), ("count", "u8")])
    return e


@srv(0xE4, "daily_reward")
def _daily(c):
    r = c.r
    n = r.u8("days")
    free, prem = [], []
    for _ in range(n):
        free.append(_daily_reward(c))
        prem.append(_daily_reward(c))
    return {"days": n, "free_rewards": free, "premium_rewards": prem,
            "bonuses": read_list(r, "u8", "count", [("name", "str"), ("id", "u8")]),
            "max_unlockable_dragons": r.u8("max_unlockable_dragons")}


srv(0xE5, "reward_history")(lambda c: {"entries": read_list(
    c.r, "u8", "count", [("timestamp", "u32"), ("flag", "u8"), ("description", "str"),
                         ("value", "u16")])})
srv(0xF0, "quest_log")(lambda c: {"quests": read_list(
    c.r, "u16", "count", [("id", "u16"), ("name", "str"), ("completed", "u8")])})


@srv(0xF1, "quest_line")
def _quest_line(c):
    layout = ([("mission_id", "u16")] if c.cv >= 1200 else []) + [("name", "str"),
                                                                ("description", "str")]
    return {"quest_id": c.r.u16("quest_id"), "missions": read_list(c.r, "u8", "count", layout)}


# --- VIP, outfit window, dialogs ---------------------------------------------------------------------

@srv(0xD2, "add_vip")
def _add_vip(c):
    r = c.r
    f = {"player_id": r.u32("player_id"), "name": r.str("name")}
    if c.has(52):
        read_fields(r, [("description", "str"), ("icon_id", "u32"), ("notify_login", "u8")], f)
    f["status"] = r.u8("status")
    if c.has(96):
        f["groups"] = read_list(r, "u8", "count", lambda _r: _r.u8("group_id"))
    c.emit("onAddVip", f["player_id"], format_creature_name(c.p, f["name"]), f["status"],
           f.get("description", ""), f.get("icon_id", 0), bool(f.get("notify_login", 0)),
           f.get("groups", []))
    return f


@srv(0xD4, "vip_group_data")
def _vip_groups(c):
    r = c.r
    if not c.has(96):
        f = {"player_id": r.u32("player_id")}
        c.emit("onVipStateChange", f["player_id"], 0)
        return f
    return {"groups": read_list(r, "u8", "count", [("group_id", "u8"), ("name", "str"),
                                                   ("editable", "u8")]),
            "free_slots": r.u8("free_slots")}


@srv(0xC8, "open_outfit_window")
def _outfit_window(c):
    r = c.r
    new = c.cv >= 1281
    f = {"outfit": read_outfit(c, True)}
    if new:
        if f["outfit"].get("mount", 0) == 0:
            f["mount_colors"] = [r.u8("mount_color") for _ in range(4)]
        f["ignored_u16"] = r.u16("ignored_u16")

    def with_mode(layout):
        def one(_r):
            e = read_fields(r, layout)
            if new:
                e["mode"] = r.u8("mode")
                if e["mode"] == 1:
                    e["mode_value"] = r.u32("mode_value")
            return e
        return one
    if c.has(49):
        f["outfits"] = read_list(r, "u16" if new else "u8", "outfit_count",
                                 with_mode([("look_type", "u16"), ("name", "str"), ("addons", "u8")]))
    else:
        k = "u16" if c.has(42) else "u8"
        f["first_look_type"] = r.read(k, "first_look_type")
        f["last_look_type"] = r.read(k, "last_look_type")
    if c.has(12):
        f["mounts"] = read_list(r, "u16" if new else "u8", "mount_count",
                                with_mode([("mount_id", "u16"), ("name", "str")]))
    if c.has(123):
        def fam(_r):
            e = read_fields(r, [("id", "u16"), ("name", "str"), ("mode", "u8")])
            if e["mode"] == 1:
                e["mode_value"] = r.u32("mode_value")
            return e
        f["familiars"] = read_list(r, "u16", "familiar_count", fam)
    if new:
        f["ignored_bytes"] = [r.u8("ignored") for _ in range(3)]
    if c.has(118):
        for k in ("wings", "auras", "effects", "shaders"):
            f[k] = read_list(r, "u8", "count", [("id", "u16"), ("name", "str")])
    return f


@srv(0xCA, "exiva_options")
def _exiva(c):
    r = c.r
    f = {"flags": [r.u8("flag") for _ in range(6)]}
    for i in range(1, 5):
        f[f"list_{i}"] = read_list(r, "u16", "count", lambda _r: _r.str("name"))
    return f


_fixed(0xED, "server_error", [("code", "u8"), ("message", "str")],
              ("onServerError", ["code", "message"]))


@srv(0xFA, "modal_dialog")
def _modal(c):
    r = c.r
    f = read_fields(r, [("dialog_id", "u32"), ("title", "str"), ("message", "str")])
    f["buttons"] = read_list(r, "u8", "button_count", [("text", "str"), ("id", "u8")])
    f["choices"] = read_list(r, "u8", "choice_count", [("text", "str"), ("id", "u8")])
    if c.cv >= 971:
        f["button_y"] = r.u8("button_y")
        f["button_x"] = r.u8("button_x")
    else:
        f["button_x"] = r.u8("button_x")
        f["button_y"] = r.u8("button_y")
    f["flag"] = r.u8("flag")
    c.emit("onModalDialog", f["dialog_id"], f["title"], f["message"],
           [[b["id"], b["text"]] for b in f["buttons"]], f["button_x"], f["button_y"],
           [[b["id"], b["text"]] for b in f["choices"]], bool(f["flag"]))
    return f


# --- Lua events whose arguments are plain fields (added after the decoder ran) -------------

def _b(v):
    return bool(v)


_EVENTS = {
    0x0B: lambda f, c: ("onGMActions", [f.get("actions", [])]),
    0x1C: lambda f, c: (("onNpcChatWindowClose", []) if f["close"] else
                        ("onNpcChatWindow", [{"npcIds": f["npc_ids"], "buttons": f["buttons"]}])),
    0x29: lambda f, c: ("onSupplyStashEnter", [[[e["item_id"], e["amount"]] for e in f["entries"]]]),
    0x5C: lambda f, c: ("onWeaponProficiencyExperience", [f["item_id"], f["experience"],
                                                          _b(f["flag"])]),
    0x5E: lambda f, c: (("onPassiveData", [f["first"], f["second"], _b(f["flag"])])
                        if f["kind"] == 0 else None),
    0x77: lambda f, c: ("onInspectionState", [f["player_id"], f["state"]]),
    0x7A: lambda f, c: ("onOpenNpcTrade", [[[e["item_id"], e["name"], e["weight"],
                                             0 if e["buy_price"] == 0xFFFFFFFF else e["buy_price"],
                                             0 if e["sell_price"] == 0xFFFFFFFF else e["sell_price"]]
                                            for e in f["entries"]]]),
    0x7D: lambda f, c: ("onOwnTrade", [format_creature_name(c.p, f["name"]), f["items"]]),
    0x7E: lambda f, c: ("onCounterTrade", [format_creature_name(c.p, f["name"]), f["items"]]),
    0x88: lambda f, c: ("onBrowseForgeHistory", [f["page"], f["last_page"], len(f["entries"]),
                                                 f["entries"]]),
    0x96: lambda f, c: ("onEditText", [f["window_id"], f["item"]["item_id"] if "item" in f
                                       else f["item_id"], f["max_length"], f["text"], f["writer"],
                                       f.get("date", "")]),
    0x97: lambda f, c: ("onEditList", [f["window_id"], f["list_type"], f["text"]]),
    0xAB: lambda f, c: ("onChannelList", [[[e["channel_id"], e["name"]] for e in f["channels"]]]),
    0xB7: lambda f, c: ("onUnjustifiedPointsChange", [{
        "killsDay": f["kills_day"], "killsDayRemaining": f["kills_day_remaining"],
        "killsWeek": f["kills_week"], "killsWeekRemaining": f["kills_week_remaining"],
        "killsMonth": f["kills_month"], "killsMonthRemaining": f["kills_month_remaining"],
        "skullTime": f["skull_time"]}]),
    0xBD: lambda f, c: ("onBossCooldown", [[{"bossRaceId": e["boss_race_id"],
                                             "cooldownTime": e["cooldown_time"]}
                                            for e in f["entries"]]]),
    0xC0: lambda f, c: ("onQuickLootContainers", [_b(f["flag"]), [
        [e["category"], e["container_id"], e.get("third_value", 0)] for e in f["entries"]]]),
    0xCA: lambda f, c: ("onReceiveExivaOptions", [_b(x) for x in f["flags"]] +
                        [f["list_1"], f["list_2"], f["list_3"], f["list_4"]]),
    0xCF: lambda f, c: ("onLootStats", [f["item"], f["name"]]),
    0xD1: lambda f, c: ("onKillTracker", [f["name"], f["outfit"], f["items"]]),
    0xD4: lambda f, c: (None if "player_id" in f else
                        ("onVipGroupChange", [[[e["group_id"], e["name"], _b(e["editable"])]
                                               for e in f["groups"]], f["free_slots"]])),
    0xDD: lambda f, c: (("onRemoveAutomapFlag" if f.get("remove") else "onAddAutomapFlag"),
                        [f["position"], f["icon"], f["description"]]),
    0xE5: lambda f, c: ("onRewardHistory", [[[e["timestamp"], _b(e["flag"]), e["description"],
                                              e["value"]] for e in f["entries"]]]),
    0xF0: lambda f, c: ("onQuestLog", [[[e["id"], e["name"], _b(e["completed"])]
                                        for e in f["quests"]]]),
    0xF1: lambda f, c: ("onQuestLine", [f["quest_id"], [[e["name"], e["description"],
                                                         e.get("mission_id", 0)]
                                                        for e in f["missions"]]]),
    0xFD: lambda f, c: ("onParseStoreGetHistory", [f.get("current_page", 0), f.get("page_count", 0),
                                                   [[e["time"], e["kind"], e["amount"],
                                                     e.get("coin_type", 1), e["description"]]
                                                    for e in f["entries"]]]),
}


# ---------------------------------------------------------------------------
# Server dispatch and names
# ---------------------------------------------------------------------------

def _pick_server(profile: Profile, opcode: int):
    for when, name, fn in _SERVER.get(opcode, ()):
        if when is None or when(profile):
            return name, fn
    return None


def server_opcode_name(profile: Profile, opcode: int) -> str | None:
    got = _pick_server(profile, opcode)
    return got[0] if got else None


def decode_server(profile: Profile, body: bytes, things: ThingInfo | None = None, *,
                  centre: dict | None = None, aware_range=DEFAULT_AWARE) -> list[dict]:
    """Decode one server message body (opcode after opcode to its end).

    ``centre`` is the map's current centre position (used by the view moves and floor
    changes when the message carries no base position, that is without feature 31);
    ``aware_range`` the aware width and height.  Both are updated while decoding.
    """
    r = Reader(body)
    c = Ctx(profile, r, things, centre, aware_range)
    out = []
    while r.left() > 0:
        start = r.p
        op = r.u8("opcode")
        got = _pick_server(profile, op)
        if got is None:
            raise DecodeError(start, f"unknown server opcode 0x{op:02X} "
                                     f"({r.left()} unread bytes after it)")
        name, fn = got
        r.what = f"server opcode 0x{op:02X} ({name})"
        c.event = None
        fields = fn(c)
        if c.event is None and op in _EVENTS:
            ev = _EVENTS[op](fields, c)
            if ev is not None:
                c.emit(ev[0], *ev[1])
        msg = {"opcode": op, "name": name, "fields": fields}
        if c.event is not None:
            msg["event"] = c.event
        out.append(msg)
        r.what = "message"
    return out


def _server_names() -> dict[int, str]:
    names = {}
    for op in sorted(_SERVER):
        names[op] = _SERVER[op][-1][1]   # the name without a version or feature condition
    return names


# ---------------------------------------------------------------------------
# Client messages (what the builders write).  Several builders share an opcode; the
# body then decides which one wrote it (the first layout that takes the whole body).
# ---------------------------------------------------------------------------

_CLIENT: dict[int, list] = {}   # opcode -> [(condition(profile) or None, name, function)]


def cli(opcode: int, name: str, layout=None, when=None):
    """Register a builder layout: ``layout`` is a field list, or use as a decorator."""
    def reg(fn):
        _CLIENT.setdefault(opcode, []).append((when, name, fn))
        return fn
    if layout is not None:
        return reg(lambda c, _s=layout: read_fields(c.r, _s))
    return reg


_POS_ID_STACK = [("position", "pos"), ("item_id", "u16"), ("stack_position", "u8")]

cli(0x32, "send_extended_opcode", [("extended_opcode", "u8"), ("buffer", "str")])
for _op, _nm in [(0x0F, "send_enter_game"), (0x14, "send_logout"), (0x1D, "send_ping"),
                 (0x1E, "send_ping_back"), (0x65, "send_walk_north"), (0x66, "send_walk_east"),
                 (0x67, "send_walk_south"), (0x68, "send_walk_west"), (0x69, "send_stop"),
                 (0x6A, "send_walk_north_east"), (0x6B, "send_walk_south_east"),
                 (0x6C, "send_walk_south_west"), (0x6D, "send_walk_north_west"),
                 (0x6F, "send_turn_north"), (0x70, "send_turn_east"), (0x71, "send_turn_south"),
                 (0x72, "send_turn_west"), (0x7C, "send_close_npc_trade"),
                 (0x7F, "send_accept_trade"), (0x80, "send_reject_trade"),
                 (0x97, "send_request_channels"), (0x9D, "send_cancel_rule_violation"),
                 (0x9E, "send_close_npc_channel"), (0xA7, "send_leave_party"),
                 (0xAA, "send_open_own_channel"), (0xBE, "send_cancel_attack_and_follow"),
                 (0xCF, "send_request_bless"), (0xD2, "send_request_outfit"),
                 (0xF0, "send_request_quest_log"), (0xE1, "send_request_bestiary"),
                 (0xAE, "send_request_bosstiary_info"), (0xAF, "send_request_boss_slot_info"),
                 (0xF4, "send_market_leave"), (0xED, "send_prey_request"),
                 (0xED, "send_open_portable_forge"), (0xD7, "send_close_imbuing_window"),
                 (0xD8, "send_open_reward_wall"), (0xD9, "send_open_reward_history")]:
    cli(_op, _nm, [])


@cli(0x0A, "send_login_packet")
def _login_packet(c):
    r = c.r
    f = read_fields(r, [("operating_system", "u16"), ("protocol_version", "u16")])
    if c.has(64):
        f["client_version"] = r.u32("client_version")
    if c.cv >= 1281:
        f["client_version_text"] = r.str("client_version_text")
        if c.cv >= 1334:
            f["appearances_hash"] = r.str("appearances_hash")
        elif c.has(65):
            f["content_revision"] = r.u16("content_revision")
    elif c.has(65):
        f["content_revision"] = r.u16("content_revision")
    if c.has(62):
        f["zero_byte"] = r.u8("zero_byte")
    if c.has(63):
        # The rest is the RSA-encrypted block (XTEA key, account, password...).
        f["encrypted_block"] = r.take(r.left(), "encrypted_block").hex()
        return f
    f["gamemaster_flag"] = r.u8("gamemaster_flag")
    if c.has(69):
        read_fields(r, [("session_key", "str"), ("character_name", "str")], f)
    else:
        f["account"] = r.str("account") if c.has(2) else r.u32("account")
        read_fields(r, [("character_name", "str"), ("password", "str")], f)
        if c.has(67):
            f["authenticator_token"] = r.str("authenticator_token")
    if c.has(3):
        read_fields(r, [("challenge_timestamp", "u32"), ("challenge_random", "u8")], f)
    if r.left() and any(r.d[r.p:]):
        f["login_extended_data"] = r.str("login_extended_data")
    pad = r.take(r.left(), "padding")
    if any(pad):
        r.fail("padding", "non-zero byte in the padding", r.p - len(pad))
    f["padding_length"] = len(pad)
    return f


@cli(0x64, "send_auto_walk")
def _auto_walk(c):
    return {"directions": read_list(c.r, "u8", "count", lambda r: r.u8("direction"))}


cli(0x73, "send_gm_teleport", [("position", "pos")])
cli(0x74, "send_start_offline_training", [("skill", "u8")])
cli(0x6E, "send_tutorial_change_vocation", [("vocation", "u8")])


@cli(0x77, "send_equip_item")
def _equip(c):
    f = {"item_id": c.r.u16("item_id")}
    if c.has(86) and c.classified(f["item_id"]):
        f["tier"] = c.r.u8("tier")
    else:
        f["count"] = c.r.u16("count") if c.has(104) else c.r.u8("count")
    return f


def _count(c):
    return c.r.u16("count") if c.has(104) else c.r.u8("count")


@cli(0x78, "send_move")
def _move(c):
    f = read_fields(c.r, _POS_ID_STACK + [("to_position", "pos")])
    f["count"] = _count(c)
    return f


@cli(0x79, "send_inspect_npc_trade")
def _inspect_npc_trade(c):
    return {"item_id": c.r.u16("item_id"), "count": _count(c)}


@cli(0x7A, "send_buy_item")
def _buy(c):
    f = read_fields(c.r, [("item_id", "u16"), ("sub_type", "u8")])
    f["amount"] = c.r.u16("amount") if c.has(39) else c.r.u8("amount")
    read_fields(c.r, [("ignore_capacity", "u8"), ("buy_with_backpack", "u8")], f)
    return f


@cli(0x7B, "send_sell_item")
def _sell(c):
    f = read_fields(c.r, [("item_id", "u16"), ("sub_type", "u8")])
    f["amount"] = c.r.u16("amount") if c.has(39) else c.r.u8("amount")
    f["ignore_equipped"] = c.r.u8("ignore_equipped")
    return f


cli(0x7D, "send_request_trade", _POS_ID_STACK + [("creature_id", "u32")])
cli(0x7E, "send_inspect_trade", [("counter_offer", "u8"), ("index", "u8")])
cli(0x82, "send_use_item", _POS_ID_STACK + [("index", "u8")])
cli(0x83, "send_use_item_with", _POS_ID_STACK + [("to_position", "pos"), ("to_item_id", "u16"),
                                                  ("to_stack_position", "u8")])
cli(0x84, "send_use_on_creature", _POS_ID_STACK + [("creature_id", "u32")])
cli(0x85, "send_rotate_item", _POS_ID_STACK)
cli(0x8B, "send_wrapable_item", _POS_ID_STACK)
cli(0x87, "send_close_container", [("container_id", "u8")])
cli(0x88, "send_up_container", [("container_id", "u8")])
cli(0x89, "send_edit_text", [("window_id", "u32"), ("text", "str")])
cli(0x8A, "send_edit_list", [("list_type", "u8"), ("window_id", "u32"), ("text", "str")])
cli(0x8C, "send_look", _POS_ID_STACK)
cli(0x8D, "send_look_creature", [("creature_id", "u32")])


def _talk_layout(mode):
    def fn(c):
        f = {"mode": c.r.u8("mode"), "message_mode": mode}
        if mode in (6, 7, 8, 13):
            f["channel_id"] = c.r.u16("channel_id")
        elif mode in (5, 15, 48):
            f["receiver"] = c.r.str("receiver")
        f["text"] = c.r.str("text")
        return f
    return fn


@cli(0x96, "send_talk")
def _talk_out(c):
    if c.r.left() < 1:
        c.r.u8("mode")
    b = c.r.d[c.r.p]
    modes = modes_from_byte(c.p.protocol_version, b)
    if b == 255 or not modes:
        modes = [0, 6, 5]     # no protocol byte: the layout follows the (unknown) mode
    first_err = None
    for m in modes:
        save = c.r.p
        try:
            f = _talk_layout(m)(c)
            if c.r.left() == 0:
                if b == 255 or m not in message_mode_table(c.p.protocol_version):
                    del f["message_mode"]
                return f
            c.r.fail("text", "bytes left after the text")
        except DecodeError as e:
            first_err = first_err or e
            c.r.p = save
    raise first_err


cli(0x98, "send_join_channel", [("channel_id", "u16")])
cli(0x99, "send_leave_channel", [("channel_id", "u16")])
cli(0x9A, "send_open_private_channel", [("receiver", "str")])
cli(0x9B, "send_open_rule_violation", [("reporter", "str")])
cli(0x9C, "send_close_rule_violation", [("reporter", "str")])


@cli(0xA0, "send_change_fight_modes")
def _fight_modes(c):
    if c.has(136):
        return read_fields(c.r, [("chase_mode", "u8"), ("safe_fight", "u8"), ("pvp_mode", "u8")])
    f = read_fields(c.r, [("fight_mode", "u8"), ("chase_mode", "u8"), ("safe_fight", "u8")])
    if c.has(50):
        f["pvp_mode"] = c.r.u8("pvp_mode")
    return f


def _attack_like(c):
    f = {"creature_id": c.r.u32("creature_id")}
    if c.has(32):
        f["sequence"] = c.r.u32("sequence")
    return f


cli(0xA1, "send_attack")(_attack_like)
cli(0xA2, "send_follow")(_attack_like)
cli(0xA3, "send_invite_to_party", [("creature_id", "u32")])
cli(0xA4, "send_join_party", [("creature_id", "u32")])
cli(0xA5, "send_revoke_invitation", [("creature_id", "u32")])
cli(0xA6, "send_pass_leadership", [("creature_id", "u32")])


@cli(0xA8, "send_share_experience")
def _share_exp(c):
    f = {"active": c.r.u8("active")}
    if c.cv <= 909:
        f["unknown"] = c.r.u8("unknown")
    return f


@cli(0x2B, "send_party_analyzer_action")
def _party_action(c):
    f = {"action": c.r.u8("action")}
    f["items"] = read_list(c.r, "u16", "count", [("item_id", "u16"), ("price", "u64")])
    return f


cli(0xAB, "send_invite_to_own_channel", [("name", "str")])
cli(0xAC, "send_exclude_from_own_channel", [("name", "str")])
cli(0xBA, "send_soulseal_fight_action", [("value", "u16")])
cli(0xCA, "send_refresh_container", [("container_id", "u8")])


@cli(0xCA, "send_exiva_options")
def _exiva_out(c):
    f = {"switches": [c.r.u8("switch") for _ in range(6)]}
    for i in range(1, 5):
        f[f"list_{i}"] = read_list(c.r, "u16", "count", lambda r: r.str("name"))
    return f


@cli(0xD0, "send_request_tracker_quest_log")
def _tracker_quest_log(c):
    f = {"mission_ids": read_list(c.r, "u8", "count", lambda r: r.u16("mission_id"))}
    if c.cv > 1409:
        f["bytes"] = [c.r.u8("byte") for _ in range(3)]
    return f


cli(0x38, "send_typing", [("typing", "u8")])


@cli(0xD3, "send_change_outfit")
def _change_outfit(c):
    r = c.r
    f = {}
    if c.cv > 1280:
        f["zero_byte"] = r.u8("zero_byte")
    f["look_type"] = r.u16("look_type") if c.has(42) else r.u8("look_type")
    read_fields(r, [("head", "u8"), ("body", "u8"), ("legs", "u8"), ("feet", "u8")], f)
    if c.has(44):
        f["addons"] = r.u8("addons")
    if c.has(12):
        f["mount"] = r.u16("mount")
        if c.cv > 1280:
            read_fields(r, [("mount_head", "u8"), ("mount_body", "u8"), ("mount_legs", "u8"),
                          ("mount_feet", "u8")], f)
    if c.has(123):
        f["familiar"] = r.u16("familiar")
    if c.has(118):
        read_fields(r, [("wings", "u16"), ("aura", "u16"), ("effect", "u16"), ("shader", "str")], f)
    if c.cv > 1280:
        f["randomize_mount"] = r.u8("randomize_mount")
    if c.cv > 1333:
        f["byte_1333"] = r.u8("byte_1333")
    return f


cli(0xD4, "send_mount_status", [("mount", "u8")], when=lambda p: p.has(12))
cli(0xDC, "send_add_vip", [("name", "str")])
cli(0xDD, "send_remove_vip", [("player_id", "u32")])


@cli(0xDE, "send_edit_vip")
def _edit_vip(c):
    f = read_fields(c.r, [("player_id", "u32"), ("description", "str"), ("icon", "u32"),
                        ("notify_login", "u8")])
    if c.has(96):
        f["group_ids"] = read_list(c.r, "u8", "count", lambda r: r.u8("group_id"))
    return f


@cli(0xDF, "send_edit_vip_groups")
def _edit_vip_groups(c):
    f = {"action": c.r.u8("action")}
    if f["action"] == 1:
        f["name"] = c.r.str("name")
    elif f["action"] == 2:
        read_fields(c.r, [("group_id", "u8"), ("name", "str")], f)
    elif f["action"] == 3:
        f["group_id"] = c.r.u8("group_id")
    return f


@cli(0xE6, "send_bug_report")
def _bug_report(c):
    f = {}
    if c.p.protocol_version >= 1001:
        f["category"] = c.r.u8("category")
    f["comment"] = c.r.str("comment")
    return f


cli(0xE7, "send_rule_violation", [("target", "str"), ("reason", "u8"), ("action", "u8"),
                                  ("comment", "str"), ("statement", "str"),
                                  ("statement_id", "u16"), ("ip_banishment", "u8")])


@cli(0xE7, "send_wheel_gem_action")
def _gem_action(c):
    f = {"action_type": c.r.u8("action_type")}
    t = f["action_type"]
    if t > 3 or t == 1:
        f["param"] = c.r.u8("param")
        if t == 4:
            f["pos"] = c.r.u8("pos")
    else:
        f["param"] = c.r.u16("param")
    return f


cli(0xE8, "send_debug_report", [("a", "str"), ("b", "str"), ("c", "str"), ("d", "str")])
cli(0xF1, "send_request_quest_line", [("quest_id", "u16")])
cli(0xF2, "send_report", [("first", "u8"), ("second", "u8"), ("a", "str"), ("b", "str"),
                          ("c", "str")])
cli(0xF3, "send_request_item_info", [("value", "u8"), ("item_id", "u16"), ("sub_type", "u8")])
cli(0xF9, "send_answer_modal_dialog", [("dialog_id", "u32"), ("button", "u8"), ("choice", "u8")])
cli(0xCB, "send_browse_field", [("position", "pos")], when=lambda p: p.has(58))


@cli(0xCC, "send_seek_in_container", when=lambda p: p.has(40))
def _seek(c):
    f = read_fields(c.r, [("container_id", "u8"), ("index", "u16")])
    if c.has(113):
        f["zero_byte"] = c.r.u8("zero_byte")
    return f


cli(0xCD, "send_inspection_normal_object", [("zero_byte", "u8"), ("position", "pos")])
cli(0xCD, "send_inspection_object", [("type", "u8"), ("item_id", "u16"), ("count", "u8")])
cli(0xCE, "send_inspect_character", [("type", "u8"), ("creature_id", "u32")])


@cli(0xE2, "send_request_bestiary_overview")
def _bestiary_overview_req(c):
    f = {"flag": c.r.u8("flag")}
    f["race_ids"] = read_list(c.r, "u16", "count", lambda r: r.u16("race_id"))
    f["name"] = c.r.str("name")
    return f


cli(0xE3, "send_request_bestiary_search", [("race_id", "u16")])
cli(0xE4, "send_buy_charm_rune", [("action", "u8"), ("charm_id", "u8"), ("race_id", "u16")])
cli(0xE5, "send_cyclopedia_request_character_info",
    [("player_id", "u32"), ("type", "u8"), ("entries_per_page", "u16"), ("page", "u16")])
cli(0xAD, "send_cyclopedia_house_auction",
    [("type", "u8"), ("house_id", "u32"), ("time", "u32"), ("value_3", "u32"), ("value_4", "u32"),
     ("text", "str"), ("text_2", "str"), ("value_5", "u32"), ("bid", "u64")])
cli(0xB0, "send_request_boss_slot_action", [("action", "u8"), ("race_id", "u32")])
cli(0x2A, "send_status_tracker_bestiary", [("race_id", "u16"), ("status", "u8")])
cli(0xFC, "send_buy_store_offer", [("offer_id", "u32"), ("product_type", "u8"), ("name", "str"),
                                   ("byte", "u8"), ("text", "str")])


@cli(0xFE, "send_request_transaction_history")
def _transaction_history(c):
    if c.cv > 1096:
        return read_fields(c.r, [("page", "u32"), ("entries_per_page", "u8")])
    return read_fields(c.r, [("page", "u16"), ("entries_per_page", "u32")])


@cli(0xFB, "send_request_store_offers")
def _store_request(c):
    r = c.r
    sub = r.u8("sub_type")
    if r.left() == 0:
        c.name = "send_request_store_home"
        return {"value": sub}
    f = {"sub_type": sub}
    if sub == 2:
        read_fields(r, [("category", "str"), ("sub_category", "str"), ("sort_order", "u8"),
                      ("service_type", "u8")], f)
    elif sub == 1:
        c.name = "send_request_store_premium_boost"
        f["value"] = r.u8("value")
    elif sub == 3:
        c.name = "send_request_useful_things"
        f["offer_id"] = r.u8("offer_id")
    elif sub == 4:
        c.name = "send_request_store_offer_by_id"
        read_fields(r, [("offer_id", "u32"), ("sort_order", "u8"), ("service_type", "u8")], f)
    elif sub == 5:
        c.name = "send_request_store_search"
        read_fields(r, [("text", "str"), ("sort_order", "u8"), ("service_type", "u8")], f)
    else:
        r.fail("sub_type", f"no store request has sub-type {sub}", 1)
    return f


cli(0xFA, "send_open_store", [("service_type", "u8"), ("category", "str")],
    when=lambda p: p.has(75))
cli(0xEF, "send_transfer_coins", [("recipient", "str"), ("amount", "u32")])
cli(0xFD, "send_open_transaction_history", [("entries_per_page", "u8")])
cli(0x33, "send_change_map_aware_range", [("x_range", "u8"), ("y_range", "u8")],
    when=lambda p: p.has(30))


@cli(0xF5, "send_market_browse")
def _market_browse_out(c):
    r = c.r
    if c.cv <= 1250:
        return {"browse_id": r.u16("browse_id")}
    f = {"browse_type": r.u8("browse_type")}
    if r.left():
        f["item_id"] = r.u16("item_id")
        if f["browse_type"] == 3 and r.left():
            f["tier"] = r.u8("tier")
    return f


@cli(0xF6, "send_market_create_offer")
def _market_create(c):
    r = c.r
    f = {"offer_type": r.u8("offer_type"), "item_id": r.u16("item_id")}
    if c.classified(f["item_id"]):
        f["tier"] = r.u8("tier")
    read_fields(r, [("amount", "u16"), ("price", "u64"), ("anonymous", "u8")], f)
    return f


cli(0xF7, "send_market_cancel_offer", [("timestamp", "u32"), ("counter", "u16")])
cli(0xF8, "send_market_accept_offer", [("timestamp", "u32"), ("counter", "u16"),
                                       ("amount", "u16")])
cli(0xEB, "send_prey_action", [("slot", "u8"), ("action", "u8"), ("option", "u8"),
                               ("value", "u16")])
cli(0xBF, "send_forge_request", [("action_type", "u8"), ("convergence", "u8"),
                                 ("first_item", "u16"), ("first_tier", "u8"),
                                 ("second_item", "u16"), ("improve_chance", "u8"),
                                 ("tier_loss_reduction", "u8")])
cli(0xC0, "send_forge_browse_history_request", [("page", "u8")])


@cli(0xD5, "send_apply_imbuement")
def _apply_imbuement(c):
    f = read_fields(c.r, [("slot", "u8"), ("imbuement_id", "u32")])
    if c.cv <= 1509:
        f["protection_charm"] = c.r.u8("protection_charm")
    return f


cli(0xD6, "send_clear_imbuement", [("slot", "u8")])
cli(0xB2, "send_select_imbuement", [("type", "u8"), ("position", "pos"), ("item_id", "u16"),
                                    ("stack_position", "u8")])


@cli(0xDA, "send_get_reward_daily")
def _reward_daily(c):
    f = {"bonus_shrine": c.r.u8("bonus_shrine")}
    f["items"] = read_list(c.r, "u8", "count", [("item_id", "u16"), ("count", "u8")])
    return f


cli(0x28, "send_stash_withdraw", [("action", "u8"), ("item_id", "u16"), ("count", "u32"),
                                  ("stack_position", "u8")])
cli(0x28, "send_stash_action", [("action", "u8"), ("position", "pos"), ("item_id", "u16"),
                                ("stack_position", "u8"), ("count", "u32")])
cli(0xB1, "send_highscore_info", [("action", "u8"), ("category", "u8"), ("vocation", "u32"),
                                  ("world", "str"), ("world_type", "u8"), ("battle_eye", "u8"),
                                  ("page", "u16"), ("entries_per_page", "u8")])


@cli(0x5F, "send_task_board_action")
def _task_board_action(c):
    f = {"option": c.r.u8("option")}
    o = f["option"]
    if o in (2, 7, 9, 11):
        f["value"] = c.r.u8("value")
    elif o in (5, 8, 12, 13, 14):
        f["value"] = c.r.u16("value")
    elif o in (15, 16):
        f["value"] = c.r.u16("value")
        f["extra"] = c.r.u16("extra")
    return f


cli(0x60, "send_imbuement_durations", [("is_open", "u8")])


@cli(0x8F, "send_quick_loot")
def _quick_loot_out(c):
    f = {}
    if c.cv >= 1332:
        f["variant"] = c.r.u8("variant")
    return read_fields(c.r, _POS_ID_STACK, f)


@cli(0x91, "send_quick_loot_black_whitelist")
def _loot_list(c):
    f = {"type": c.r.u8("type")}
    f["item_ids"] = read_list(c.r, "u16", "count", lambda r: r.u16("item_id"))
    return f


cli(0x90, "send_open_container_quick_loot", [("action", "u8"), ("category", "u8"),
                                             ("position", "pos"), ("item_id", "u16"),
                                             ("stack_position", "u8")])


@cli(0xB3, "send_weapon_proficiency_apply")
def _wp_apply(c):
    start = c.r.p
    f = {"action": c.r.u8("action")}
    if f["action"] != 3:
        c.r.fail("action", "not the apply action", start)
    f["item_id"] = c.r.u16("item_id")
    f["first_list"] = read_list(c.r, "u8", "count", lambda r: r.u8("value"))
    f["second_list"] = read_list(c.r, "u8", "count", lambda r: r.u8("value"))
    return f


cli(0xB3, "send_weapon_proficiency_action", [("action", "u8"), ("item_id", "u16")])
cli(0x61, "send_open_wheel", [("player_id", "u32")])


@cli(0x62, "send_apply_wheel_points")
def _wheel_points(c):
    r = c.r
    f = {"slot_points": [r.u16("slot_point") for _ in range(36)]}
    gems = {}
    for g in ("green", "red", "aqua", "purple"):
        if r.u8(f"{g}_gem_set"):
            gems[g] = r.u16(f"{g}_gem_id")
        else:
            gems[g] = None
    f["gems"] = {k: v for k, v in gems.items() if v is not None}
    f["end_byte"] = r.u8("end_byte")
    return f


def _client_names() -> dict[int, str]:
    return {op: alts[0][1] for op, alts in sorted(_CLIENT.items())}


def client_opcode_name(profile: Profile, opcode: int) -> str | None:
    for when, name, fn in _CLIENT.get(opcode, ()):
        if when is None or when(profile):
            return name
    return None


def decode_client(profile: Profile, body: bytes, things: ThingInfo | None = None) -> dict:
    """Decode one client message body; it must be taken whole."""
    r = Reader(body)
    if not body:
        raise DecodeError(0, "empty client message")
    op = r.u8("opcode")
    alts = [(n, fn) for w, n, fn in _CLIENT.get(op, ()) if w is None or w(profile)]
    if not alts:
        raise DecodeError(0, f"unknown client opcode 0x{op:02X} at this profile")
    best = None
    for name, fn in alts:
        r.p = 1
        r.what = f"client opcode 0x{op:02X} ({name})"
        c = Ctx(profile, r, things)
        try:
            fields = fn(c)
            if r.left():
                r.fail("end", f"{r.left()} byte(s) left after the last field")
            return {"opcode": op, "name": getattr(c, "name", None) or name, "fields": fields}
        except DecodeError as e:
            if best is None or e.position > best.position:
                best = e
    raise best


SERVER_OPCODES: dict[int, str] = _server_names()
CLIENT_OPCODES: dict[int, str] = _client_names()


# ---------------------------------------------------------------------------
# Command line
# ---------------------------------------------------------------------------

def _parse_hex(parts) -> bytes:
    return bytes.fromhex("".join(parts).replace(":", "").replace("-", ""))


def main(argv=None) -> int:
    ap = argparse.ArgumentParser(description="Decode game protocol messages.")
    ap.add_argument("what", choices=["server", "client", "frames"])
    ap.add_argument("--version", type=int, required=True)
    ap.add_argument("--protocol-version", type=int, default=None)
    ap.add_argument("--features", default="")
    ap.add_argument("--things", default=None,
                    help="JSON object: item id -> list of attribute names")
    ap.add_argument("--xtea-key", default=None, help="four words, comma separated")
    ap.add_argument("--checksum", default="auto")
    ap.add_argument("--direction", default="client")
    ap.add_argument("--first-message", action="store_true")
    ap.add_argument("--centre", default=None, help="x,y,z of the map's current centre")
    ap.add_argument("hex", nargs="+")
    a = ap.parse_args(argv)
    feats = {int(x) for x in a.features.replace(" ", "").split(",") if x}
    prof = Profile(a.version, feats, a.protocol_version)
    try:
        data = _parse_hex(a.hex)
    except ValueError as e:
        print(json.dumps({"error": f"bad hexadecimal input: {e}"}))
        return 2
    things = None
    if a.things:
        things = ThingInfo({int(k): set(v) for k, v in json.loads(a.things).items()})
    try:
        if a.what == "server":
            centre = None
            if a.centre:
                x, y, z = (int(v) for v in a.centre.split(","))
                centre = {"x": x, "y": y, "z": z}
            res = decode_server(prof, data, things, centre=centre)
        elif a.what == "client":
            res = decode_client(prof, data, things)
        else:
            key = tuple(int(x, 0) for x in a.xtea_key.split(",")) if a.xtea_key else None
            res = [b.hex() for b in unframe(prof, data, xtea_key=key, checksum=a.checksum,
                                            direction=a.direction,
                                            first_message=a.first_message)]
    except DecodeError as e:
        print(json.dumps({"error": e.message, "position": e.position}))
        return 1
    print(json.dumps(res, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
