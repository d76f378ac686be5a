#!/usr/bin/env python3
"""Writes a release folder for the update service: the files, their manifest
and the manifest's signature.

  release.py --key private.pem --out DIR
             [--update PRODUCT VERSION FILE]... [--file PRODUCT FILE]...
             [--whitelist PRODUCT XML]

Each file is copied to DIR/files/<its name>; --whitelist stores the XML
complemented byte by byte as files/wxfdata.wxf, as the program reads it.
DIR/manifest lists them (one line each, '\\n' ends every line):

  update <product> <version> <size> <sha256> files/<name>
  file <product> <name> <size> <sha256> files/<name>

DIR/manifest.sig is the ECDSA P-256 signature of the manifest's bytes made
by `openssl dgst -sha256 -sign`, as r and s (32 bytes each) in 128 hex
digits and a newline.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys


def der_signature_to_hex(der):
    """r||s in hex from a DER ECDSA-Sig-Value (SEQUENCE of two INTEGERs)."""
    def read_length(data, pos):
        first = data[pos]
        if first < 0x80:
            return first, pos + 1
        count = first & 0x7F
        return int.from_bytes(data[pos + 1:pos + 1 + count], "big"), pos + 1 + count

    if der[0] != 0x30:
        raise ValueError("not a DER sequence")
    _, pos = read_length(der, 1)
    numbers = []
    for _ in range(2):
        if der[pos] != 0x02:
            raise ValueError("not a DER integer")
        length, pos = read_length(der, pos + 1)
        value = int.from_bytes(der[pos:pos + length], "big")
        pos += length
        numbers.append(value.to_bytes(32, "big"))
    return (numbers[0] + numbers[1]).hex()


def sign(key, data):
    result = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key], input=data,
                            stdout=subprocess.PIPE, check=True)
    return der_signature_to_hex(result.stdout) + "\n"


def line(kind, product, name, data, path):
    return "%s %s %s %d %s %s\n" % (kind, product, name, len(data), hashlib.sha256(data).hexdigest(), path)


def write_release(out, key, updates=(), files=(), whitelists=()):
    """updates: (product, version, source); files: (product, source);
    whitelists: (product, xml source). Returns the manifest bytes."""
    os.makedirs(os.path.join(out, "files"), exist_ok=True)
    lines = []
    for product, version, source in updates:
        name = os.path.basename(source)
        shutil.copyfile(source, os.path.join(out, "files", name))
        with open(source, "rb") as f:
            lines.append(line("update", product, version, f.read(), "files/" + name))
    for product, source in files:
        name = os.path.basename(source)
        shutil.copyfile(source, os.path.join(out, "files", name))
        with open(source, "rb") as f:
            lines.append(line("file", product, name, f.read(), "files/" + name))
    for product, source in whitelists:
        with open(source, "rb") as f:
            data = bytes(b ^ 0xFF for b in f.read())
        with open(os.path.join(out, "files", "wxfdata.wxf"), "wb") as f:
            f.write(data)
        lines.append(line("file", product, "wxfdata.wxf", data, "files/wxfdata.wxf"))
    manifest = "".join(lines).encode("ascii")
    with open(os.path.join(out, "manifest"), "wb") as f:
        f.write(manifest)
    with open(os.path.join(out, "manifest.sig"), "w") as f:
        f.write(sign(key, manifest))
    return manifest


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--key", required=True, help="PEM private key (P-256)")
    parser.add_argument("--out", required=True)
    parser.add_argument("--update", nargs=3, action="append", default=[], metavar=("PRODUCT", "VERSION", "FILE"))
    parser.add_argument("--file", nargs=2, action="append", default=[], metavar=("PRODUCT", "FILE"))
    parser.add_argument("--whitelist", nargs=2, action="append", default=[], metavar=("PRODUCT", "XML"))
    args = parser.parse_args()
    write_release(args.out, args.key, args.update, args.file, args.whitelist)
    return 0


if __name__ == "__main__":
    sys.exit(main())
