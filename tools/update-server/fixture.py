#!/usr/bin/env python3
"""Test fixture for the update service: builds the releases the tests fetch and
starts (or stops) server.py over them.

  fixture.py keys DIR                  key pairs key.pem/public.pem and
                                       other-key.pem in DIR (kept when present)
  fixture.py start ROOT --keys DIR [--whitelist XML]
  fixture.py stop ROOT

ROOT receives one release folder per case (good, badformat, oversized,
wrongkey, flipped, short, long, badhash), a self-signed certificate for the
https listener, and the files port and tls-port the tests read.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import release  # noqa: E402


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_keys(folder):
    os.makedirs(folder, exist_ok=True)
    for name in ("key.pem", "other-key.pem"):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", path)
    public = os.path.join(folder, "public.pem")
    if not os.path.exists(public):
        openssl("ec", "-in", os.path.join(folder, "key.pem"), "-pubout", "-out", public)


def payload(path, size, seed):
    rng = random.Random(seed)
    with open(path, "wb") as f:
        f.write(bytes(rng.getrandbits(8) for _ in range(size)))


def build_cases(root, keys, whitelist):
    key = os.path.join(keys, "key.pem")
    other = os.path.join(keys, "other-key.pem")
    sources = os.path.join(root, "sources")
    os.makedirs(sources, exist_ok=True)
    setup = os.path.join(sources, "SetUp.exe")
    data = os.path.join(sources, "data.bin")
    payload(setup, 200 * 1024, 1)
    payload(data, 100 * 1024, 2)
    common = dict(updates=[("KVTEST", "2.0.0", setup), ("KVREG", "9.0.0", setup)], files=[("KVTESTDATA", data)],
                  whitelists=[("KVREGWHITELIST", whitelist)] if whitelist else [])

    def case(name, signing_key=key):
        out = os.path.join(root, name)
        shutil.rmtree(out, ignore_errors=True)
        release.write_release(out, signing_key, **common)
        return out

    case("good")
    case("wrongkey", other)
    flipped = case("flipped")
    with open(os.path.join(flipped, "manifest"), "r+b") as f:
        first = f.read(1)
        f.seek(0)
        f.write(bytes([first[0] ^ 0x01]))
    for name, change in (("short", lambda b: b[:-1]), ("long", lambda b: b + b"0123456789"),
                         ("badhash", lambda b: bytes([b[0] ^ 0xFF]) + b[1:])):
        out = case(name)
        target = os.path.join(out, "files", "data.bin")
        with open(target, "rb") as f:
            body = f.read()
        with open(target, "wb") as f:
            f.write(change(body))
    # Signed, but not what a manifest may hold.
    for name, text in (("badformat", b"file KVTESTDATA data.bin 10 00 files/data.bin\n"),
                       ("oversized", b"x" * (64 * 1024 + 1) + b"\n")):
        out = os.path.join(root, name)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        with open(os.path.join(out, "manifest"), "wb") as f:
            f.write(text)
        with open(os.path.join(out, "manifest.sig"), "w") as f:
            f.write(release.sign(key, text))

    cert = os.path.join(root, "tls-cert.pem")
    if not os.path.exists(cert):
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", os.path.join(root, "tls-key.pem"), "-out", cert, "-days", "30",
                "-subj", "/CN=127.0.0.1")


def start(args):
    root = os.path.abspath(args.root)
    os.makedirs(root, exist_ok=True)
    stop(args)
    build_cases(root, args.keys, args.whitelist)
    return subprocess.run([sys.executable, os.path.join(HERE, "server.py"), "--root", root,
                           "--port-file", os.path.join(root, "port"),
                           "--tls-cert", os.path.join(root, "tls-cert.pem"),
                           "--tls-key", os.path.join(root, "tls-key.pem"),
                           "--tls-port-file", os.path.join(root, "tls-port"),
                           "--time-limit", str(args.time_limit), "--log", os.path.join(root, "server.log"),
                           "--daemon"]).returncode


def stop(args):
    port_file = os.path.join(os.path.abspath(args.root), "port")
    if not os.path.exists(port_file):
        return 0
    with open(port_file) as f:
        port = int(f.read())
    try:
        urllib.request.urlopen("http://127.0.0.1:%d/__stop" % port, timeout=5).read()
    except OSError:
        os.remove(port_file)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    keys = sub.add_parser("keys")
    keys.add_argument("folder")
    s = sub.add_parser("start")
    s.add_argument("root")
    s.add_argument("--keys", required=True)
    s.add_argument("--whitelist")
    s.add_argument("--time-limit", type=float, default=1800)
    t = sub.add_parser("stop")
    t.add_argument("root")
    args = parser.parse_args()
    if args.command == "keys":
        make_keys(args.folder)
        return 0
    return start(args) if args.command == "start" else stop(args)


if __name__ == "__main__":
    sys.exit(main())
