#!/usr/bin/python3
"""Peak memory of the real program on the worst inputs: the hostile import files of every format
(tests/fuzz/corpus/make_hostile_inputs.py), an endless standard input, a task import whose every
record has findings, and server answers far larger than their calls carry (the test platform server
answering with a fault). Prints per case the input's size, the exit status, the peak resident memory
of the program (GNU time's report, which counts the program alone, not this script) and the start of
its message, and for an input of S bytes the goal its peak must stay within: 128 MiB + 100 × S.

Usage: bench/hostile_memory.py [build dir]   (needs GNU time)
"""
import json
import os
import subprocess
import sys
import tempfile
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
DZ = os.path.join(BUILD, "src", "davezuz")
PLATFORM = os.path.join(BUILD, "tests", "platform", "dz_platform")


def run(name, size, args, stdin=subprocess.DEVNULL):
    """Runs the program to its end and prints one line about it."""
    with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile() as peak:
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + args, stdin=stdin, stdout=out,
                                stderr=subprocess.STDOUT).returncode
        out.seek(0)
        message = out.read(400).decode("utf-8", "replace").replace("\n", " ")[:100]
        kilobytes = int(open(peak.name).read().split()[-1])
    goal = f"goal {128 + 100 * size / 2**20:7.1f} MB" if isinstance(size, int) else " " * 15
    print(f"{name:40} {size:>10}  exit {status:3}  peak {kilobytes / 1024:7.1f} MB  {goal}  {message}")


def fault(url, path, status, size):
    """Plans an answer of `status` to `path` whose JSON body holds a message of `size` bytes."""
    body = json.dumps({"message": "m" * size})
    request = urllib.request.Request(url + "/_test/fault", method="POST",
                                     data=json.dumps({"path": path, "status": status, "body": body}).encode())
    urllib.request.urlopen(request).read()


def clear_faults(url):
    urllib.request.urlopen(urllib.request.Request(url + "/_test/fault", method="DELETE")).read()


def main():
    with tempfile.TemporaryDirectory() as work:
        os.environ.update(HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"))
        server = subprocess.Popen([PLATFORM, "--port", "0"], stdout=subprocess.PIPE, text=True)
        try:
            url = server.stdout.readline().strip()
            subprocess.run([DZ, "--url", url, "register", "demo-token"], check=True, stdout=subprocess.DEVNULL)
            subprocess.run([DZ, "login"], check=True, stdout=subprocess.DEVNULL)

            inputs = os.path.join(work, "in")
            subprocess.run([sys.executable, os.path.join(ROOT, "tests/fuzz/corpus/make_hostile_inputs.py"), inputs],
                           check=True)
            # A task import within what its size may build, every record lacking its mandatory members.
            tasks = os.path.join(inputs, "tasks_without_claims.csv")
            with open(tasks, "w") as f:
                f.write("bemerkung\n" + "x\n" * 4000)

            for fmt in sorted(os.listdir(inputs)):
                folder = os.path.join(inputs, fmt)
                for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
                    path = os.path.join(folder, name)
                    run(f"partner import {name}", os.path.getsize(path), [DZ, "partner", "import", path])
            run("task import tasks_without_claims.csv", os.path.getsize(tasks), [DZ, "task", "import", tasks])
            sheet = os.path.join(inputs, "xlsx", "hostile_sheet_of_records.xlsx")
            run("task import hostile_sheet_of_records.xlsx", os.path.getsize(sheet), [DZ, "task", "import", sheet])
            # Genuine inputs at the edge of what their size may build, read and written as the body of
            # the import without sending it (the test server would take minutes over a whole sheet).
            edges = os.path.join(work, "edges")
            os.mkdir(edges)
            for resource, name, text in [
                ("partner", "full_sheet_ref_zip.csv",
                 "ref,zip\n" + "".join(f"R{i},{i % 100000:05d}\n" for i in range(1048575))),
                ("partner", "flow_refs.yaml", "[" + ",".join(f"{{ref: R{i:06d}}}" for i in range(600000)) + "]"),
                ("debtor", "flow_debtors.yaml", "[" + ",".join("{zip: bbbbbbbbb,fax: c,car: ddd}" for _ in range(360000)) + "]"),
            ]:
                path = os.path.join(edges, name)
                with open(path, "w") as f:
                    f.write(text)
                run(f"--dry {resource} import {name}", os.path.getsize(path), [DZ, "--dry", resource, "import", path])
            with open("/dev/zero", "rb") as zeros:
                run("partner import < /dev/zero", "endless", [DZ, "-f", "json", "partner", "import"], stdin=zeros)

            for name, path, status, args in [
                ("health, 16 MB answer", "/health", 200, ["health"]),
                ("partner list, 16 MB error message", "/api/partner/list", 500, ["partner", "list"]),
                ("login, 16 MB challenge", "/auth/cli/login", 200, ["login"]),
            ]:
                fault(url, path, status, 16 << 20)
                run(name, "16 MB", [DZ] + args)
                clear_faults(url)
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
