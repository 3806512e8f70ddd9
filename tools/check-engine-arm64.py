#!/usr/bin/env python3
"""Usage: check-engine-arm64.py [build directory] [jobs]

Compiles the engine's sources for ARM64 (syntax and types only, no code generation).

Each source under source/engine/ is checked with Debian's cross compiler and the same include
paths and definitions as the native build, taken from its compile_commands.json. The lane type
then takes its NEON backend, which the x86 builds never see.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

compiler = "aarch64-linux-gnu-g++"
x86_only = ("-march=", "-mtune=", "-msse", "-mavx", "-mfma")


def cross_command(entry):
    args = shlex.split(entry["command"])
    while args and os.path.basename(args[0]) in ("ccache", "sccache"):
        args = args[1:]
    kept = [compiler, "-fsyntax-only"]
    skip = False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg in ("-c", entry["file"], "-Winvalid-pch") or arg.startswith(x86_only):
            continue
        else:
            kept.append(arg)
    return kept + [entry["file"]]


def check(entry):
    result = subprocess.run(cross_command(entry), cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], result.returncode, result.stderr


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    engine = os.path.join(root, "source", "engine") + os.sep
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if os.path.abspath(e["file"]).startswith(engine) and e["file"].endswith(".cpp")]
    if not entries:
        sys.exit("no engine sources in " + build + "/compile_commands.json")

    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for file, code, errors in pool.map(check, entries):
            if code != 0:
                failures += 1
                print("ARM64: " + os.path.relpath(file, root) + " does not compile\n" + errors, file=sys.stderr)
    print("ARM64: %d of %d engine sources compile" % (len(entries) - failures, len(entries)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
