"""The selection of source and header files that scripts/check-includes and scripts/check-format share.

  SCRIPT                  every source and header under src/, tests/ and bench/
  SCRIPT --changed [REF]  only the files changed since REF (default: the merge base with main; on
                          main, the previous commit), uncommitted changes included
  SCRIPT FILE...          the named files
"""

import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("src", "tests", "bench")
SUFFIXES = (".cpp", ".h")


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True)


def changed_files(tool, ref):
    if ref is None:
        # On a branch: everything since it left main; on main itself (or without it): the last commit.
        base = git("merge-base", "HEAD", "main").stdout.strip()
        ref = base if base and base != git("rev-parse", "HEAD").stdout.strip() else "HEAD~1"
    if git("rev-parse", "--verify", "--quiet", ref + "^{commit}").returncode != 0:
        print(f"{tool}: no commit {ref} to compare with (a shallow clone?): checking every file")
        return all_files()
    diff = git("diff", "--name-only", "--diff-filter=AMR", ref)
    if diff.returncode != 0:
        sys.exit(f"{tool}: cannot compare with {ref}: {diff.stderr.strip()}")
    return [os.path.join(ROOT, f) for f in diff.stdout.split()]


def all_files():
    found = []
    for folder in FOLDERS:
        for dirpath, _, names in os.walk(os.path.join(ROOT, folder)):
            found += [os.path.join(dirpath, n) for n in names]
    return found


def selected_files(tool, argv):
    """The existing sources and headers that the command line `argv` names, sorted."""
    if argv[:1] == ["--changed"]:
        files = changed_files(tool, argv[1] if len(argv) > 1 else None)
    elif argv:
        files = [os.path.abspath(f) for f in argv]
    else:
        files = all_files()
    return sorted(f for f in files if f.endswith(SUFFIXES) and os.path.exists(f))
