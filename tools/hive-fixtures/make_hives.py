#!/usr/bin/python3
"""Writes registry hive files for the hive reader's tests and benchmark.

hivex cannot create a hive, but it accepts a minimal one written by hand (a
base block and one bin holding a root key and its security cell) and then
adds and deletes keys and values in it. Each hive gets a ".expected" file beside it
with the numbers the reader must report, counted here from the file's bytes
by a walk of our own, not taken from hivex.

Usage: make_hives.py OUT_DIR [--large-mb N]   (Debian's /usr/bin/python3 with python3-hivex)
"""
import argparse
import os
import struct
import sys

import hivex

BASE = 4096
BIN = 4096
MAX_DEPTH = 512


def checksum(block):
    value = 0
    for (word,) in struct.iter_unpack("<I", block[:508]):
        value ^= word
    if value == 0xFFFFFFFF:
        return 0xFFFFFFFE
    if value == 0:
        return 1
    return value


def minimal_hive():
    """Base block + one 4 KiB bin: root nk at 0x20, sk at 0x78, the rest free."""
    root_off, sk_off = 0x20, 0x78
    name = b"ROOT"
    nk = struct.pack("<2sHQIIIIIIIIIIIIIIIHH", b"nk", 0x2C, 0, 0, 0xFFFFFFFF, 0, 0,
                     0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, sk_off, 0xFFFFFFFF,
                     0, 0, 0, 0, 0, len(name), 0) + name
    nk_cell = struct.pack("<i", -0x58) + nk
    nk_cell += b"\0" * (0x58 - len(nk_cell))
    # A self-relative descriptor: revision 1, control SE_SELF_RELATIVE, no parts.
    descriptor = struct.pack("<BBHIIII", 1, 0, 0x8000, 0, 0, 0, 0)
    sk = struct.pack("<2sHIIII", b"sk", 0, sk_off, sk_off, 1, len(descriptor)) + descriptor
    sk_cell = struct.pack("<i", -0x30) + sk
    sk_cell += b"\0" * (0x30 - len(sk_cell))
    used = 0x20 + len(nk_cell) + len(sk_cell)
    free_cell = struct.pack("<i", BIN - used) + b"\0" * (BIN - used - 4)
    hbin = struct.pack("<4sIIQQI", b"hbin", 0, BIN, 0, 0, 0) + nk_cell + sk_cell + free_cell
    assert len(hbin) == BIN

    base = bytearray(BASE)
    struct.pack_into("<4sIIQIIIIII", base, 0, b"regf", 1, 1, 0, 1, 3, 0, 1, root_off, BIN)
    struct.pack_into("<I", base, 0x2C, 1)
    struct.pack_into("<I", base, 0x1FC, checksum(base))
    return bytes(base) + hbin


def cell(payload):
    size = (len(payload) + 4 + 7) // 8 * 8
    return struct.pack("<i", -size) + payload + b"\0" * (size - 4 - len(payload))


def big_data_hive():
    """Format 1.5 with one value of 20000 bytes stored as big data: a "db"
    record, its segment list and two segments, in one 20 KiB bin."""
    bin_size = 5 * BIN
    nk_at = 0x20
    layout = []  # (offset, cell bytes), filled in order
    at = nk_at + 0x58
    sk_at = at
    at += 0x30
    vlist_at = at
    at += 8
    vk_at = at
    at += 0x20
    db_at = at
    at += 0x10
    seglist_at = at
    at += 0x10
    seg1_at = at
    at += (16344 + 4 + 7) // 8 * 8
    seg2_at = at
    at += (20000 - 16344 + 4 + 7) // 8 * 8
    name = b"ROOT"
    nk = struct.pack("<2sHQIIIIIIIIIIIIIIIHH", b"nk", 0x2C, 0, 0, 0xFFFFFFFF, 0, 0,
                     0xFFFFFFFF, 0xFFFFFFFF, 1, vlist_at, sk_at, 0xFFFFFFFF,
                     0, 0, 3, 20000, 0, len(name), 0) + name
    descriptor = struct.pack("<BBHIIII", 1, 0, 0x8000, 0, 0, 0, 0)
    sk = struct.pack("<2sHIIII", b"sk", 0, sk_at, sk_at, 1, len(descriptor)) + descriptor
    vk = struct.pack("<2sHIIIHH", b"vk", 3, 20000, db_at, 3, 1, 0) + b"big"
    db = struct.pack("<2sHI", b"db", 2, seglist_at)
    cells = [(nk_at, cell(nk)), (sk_at, cell(sk)), (vlist_at, cell(struct.pack("<I", vk_at))),
             (vk_at, cell(vk)), (db_at, cell(db)), (seglist_at, cell(struct.pack("<II", seg1_at, seg2_at))),
             (seg1_at, cell(b"z" * 16344)), (seg2_at, cell(b"z" * (20000 - 16344)))]
    body = bytearray(struct.pack("<4sIIQQI", b"hbin", 0, bin_size, 0, 0, 0))
    for offset, data in cells:
        assert len(body) == offset, (hex(len(body)), hex(offset))
        body += data
    body += struct.pack("<i", bin_size - len(body)) + b"\0" * (bin_size - len(body) - 4)
    assert len(body) == bin_size
    base = bytearray(BASE)
    struct.pack_into("<4sIIQIIIIII", base, 0, b"regf", 7, 7, 0, 1, 5, 0, 1, nk_at, bin_size)
    struct.pack_into("<I", base, 0x2C, 1)
    struct.pack_into("<I", base, 0x1FC, checksum(base))
    return bytes(base) + bytes(body)


class Counter:
    """Counts a hive's cells and walks its key tree, trusting only asserts."""

    def __init__(self, data):
        self.d = data
        assert data[:4] == b"regf"
        self.minor = struct.unpack_from("<I", data, 0x18)[0]
        self.root = struct.unpack_from("<I", data, 0x24)[0]
        self.bins_size = struct.unpack_from("<I", data, 0x28)[0]
        self.cells = {}
        pos = 0
        self.allocated = self.free = 0
        while pos < self.bins_size:
            at = BASE + pos
            assert data[at:at + 4] == b"hbin"
            size = struct.unpack_from("<I", data, at + 8)[0]
            cell = pos + 0x20
            while cell < pos + size:
                (raw,) = struct.unpack_from("<i", data, BASE + cell)
                length = abs(raw)
                assert length >= 8 and length % 8 == 0
                if raw < 0:
                    self.allocated += length
                    self.cells[cell] = length
                else:
                    self.free += length
                cell += length
            assert cell == pos + size
            pos += size
        self.keys = self.values = 0

    def u16(self, cell, at):
        return struct.unpack_from("<H", self.d, BASE + cell + 4 + at)[0]

    def u32(self, cell, at):
        return struct.unpack_from("<I", self.d, BASE + cell + 4 + at)[0]

    def sig(self, cell):
        return self.d[BASE + cell + 4:BASE + cell + 6]

    def subkeys(self, lst):
        kind, count = self.sig(lst), self.u16(lst, 2)
        if kind == b"ri":
            for i in range(count):
                yield from self.subkeys(self.u32(lst, 4 + 4 * i))
        elif kind == b"li":
            for i in range(count):
                yield self.u32(lst, 4 + 4 * i)
        else:
            assert kind in (b"lf", b"lh")
            for i in range(count):
                yield self.u32(lst, 4 + 8 * i)

    def walk(self):
        stack = [(self.root, 0)]
        seen = set()
        while stack:
            key, depth = stack.pop()
            assert key in self.cells and key not in seen and depth < MAX_DEPTH
            seen.add(key)
            assert self.sig(key) == b"nk"
            self.keys += 1
            nvalues = self.u32(key, 0x24)
            if nvalues:
                self.values += nvalues
                vlist = self.u32(key, 0x28)
                for i in range(nvalues):
                    assert self.sig(self.u32(vlist, 4 * i)) == b"vk"
            if self.u32(key, 0x14):
                children = list(self.subkeys(self.u32(key, 0x1C)))
                assert len(children) == self.u32(key, 0x14)
                stack.extend((child, depth + 1) for child in children)
        return self

    def facts(self, path):
        return {"file": os.path.basename(path), "fileSize": len(self.d),
                "allocatedBytes": self.allocated, "freeBytes": self.free,
                "keys": self.keys, "values": self.values, "minorVersion": self.minor}


def grow(h, parent, prefix, keys, values, payload):
    made = []
    for k in range(keys):
        node = h.node_add_child(parent, "%s%05d" % (prefix, k))
        h.node_set_values(node, [{"key": "v%d" % v, "t": 3, "value": payload} for v in range(values)])
        made.append(node)
    return made


def write(out, name, data_or_edit, base):
    path = os.path.join(out, name)
    if callable(data_or_edit):
        with open(path, "wb") as f:
            f.write(base)
        h = hivex.Hivex(path, write=True)
        data_or_edit(h)
        h.commit(path)
        del h
    else:
        with open(path, "wb") as f:
            f.write(data_or_edit)
    with open(path, "rb") as f:
        facts = Counter(f.read()).walk().facts(path)
    # "name value" lines: what the reader must report for this file.
    with open(path + ".expected", "w") as f:
        for name, value in facts.items():
            if name != "file":
                f.write("%s %d\n" % (name, value))
    return facts


def compact(h):
    grow(h, h.root(), "Key", 200, 3, b"x" * 40)


def sparse(h):
    made = grow(h, h.root(), "Key", 200, 3, b"x" * 40)
    for node in made[::2]:
        h.node_delete_child(node)


def large(megabytes):
    def edit(h):
        # About 1.2 KiB per key (a key record, four 200-byte values); small
        # groups keep hivex's regrown subkey lists from filling the file.
        root = h.root()
        per_group = 100
        groups = max(1, megabytes * 1024 * 1024 // (per_group * 1300))
        for g in range(groups):
            group = h.node_add_child(root, "Group%04d" % g)
            grow(h, group, "Key", per_group, 4, bytes(range(200)))
    return edit


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--large-mb", type=int, default=0)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    base = minimal_hive()
    results = [write(args.out, "minimal.hiv", base, base),
               write(args.out, "compact.hiv", compact, base),
               write(args.out, "sparse.hiv", sparse, base),
               write(args.out, "bigdata.hiv", big_data_hive(), base)]
    if args.large_mb:
        results.append(write(args.out, "large.hiv", large(args.large_mb), base))
    for r in results:
        print("%(file)s: %(fileSize)d bytes, %(allocatedBytes)d allocated, %(freeBytes)d free, "
              "%(keys)d keys, %(values)d values" % r)
    return 0


if __name__ == "__main__":
    sys.exit(main())
