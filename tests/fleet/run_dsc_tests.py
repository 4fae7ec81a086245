#!/usr/bin/env python3
"""run_dsc_tests.py PREFIX VELMORA_CLI_EXE MANIFEST

"velmora-cli dsc get|test|set|export" run under Wine as a DSC v3 engine runs a
command resource: one JSON object on standard input, JSON lines read back,
each validated against the manifest's instance schema and Microsoft's
schema for that operation's output (../shared/dsc-v3-schemas), the registry
set up and read back with Wine's reg.exe. Wine's LSA store is a stub, so
switching on fails there: set with _exist true must fail with velmora-cli's
message and leave auto-logon off; _exist false switches off.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cli"))
sys.path.insert(0, HERE)

import dsc_schemas  # noqa: E402
from run_cli_tests import (PASSWORD, Wine, check, failures,  # noqa: E402
                           no_password_in)

ON = {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultDomainName": "CORP",
      "ForceAutoLogon": "1", "AutoLogonCount": 3, "DefaultPassword": PASSWORD}
OTHER = {"AutoAdminLogon": "1", "DefaultUserName": "bob", "DefaultDomainName": "CORP"}
ENGINE_MESSAGES = {"error", "warn", "info", "debug", "trace"}


class Resource:
    def __init__(self, wine, manifest):
        self.w = wine
        self.instance = dsc_schemas.instance_validator(manifest)
        self.stdout = {op: dsc_schemas.stdout_validator(op)
                       for op in ("get", "test", "set", "export")}

    def run(self, operation, instance, what, raw=None):
        """The operation's exit code, its lines (parsed) and its error lines."""
        data = raw if raw is not None else json.dumps(instance).encode("utf-8")
        rc, out, err = self.w.cli(["dsc", operation], stdin=data)
        no_password_in(out, err, what)
        if isinstance(instance, dict):
            secret = instance.get("password")
            secret = secret.get("secureString") if isinstance(secret, dict) else secret
            if isinstance(secret, str) and secret:
                no_password_in(out, err, what, password=secret)
        lines = []
        for line in out.decode("utf-8", "replace").splitlines():
            try:
                lines.append(json.loads(line))
            except ValueError:
                check(False, "%s: a line that is not JSON: %r" % (what, line))
        errors = []
        for line in err.decode("utf-8", "replace").splitlines():
            try:
                message = json.loads(line)
            except ValueError:
                check(False, "%s: standard error holds a line that is not JSON: %r" % (what, line))
                continue
            check(isinstance(message, dict) and len(message) == 1 and
                  set(message) <= ENGINE_MESSAGES and isinstance(list(message.values())[0], str),
                  "%s: an engine message is one of %s: %r" % (what, sorted(ENGINE_MESSAGES),
                                                                message))
            errors.append(message)
        for line in lines:
            found = dsc_schemas.errors(self.stdout[operation], line)
            if isinstance(line, dict):
                found += dsc_schemas.errors(self.instance, line)
                check("password" not in line, "%s: the write-only password returned" % what)
            check(not found, "%s: %r against the schemas: %s" % (what, line, found))
        return rc, lines, errors


def states(r):
    """get, test and set against planted machines: exits, lines and registry."""
    w = r.w
    cases = [
        # (what, planted, operation, input, exit, expected first line (subset), diff)
        ("get over auto-logon off", {}, "get", {"name": "CORP\\kiosk"}, 0,
         {"_exist": False, "afterLogoff": False, "count": None, "willLogOn": False}, None),
        ("get over auto-logon on", ON, "get", {"name": "corp\\KIOSK"}, 0,
         {"name": "corp\\KIOSK", "_exist": True, "afterLogoff": True, "count": 3,
          "passwordStored": False}, None),
        ("get of another account", OTHER, "get", {"name": "CORP\\kiosk"}, 0,
         {"_exist": False}, None),
        ("test off, absent asked", {}, "test", {"name": "kiosk", "_exist": False}, 0,
         {"_inDesiredState": True, "_exist": False}, []),
        ("test another account, absent asked", OTHER, "test",
         {"name": "CORP\\kiosk", "_exist": False}, 0, {"_inDesiredState": True}, []),
        ("test on, absent asked", ON, "test", {"name": "CORP\\kiosk", "_exist": False}, 0,
         {"_inDesiredState": False, "_exist": True}, ["_exist"]),
        ("test on, other options asked", ON, "test",
         {"name": "CORP\\kiosk", "afterLogoff": False, "count": 5,
          "password": {"secureString": PASSWORD}}, 0, {"_inDesiredState": False},
         ["afterLogoff", "count", "passwordStored", "password", "blockers"]),
        ("test off, present asked", {}, "test", {"name": "kiosk", "password": PASSWORD}, 0,
         {"_inDesiredState": False}, ["_exist", "name", "passwordStored", "password"]),
        ("test with the read-only properties handed back", ON, "test",
         {"name": "CORP\\kiosk", "_exist": False, "passwordStored": False, "willLogOn": False,
          "blockers": ["no-password"], "warnings": [], "_inDesiredState": None}, 0,
         {"_inDesiredState": False}, ["_exist"]),
    ]
    for what, planted, operation, instance, code, expected, diff in cases:
        w.reset(planted)
        before = w.query()
        rc, lines, errors = r.run(operation, instance, what)
        check(rc == code and not errors, "%s: exit %d, errors %r" % (what, rc, errors))
        check(len(lines) == (1 if diff is None else 2), "%s: lines %r" % (what, lines))
        if lines:
            got = {k: lines[0].get(k) for k in expected}
            check(got == expected, "%s: %r, expected %r" % (what, lines[0], expected))
            check(lines[0].get("name") == instance["name"], "%s: the name asked" % what)
        if diff is not None and len(lines) == 2:
            check(lines[1] == diff, "%s: differing %r, expected %r" % (what, lines[1], diff))
        check(w.query() == before, "%s: %s wrote to the registry" % (what, operation))


def set_absent(r):
    """set with _exist false switches off this account's auto-logon (once),
    and leaves another account's alone."""
    w = r.w
    w.reset(ON)
    rc, lines, errors = r.run("set", {"name": "CORP\\kiosk", "_exist": False}, "set absent")
    check(rc == 0 and not errors, "set absent: exit %d %r" % (rc, errors))
    check(len(lines) == 2 and lines[0].get("_exist") is False and lines[1] == ["_exist"],
          "set absent: final state and what changed: %r" % lines)
    values = w.query()
    check(values.get("AutoAdminLogon") == ("REG_SZ", "0") and "DefaultPassword" not in values and
          "ForceAutoLogon" not in values, "set absent: switched off: %r" % values)
    rc, lines, errors = r.run("set", {"name": "CORP\\kiosk", "_exist": False}, "set absent again")
    check(rc == 0 and len(lines) == 2 and lines[1] == [],
          "set absent again: nothing changed: %d %r %r" % (rc, lines, errors))
    w.reset(OTHER)
    before = w.query()
    rc, lines, errors = r.run("set", {"name": "CORP\\kiosk", "_exist": False},
                              "set absent over another account")
    check(rc == 0 and len(lines) == 2 and lines[1] == [] and w.query() == before,
          "set absent over another account leaves it: %d %r %r" % (rc, lines, w.query()))


def set_present_fails_at_wines_lsa(r):
    """Switching on stops at Wine's LSA stub: velmora-cli's message as an
    engine error, its exit code, and auto-logon left off, nothing stored."""
    w = r.w
    for what, password in (("a string", PASSWORD), ("a secureString", {"secureString": PASSWORD})):
        w.reset(OTHER)
        rc, lines, errors = r.run("set", {"name": "CORP\\kiosk", "password": password,
                                          "count": 2}, "set present, " + what)
        check(rc == 1 and lines == [], "set present (%s): exit 1, no lines: %d %r"
              % (what, rc, lines))
        check(len(errors) == 1 and "storing the password in LSA" in errors[0].get("error", ""),
              "set present (%s): velmora-cli's message: %r" % (what, errors))
        values = w.query()
        check(values.get("AutoAdminLogon") == ("REG_SZ", "0") and "AutoLogonCount" not in values,
              "set present (%s): nothing half on: %r" % (what, values))


def bad_inputs(r):
    """Every refusal: exit 2, one engine error, nothing written."""
    w = r.w
    cases = [
        ("empty input", b"", "empty"),
        ("not JSON", b"{\"name\": ", "not JSON"),
        ("invalid UTF-8", b"{\"name\": \"k\xffiosk\"}", "not JSON"),
        ("an array", b"[{\"name\": \"kiosk\"}]", "one JSON object"),
        ("too large", b"{\"name\": \"kiosk\", \"blockers\": [" + b"1," * 40000 + b"1]}",
         "longer than"),
        ("an unknown property", {"name": "kiosk", "pasword": "x"}, "unknown property: pasword"),
        ("name a number", {"name": 7}, "wrong type for the property name"),
        ("afterLogoff a string", {"name": "kiosk", "afterLogoff": "yes"}, "afterLogoff"),
        ("_exist null", {"name": "kiosk", "_exist": None}, "_exist"),
        ("count a fraction", {"name": "kiosk", "count": 1.5}, "count"),
        ("count 0", {"name": "kiosk", "count": 0}, "1 to 999"),
        ("count 1000", {"name": "kiosk", "count": 1000}, "1 to 999"),
        ("password a number", {"name": "kiosk", "password": 7}, "password"),
        ("secureString a number", {"name": "kiosk", "password": {"secureString": 7}}, "password"),
        ("secureString and more", {"name": "kiosk",
                                   "password": {"secureString": "x", "y": 1}}, "password"),
        ("a password of two lines", {"name": "kiosk", "password": "one\ntwo"}, "line end"),
        ("a NUL in the name", {"name": "ki\u0000osk"}, "NUL"),
        ("no name", {"_exist": False}, "\"name\" is missing"),
        ("an empty name", {"name": ""}, "empty"),
        ("a name Winlogon cannot pair", {"name": "A\\b\\c"}, "backslash"),
        ("present without a password", {"name": "kiosk"}, "needs the property \"password\""),
        ("newPassword a string", {"name": "kiosk", "newPassword": "yes"}, "newPassword"),
        ("newPassword beside a password", {"name": "kiosk", "newPassword": True,
                                           "password": PASSWORD}, "exclude each other"),
    ]
    for what, instance, said in cases:
        for operation in ("get", "test", "set"):
            if what == "present without a password" and operation != "set":
                continue
            w.reset(ON)
            before = w.query()
            raw = instance if isinstance(instance, bytes) else None
            rc, lines, errors = r.run(operation, instance, "%s %s" % (operation, what), raw=raw)
            check(rc == 2 and lines == [], "%s %s: exit 2, nothing on standard output: %d %r"
                  % (operation, what, rc, lines))
            check(len(errors) == 1 and said in errors[0].get("error", ""),
                  "%s %s: one error saying %r: %r" % (operation, what, said, errors))
            check(w.query() == before, "%s %s: nothing written" % (operation, what))


def export(r):
    w = r.w
    w.reset(ON)
    rc, lines, errors = r.run("export", None, "export over auto-logon on", raw=b"")
    check(rc == 0 and not errors and len(lines) == 1, "export: %d %r %r" % (rc, lines, errors))
    if lines:
        check(lines[0].get("name") == "CORP\\kiosk" and lines[0].get("_exist") is True and
              lines[0].get("count") == 3, "export: the account that stands: %r" % lines[0])
    w.reset({})
    rc, lines, errors = r.run("export", None, "export with no account", raw=b"")
    check(rc == 0 and lines == [] and not errors, "export with no account: nothing: %r" % lines)


def new_password_refusals(r):
    """newPassword for a name that is no local account of this computer:
    test and set refuse with velmora-cli's text, exit 2 (or 4 for set when
    the computer has no such account), nothing written."""
    w = r.w
    for what, instance, operations, said in (
            ("a domain account", {"name": "CORP\\kiosk", "newPassword": True},
             {"test": 2, "set": 2}, "CORP\\kiosk names an account of a domain"),
            ("a Microsoft account", {"name": "kiosk@outlook.com", "newPassword": True},
             {"test": 2, "set": 2}, "is a Microsoft account or a domain account"),
            ("an Entra account", {"name": "AzureAD\\KioskUser", "newPassword": True},
             {"test": 2, "set": 2}, "is a Microsoft Entra ID account"),
            ("no such local account", {"name": "velmora-ghost", "newPassword": True},
             {"set": 4}, "this computer has no local account velmora-ghost")):
        for operation, code in operations.items():
            w.reset(ON)
            before = w.query()
            rc, lines, errors = r.run(operation, instance, "%s newPassword, %s" % (operation, what))
            check(rc == code and lines == [], "%s newPassword, %s: exit %d, nothing on standard "
                  "output: %d %r" % (operation, what, code, rc, lines))
            check(len(errors) == 1 and said in errors[0].get("error", ""),
                  "%s newPassword, %s: one error saying %r: %r" % (operation, what, said, errors))
            check(w.query() == before, "%s newPassword, %s: nothing written" % (operation, what))
    # get reads the instance as it stands; newPassword is never returned.
    w.reset(ON)
    rc, lines, errors = r.run("get", {"name": "CORP\\kiosk", "newPassword": True},
                              "get with newPassword")
    check(rc == 0 and len(lines) == 1 and "newPassword" not in lines[0],
          "get with newPassword: the instance without it: %d %r %r" % (rc, lines, errors))


SCENARIOS = (states, set_absent, set_present_fails_at_wines_lsa, bad_inputs, export,
             new_password_refusals)


def main():
    prefix, exe, manifest_path = sys.argv[1:4]
    with open(manifest_path, encoding="utf-8") as f:
        manifest = json.load(f)
    w = Wine(prefix, exe)
    r = Resource(w, manifest)
    try:
        for scenario in SCENARIOS:
            scenario(r)
    finally:
        w.reset()
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("PASS: velmora-cli dsc")
    return 0


if __name__ == "__main__":
    sys.exit(main())
