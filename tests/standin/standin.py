#!/usr/bin/env python3
"""Stand-in web services for Tavrel's tests and for running it offline.

One threaded HTTP server on 127.0.0.1 answers the update server and every
lookup site the program talks to, from the small data tables in sites.py.
See --help for the switches; /work/briefs/notes-standin.md for the data.
"""

import argparse
import os
import random
import signal
import socket
import socketserver
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sites  # noqa: E402

MAX_HEAD = 64 * 1024
MAX_BODY = 4 * 1024 * 1024
HUGE_SIZE = 50 * 1024 * 1024
CONTROL_PREFIX = "/__standin/"

FAIL_MODES = ("refuse", "hang", "500", "garbage", "huge", "cut", "slow")


class Request:
    def __init__(self, method, target, version, headers, body, raw):
        self.method = method
        self.target = target          # as sent, %-escapes and blanks kept
        self.version = version
        self.headers = headers        # lower-cased names -> str
        self.body = body
        self.raw = raw

    @property
    def path(self):
        return self.target.split("?", 1)[0]


def read_request(stream):
    """Reads one request; None when the peer sent nothing usable."""
    head = b""
    while b"\r\n\r\n" not in head and b"\n\n" not in head:
        line = stream.readline(MAX_HEAD + 1)
        if not line:
            return None
        head += line
        if len(head) > MAX_HEAD:
            return None
        if head in (b"\r\n", b"\n"):  # stray blank line before a request
            head = b""
    lines = head.replace(b"\r\n", b"\n").split(b"\n")
    words = lines[0].split(b" ")
    if len(words) < 2:
        return None
    method = words[0].decode("latin-1")
    version = ""
    if len(words) >= 3 and words[-1].startswith(b"HTTP/"):
        version = words[-1].decode("latin-1")
        words = words[:-1]
    # Everything between the method and the version is the target, blanks
    # included: the mobile service gets a URL with " HTTP/1.1" inside it.
    target = b" ".join(words[1:]).decode("latin-1")
    headers = {}
    for line in lines[1:]:
        if b":" in line:
            name, value = line.split(b":", 1)
            headers[name.strip().lower().decode("latin-1")] = value.strip().decode("latin-1")
    body = b""
    try:
        length = int(headers.get("content-length", "0"))
    except ValueError:
        length = 0
    if 0 < length <= MAX_BODY:
        body = stream.read(length)
    return Request(method, target, version, headers, body, head + body)


class Recorder:
    """Keeps every request's raw bytes, in memory and optionally in a file."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.entries = []

    def add(self, raw):
        with self.lock:
            self.entries.append(raw)
            if self.path:
                with open(self.path, "ab") as f:
                    f.write(self.frame(len(self.entries), raw))

    def clear(self):
        with self.lock:
            self.entries = []

    def dump(self):
        with self.lock:
            return b"".join(self.frame(n, raw) for n, raw in enumerate(self.entries, 1))

    @staticmethod
    def frame(n, raw):
        return b"=== %d %d\n" % (n, len(raw)) + raw


def parse_fail(rule):
    """'MODE[:PREFIX]' -> (mode, arg, prefix); slow takes 'slow:MS[:PREFIX]'."""
    parts = rule.split(":", 1)
    mode = parts[0]
    rest = parts[1] if len(parts) > 1 else ""
    if mode not in FAIL_MODES:
        raise argparse.ArgumentTypeError("unknown failure mode: " + mode)
    arg = 0
    if mode == "slow":
        ms, _, rest = rest.partition(":")
        if not ms.isdigit():
            raise argparse.ArgumentTypeError("slow needs milliseconds: slow:MS[:PREFIX]")
        arg = int(ms)
    return (mode, arg, rest)


def parse_reply(rule):
    """'PREFIX=FILE' -> (prefix, file)."""
    prefix, sep, path = rule.partition("=")
    if not sep or not prefix.startswith("/") or not path:
        raise argparse.ArgumentTypeError("expected PREFIX=FILE, PREFIX starting with /")
    return (prefix, path)


def status_line(code):
    reasons = {200: "OK", 404: "Not Found", 405: "Method Not Allowed", 500: "Internal Server Error"}
    return "HTTP/1.1 %d %s\r\n" % (code, reasons.get(code, "OK"))


def response_head(code, content_type, length):
    return (status_line(code)
            + "Server: standin\r\n"
            + "Content-Type: %s\r\n" % content_type
            + "Content-Length: %d\r\n" % length
            + "Connection: close\r\n\r\n").encode("latin-1")


class Handler(socketserver.StreamRequestHandler):
    timeout = 30  # a client that connects and sends nothing must not hold a thread for ever

    def handle(self):
        try:
            request = read_request(self.rfile)
        except (OSError, ValueError):
            return
        if request is None:
            return
        server = self.server
        if request.path.startswith(CONTROL_PREFIX):
            self.reply(*self.control(request))
            return
        server.recorder.add(request.raw)
        mode = self.failure_for(request.path)
        if mode == "refuse":
            return
        if mode == "hang":
            server.stopping.wait()
            return
        if mode == "500":
            self.reply(500, "text/html", sites.error_page(500))
        elif mode == "garbage":
            self.reply(200, "text/html", random.randbytes(random.randint(64, 8192)))
        elif mode == "huge":
            self.send_huge()
        elif mode == "cut":
            code, ctype, body = self.route(request)
            self.wfile.write(response_head(code, ctype, len(body) + 4096) + body[: len(body) // 2])
        else:
            self.reply(*self.route(request), head_only=request.method == "HEAD")

    def failure_for(self, path):
        """Applies the slow rules that match, gives the first other mode that matches."""
        chosen = None
        for mode, arg, prefix in self.server.failures:
            if not path.startswith(prefix):
                continue
            if mode == "slow":
                if self.server.stopping.wait(arg / 1000.0):
                    return "refuse"
            elif chosen is None:
                chosen = mode
        return chosen

    def route(self, request):
        for prefix, path in self.server.replies:
            if request.path.startswith(prefix):
                try:
                    with open(path, "rb") as given:
                        return 200, "text/html", given.read()
                except OSError:
                    return 404, "text/html", sites.error_page(404)
        if request.method not in ("GET", "POST", "HEAD"):
            return 405, "text/html", sites.error_page(405)
        return sites.answer(request, self.server.version)

    def control(self, request):
        name = request.path[len(CONTROL_PREFIX):]
        if name == "requests":
            return 200, "application/octet-stream", self.server.recorder.dump()
        if name == "clear":
            self.server.recorder.clear()
            return 200, "text/plain", b"cleared\n"
        return 404, "text/plain", b"unknown control\n"

    def reply(self, code, content_type, body, head_only=False):
        self.wfile.write(response_head(code, content_type, len(body)) + (b"" if head_only else body))

    def send_huge(self):
        self.wfile.write(response_head(200, "text/html", HUGE_SIZE))
        chunk = (b"x" * 1023 + b"\n") * 64
        sent = 0
        while sent < HUGE_SIZE and not self.server.stopping.is_set():
            piece = chunk[: HUGE_SIZE - sent]
            self.wfile.write(piece)
            sent += len(piece)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, version, failures, record, replies=()):
        super().__init__(("127.0.0.1", port), Handler)
        self.replies = list(replies)
        self.version = version
        self.failures = failures
        self.recorder = Recorder(record)
        self.stopping = threading.Event()

    def handle_error(self, request, client_address):
        # A client that hangs up mid-reply is normal here (time-outs, cut tests).
        if not isinstance(sys.exc_info()[1], (ConnectionError, socket.timeout, BrokenPipeError)):
            super().handle_error(request, client_address)


def make_parser():
    p = argparse.ArgumentParser(description="Stand-in web services for Tavrel (127.0.0.1 only).")
    p.add_argument("--port", type=int, default=8731, help="0 picks a free port, printed as 'PORT <n>'")
    p.add_argument("--version", default="1.0", help="text served as /tvl/bb.txt (default 1.0)")
    p.add_argument("--fail", action="append", default=[], type=parse_fail, metavar="MODE[:PREFIX]",
                   help="refuse | hang | 500 | garbage | huge | cut | slow:MS, for paths starting "
                        "with PREFIX (all paths when omitted); may be repeated")
    p.add_argument("--record", metavar="FILE", help="append every request's raw bytes to FILE")
    p.add_argument("--reply", action="append", default=[], type=parse_reply, metavar="PREFIX=FILE",
                   help="answer 200 with FILE's bytes, read at each request, for paths starting "
                        "with PREFIX instead of the built-in reply; may be repeated")
    p.add_argument("--self-test", action="store_true", help="run the built-in checks and exit")
    return p


def serve(args):
    if args.record:
        try:
            open(args.record, "ab").close()  # fail now, not at the first request
        except OSError as error:
            sys.exit("standin: cannot write %s: %s" % (args.record, error.strerror))
    try:
        server = Server(args.port, args.version.encode("gbk", "replace"), args.fail, args.record, args.reply)
    except OSError as error:
        sys.exit("standin: cannot listen on 127.0.0.1:%d: %s" % (args.port, error.strerror))

    def stop(_signum, _frame):
        server.stopping.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        server.stopping.set()
        server.server_close()
    return 0


def main(argv):
    args = make_parser().parse_args(argv)
    if args.self_test:
        import selftest
        return selftest.run()
    return serve(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
