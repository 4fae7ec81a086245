#!/usr/bin/env python3
"""check_intune_recipe.py

The manual's Intune recipe for a password nobody knows holds no secret: its
detection and remediation scripts (the two PowerShell blocks after "Without
any secret at all") call velmora-cli with --new-password, pipe nothing into
it, and name no password, secret store or credential.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FORBIDDEN = (r"\$password", r"Get-Secret", r"Get-\w*Password", r"SecureString",
             r"Credential", r"ConvertTo-SecureString", r"Read-Host")


def recipe_blocks(manual):
    start = manual.find("Without any secret at all")
    if start < 0:
        return []
    return re.findall(r"```powershell\n(.*?)```", manual[start:], re.S)[:2]


def main():
    with open(os.path.join(ROOT, "docs", "velmora-cli.md"), encoding="utf-8") as f:
        manual = f.read()
    faults = []
    blocks = recipe_blocks(manual)
    if len(blocks) != 2:
        faults.append("the recipe's two scripts are not found: %d" % len(blocks))
    for name, block in zip(("detection", "remediation"), blocks):
        calls = re.findall(r"^.*& \$cli .*$", block, re.M)
        if not calls:
            faults.append("%s: never runs velmora-cli" % name)
        for call in calls:
            if "--new-password" not in call:
                faults.append("%s: a run without --new-password: %s" % (name, call.strip()))
            if re.search(r"\|\s*&\s*\$cli", call):
                faults.append("%s: something is piped into velmora-cli: %s" % (name, call.strip()))
        for pattern in FORBIDDEN:
            if re.search(pattern, block, re.I):
                faults.append("%s: names %s" % (name, pattern))
    for fault in faults:
        print("FAIL: " + fault, file=sys.stderr)
    if faults:
        return 1
    print("PASS: the Intune recipe without a secret holds none")
    return 0


if __name__ == "__main__":
    sys.exit(main())
