#!/usr/bin/env python3
"""check-workflow.py WORKFLOW_YML

The real-Windows workflow parses as YAML and does what tests/README says:
a cross-build on Debian 12 with the README's preset, and a job on
windows-latest that runs the test programs the build gathered."""
import sys

import yaml


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        workflow = yaml.safe_load(f)
    problems = []
    jobs = workflow.get("jobs", {}) if isinstance(workflow, dict) else {}
    build = jobs.get("cross-build", {})
    windows = jobs.get("real-windows", {})
    if build.get("container") != "debian:12":
        problems.append("the cross-build does not run on Debian 12")
    build_steps = " ".join(str(step.get("run", "")) for step in build.get("steps", []))
    for needed in ("scripts/install-deps.sh --build", "cmake --preset windows",
                   "velmora_windows_tests"):
        if needed not in build_steps:
            problems.append("the cross-build does not run %r" % needed)
    if windows.get("runs-on") != "windows-latest" or windows.get("needs") != "cross-build":
        problems.append("the tests do not run on windows-latest after the cross-build")
    runs = " ".join(str(step.get("run", "")) for step in windows.get("steps", []))
    for program in ("velmora_windows_tests.exe", "velmora_wine_tests.exe"):
        if program not in runs:
            problems.append("windows-latest does not run %s" % program)
    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    if not problems:
        print("workflow: %d jobs, parsed" % len(jobs))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
