#!/usr/bin/env python3
"""A stand-in for the update service, for tests and benchmarks (standard library only).

Serves the files below --root on 127.0.0.1 at a port the system chooses and
writes that port to --port-file. The first segment of every request path
names a behaviour, the rest the file:

  /ok/<file>        the file
  /404/<file>       404; /500/<file> 500
  /silent/<file>    reads the request and never answers
  /stall/<file>     headers and half the body, then silence
  /trickle/<file>   headers, then one byte every 50 ms
  /slow/<file>      manifests at once, other files 4 KB every 100 ms
  /cut/<file>       announces the whole length, sends half and closes
  /redirect/<file>  302 to /ok/<file>
  /offhost/<file>   302 to the same path on another host
  /__stop           ends the server

With --tls-cert/--tls-key a second listener speaks https with that
certificate (its port goes to --tls-port-file). The server ends on /__stop,
on SIGTERM, or after --time-limit seconds. --daemon returns once the port
files are written and leaves the server running.
"""
import argparse
import http.server
import os
import signal
import ssl
import sys
import threading
import time

STOP = threading.Event()
ROOT = "."


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/__stop":
            self.send_plain(200, b"stopping\n")
            STOP.set()
            return
        parts = path.lstrip("/").split("/", 1)
        mode, rest = parts[0], parts[1] if len(parts) > 1 else ""
        if mode == "404" or mode == "500":
            self.send_plain(int(mode), b"no\n")
            return
        if mode == "redirect":
            self.redirect("/ok/" + rest)
            return
        if mode == "offhost":
            self.redirect("http://192.0.2.1/ok/" + rest)
            return
        if mode == "silent":
            STOP.wait()
            self.close_connection = True
            return
        file = os.path.normpath(os.path.join(ROOT, rest))
        if not file.startswith(os.path.abspath(ROOT) + os.sep) or not os.path.isfile(file):
            self.send_plain(404, b"missing\n")
            return
        size = os.path.getsize(file)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(file, "rb") as f:
            if mode == "ok":
                self.wfile.flush()
                self.connection.sendfile(f)
            elif mode == "stall":
                self.wfile.write(f.read(size // 2))
                self.wfile.flush()
                STOP.wait()
                self.close_connection = True
            elif mode == "slow" and os.path.basename(file) not in ("manifest", "manifest.sig"):
                while not STOP.is_set():
                    piece = f.read(4096)
                    if not piece:
                        break
                    self.wfile.write(piece)
                    self.wfile.flush()
                    time.sleep(0.1)
            elif mode == "slow":
                self.wfile.write(f.read())
            elif mode == "trickle":
                while not STOP.is_set():
                    byte = f.read(1)
                    if not byte:
                        break
                    self.wfile.write(byte)
                    self.wfile.flush()
                    time.sleep(0.05)
            elif mode == "cut":
                self.wfile.write(f.read(size // 2))
                self.close_connection = True
            else:
                self.close_connection = True

    def send_plain(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def write_port(path, port):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % port)
    os.replace(tmp, path)


def serve(args):
    servers = [Server(("127.0.0.1", 0), Handler)]
    write_port(args.port_file, servers[0].server_address[1])
    if args.tls_cert:
        tls = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        tls.socket = context.wrap_socket(tls.socket, server_side=True)
        servers.append(tls)
        write_port(args.tls_port_file, tls.server_address[1])
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    signal.signal(signal.SIGTERM, lambda *_: STOP.set())
    STOP.wait(args.time_limit)
    STOP.set()
    for s in servers:
        s.shutdown()
        s.server_close()
    for path in (args.port_file, args.tls_port_file):
        if path and os.path.exists(path):
            os.remove(path)


def main():
    global ROOT
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--tls-port-file")
    parser.add_argument("--time-limit", type=float, default=1800)
    parser.add_argument("--log")
    parser.add_argument("--daemon", action="store_true")
    args = parser.parse_args()
    ROOT = os.path.abspath(args.root)
    for path in (args.port_file, args.tls_port_file):
        if path and os.path.exists(path):
            os.remove(path)
    if args.daemon:
        if os.fork() > 0:
            deadline = time.time() + 15
            wanted = [p for p in (args.port_file, args.tls_port_file if args.tls_cert else None) if p]
            while time.time() < deadline:
                if all(os.path.exists(p) for p in wanted):
                    return 0
                time.sleep(0.05)
            sys.stderr.write("update server did not start\n")
            return 1
        os.setsid()
        log = open(args.log or os.devnull, "a")
        os.dup2(log.fileno(), 1)
        os.dup2(log.fileno(), 2)
        devnull = open(os.devnull)
        os.dup2(devnull.fileno(), 0)
    serve(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
