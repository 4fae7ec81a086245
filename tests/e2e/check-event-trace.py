#!/usr/bin/env python3
"""check-event-trace.py WINE_LOG PART[|PART...]

Reads Wine's trace of ReportEventW (WINEDEBUG=+eventlog) from an end-to-end
run's log: the window's switch must have written exactly one event whose
strings hold each PART (in the text, or as a string of its own). "{user}" in
a PART stands for the user Wine runs as (the Unix user), whom the window
offers as the session's user."""
import getpass
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from run_cli_tests import traced_events  # noqa: E402


def main():
    log = sys.argv[1]
    parts = [part.replace("{user}", getpass.getuser()) for part in sys.argv[2].split("|")]
    with open(log, "rb") as f:
        events = traced_events(f.read())
    if len(events) != 1:
        print("FAIL: %d events traced, want 1: %r" % (len(events), events), file=sys.stderr)
        return 1
    strings = [text for _, text in events[0]]
    missing = [part for part in parts if not any(part in text for text in strings)]
    if missing:
        print("FAIL: the event %r lacks %r" % (strings, missing), file=sys.stderr)
        return 1
    print("event: %r" % strings)
    return 0


if __name__ == "__main__":
    sys.exit(main())
