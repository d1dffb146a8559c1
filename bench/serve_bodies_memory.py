#!/usr/bin/python3
"""Resident memory of `davezuz serve` while clients send request bodies it should not hold:

1. 20 connections each send the first 60 MiB of a 64 MiB PUT, then one byte every 5 seconds;
2. with --user, 10 connections each send 60 MiB of a PUT without credentials.

Prints per case how the connections were answered (status line, or "closed" when serve ended the
connection without one) and serve's resident memory (VmRSS) at start, at its highest while the
bodies were sent and held, and once the connections ended. serve needs no platform server here:
none of these requests reaches the file bridge.

Usage: bench/serve_bodies_memory.py [build dir]
"""
import os
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
DZ = os.path.join(BUILD, "src", "davezuz")
MIB = 1 << 20


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def start_serve(work, args):
    port = free_port()
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"), TMPDIR=work)
    serve = subprocess.Popen([DZ, "serve", "-p", str(port)] + args, stdout=subprocess.DEVNULL, env=env)
    for _ in range(400):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return serve, port
        except OSError:
            time.sleep(0.05)
    serve.kill()
    raise SystemExit("serve did not start")


def answered(conn):
    """What serve sent on `conn` so far: b"" when it closed without an answer, None when nothing came."""
    if not select.select([conn], [], [], 0)[0]:
        return None
    try:
        return conn.recv(4096)
    except OSError:
        return b""


def send_body(port, sent, declared, trickle, result):
    """Sends a PUT header declaring `declared` bytes and `sent` of them (stopping when serve answers
    or closes), then one byte every 5 s when `trickle`; puts the answer's status line, or "closed",
    into `result`."""
    conn = socket.create_connection(("127.0.0.1", port))
    head = f"PUT /partners.csv HTTP/1.1\r\nHost: localhost\r\nContent-Length: {declared}\r\n\r\n".encode()
    answer = None
    try:
        conn.sendall(head)
        chunk = b"x" * MIB
        for _ in range(sent // MIB):
            answer = answered(conn)
            if answer is not None:
                break
            conn.sendall(chunk)
        while trickle and answer is None:
            time.sleep(5)
            answer = answered(conn)
            if answer is None:
                conn.sendall(b"x")
        if answer is None:
            conn.settimeout(60)
            answer = conn.recv(4096)
    except OSError:
        answer = answer or answered(conn) or b""
    finally:
        conn.close()
    result.append(answer.split(b"\r\n", 1)[0].decode() if answer else "closed")


def run(name, args, connections, trickle):
    with tempfile.TemporaryDirectory() as work:
        serve, port = start_serve(work, args)
        try:
            start = rss_mb(serve.pid)
            results = []
            threads = [threading.Thread(target=send_body, args=(port, 60 * MIB, 64 * MIB, trickle, results))
                       for _ in range(connections)]
            for t in threads:
                t.start()
            peak = start
            while any(t.is_alive() for t in threads):
                peak = max(peak, rss_mb(serve.pid))
                time.sleep(0.2)
            end = rss_mb(serve.pid)
        finally:
            serve.terminate()
            serve.wait()
    answers = {a: results.count(a) for a in sorted(set(results))}
    print(f"{name:48} start {start:6.1f} MB  peak {peak:7.1f} MB  after {end:7.1f} MB  answers {answers}")


def main():
    run("20 x 60 of 64 MiB, then a byte every 5 s", [], 20, True)
    run("--user: 10 x 60 MiB without credentials", ["--user", "alice", "--pass", "s3cret"], 10, False)


if __name__ == "__main__":
    main()
