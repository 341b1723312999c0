#!/usr/bin/env python3
"""Shrinks a runner script that crashes, makes a sanitizer report or hangs.

    tools/shrink_crash.py -b BINARY [-t TRIAL_SECONDS] [-m MAX_SECONDS] SCRIPT OUT

SCRIPT is a script of the runner's own format with its `#args` line, its actions separated
by blank lines (the soak's journal of the session it was playing, FILE.playing). Each trial
runs `BINARY --headless --script TRIAL ARGS` in a process of its own, TRIAL_SECONDS at most
(60), and names what happened: "hang", "signal SIGSEGV", "AddressSanitizer:
heap-use-after-free", "UndefinedBehaviorSanitizer: x.cpp:12: ...", "LeakSanitizer", or
"exit N". The shortest script found in MAX_SECONDS (600) that still ends the same way is
written to OUT, with the `#args` line and a comment naming the kind: the shortest tail of
actions first, then fewer actions, fewer lines, shorter pauses.

Prints the kind of the first run; exit 0 when OUT was written, 1 when the script does not
fail at all (nothing to shrink), 2 for a bad command line or an unreadable script.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time


def read_script(path):
    """The header lines (comments, #args) and the actions, each a list of lines."""
    header, actions, current = [], [], []
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("#") and not actions and not current:
                header.append(line)
            elif line.strip() == "":
                if current:
                    actions.append(current)
                current = []
            elif not line.startswith("#"):
                current.append(line)
    if current:
        actions.append(current)
    return header, actions


def script_args(header):
    for line in header:
        if line.startswith("#args"):
            return line.split()[1:]
    return []


def kind_of(returncode, stderr, timed_out):
    """What one run did, without the addresses and numbers that change between runs."""
    if timed_out:
        return "hang"
    m = re.search(r"ERROR: AddressSanitizer: ([\w-]+)", stderr)
    if m:
        return "AddressSanitizer: " + m.group(1)
    m = re.search(r"ERROR: LeakSanitizer", stderr)
    if m:
        return "LeakSanitizer"
    m = re.search(r"([\w./-]+:\d+):\d+: runtime error: ([^\n]*)", stderr)
    if m:
        what = re.sub(r"-?\d[\w.+-]*|'[^']*'", "N", m.group(2))
        return "UndefinedBehaviorSanitizer: " + os.path.basename(m.group(1)) + ": " + what
    if returncode < 0:
        try:
            return "signal " + signal.Signals(-returncode).name
        except ValueError:
            return "signal %d" % -returncode
    if returncode > 128:  # a shell in between reports the signal this way
        return "signal %d" % (returncode - 128)
    return "exit %d" % returncode


def run(binary, args, header, lines, timeout):
    with tempfile.NamedTemporaryFile("w", suffix=".script", delete=False) as f:
        f.write("\n".join(header + lines) + "\n")
        path = f.name
    try:
        proc = subprocess.Popen([binary, "--headless", "--script", path] + args,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)
        try:
            _, err = proc.communicate(timeout=timeout)
            return kind_of(proc.returncode, err.decode("utf-8", "replace"), False)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return "hang"
    finally:
        os.unlink(path)


def flatten(actions):
    return [line for action in actions for line in action]


def delete_chunks(units, fails):
    chunk = max(1, len(units) // 2)
    while True:
        at = 0
        while at + chunk <= len(units):
            trial = units[:at] + units[at + chunk:]
            if fails(trial):
                units = trial
            else:
                at += chunk
        if chunk <= 1:
            return units
        chunk //= 2


def shrink(actions, fails_lines):
    fails = lambda acts: fails_lines(flatten(acts))
    keep = 1
    while keep < len(actions):  # what broke mostly comes from the last few actions
        if fails(actions[-keep:]):
            actions = actions[-keep:]
            break
        keep *= 2
    actions = delete_chunks(actions, fails)
    lines = delete_chunks(flatten(actions), fails_lines)
    for i in range(len(lines)):  # shorter pauses
        m = re.fullmatch(r"frames (\d+)", lines[i])
        n = int(m.group(1)) if m else 0
        while n > 1:
            trial = lines[:i] + ["frames %d" % (n // 2)] + lines[i + 1:]
            if not fails_lines(trial):
                break
            lines, n = trial, n // 2
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-b", "--binary", required=True)
    ap.add_argument("-t", "--trial-seconds", type=float, default=60)
    ap.add_argument("-m", "--max-seconds", type=float, default=600)
    ap.add_argument("script")
    ap.add_argument("out")
    o = ap.parse_args()
    try:
        header, actions = read_script(o.script)
    except OSError as e:
        print("shrink_crash: %s: %s" % (o.script, e.strerror), file=sys.stderr)
        return 2
    args = script_args(header)
    header = [h for h in header if h.startswith("#args")]
    kind = run(o.binary, args, header, flatten(actions), o.trial_seconds)
    print("shrink_crash: %s: %s" % (o.script, kind))
    if kind in ("exit 0", "exit 3"):  # a clean run, or a broken rule: not this tool's to shrink
        return 1
    deadline = time.monotonic() + o.max_seconds
    trials = [0]

    def fails_lines(lines):
        if time.monotonic() > deadline:
            return False
        trials[0] += 1
        return run(o.binary, args, header, lines, o.trial_seconds) == kind

    lines = shrink(actions, fails_lines)
    with open(o.out, "w", encoding="utf-8") as f:
        f.write("# Ends with: %s\n" % kind)
        f.write("\n".join(header + lines) + "\n")
    print("shrink_crash: shrunk to %d lines in %s (%d trials)" % (len(lines), o.out, trials[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
