#!/usr/bin/env python3
"""check-workflow.py WORKFLOW_YML TESTS_CMAKELISTS

The real-Windows workflow parses as YAML and does what tests/README says:
a cross-build on Debian 12 with the README's preset, and a job on
windows-latest that runs the test programs the build gathered, each step
with the filter the test command gives it here (tests/CMakeLists.txt), so
that what runs under Wine is what runs on Windows: velmora_windows_tests
whole, velmora_wine_tests without DllSearchWineTest, and DllSearchWineTest
in a step of its own (it changes the whole process's DLL search). No step
leaves a test out by filter beyond that: what holds only under Wine skips
by name."""
import re
import sys

import yaml


def wine_filters(cmakelists):
    """The --gtest_filter of each wine.* test of the test command, by name."""
    with open(cmakelists, encoding="utf-8") as f:
        text = f.read()
    filters = {}
    for name, command in re.findall(r"add_test\(NAME (wine\.[\w.]+) COMMAND ([^)]*)\)", text):
        match = re.search(r"--gtest_filter=(\S+)", command)
        filters[name] = match.group(1) if match else None
    return filters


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
    runs = [str(step.get("run", "")) for step in windows.get("steps", []) if "run" in step]
    windows_runs = [r for r in runs if "velmora_windows_tests.exe" in r]
    wine_runs = [r for r in runs if "velmora_wine_tests.exe" in r]
    if len(windows_runs) != 1 or "--gtest_filter" in windows_runs[0]:
        problems.append("velmora_windows_tests.exe does not run whole in one step")
    filters = sorted(re.search(r"--gtest_filter=(\S+)", r).group(1)
                     if "--gtest_filter=" in r else "" for r in wine_runs)
    expected = sorted([wine_filters(sys.argv[2]).get("wine.AllTests"),
                       wine_filters(sys.argv[2]).get("wine.DllSearchWineTest")])
    if None in expected:
        problems.append("the test command has no wine.AllTests or wine.DllSearchWineTest")
    elif filters != expected:
        problems.append("velmora_wine_tests.exe runs with filters %r, the test command's are %r"
                        % (filters, expected))
    if "DllSearchWineTest.*" not in filters:
        problems.append("DllSearchWineTest does not run in a step of its own")
    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    if not problems:
        print("workflow: %d jobs, %d test steps, parsed" % (len(jobs), len(windows_runs) + len(wine_runs)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
