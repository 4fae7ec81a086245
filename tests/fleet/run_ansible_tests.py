#!/usr/bin/env python3
"""run_ansible_tests.py PREFIX VELMORA_CLI_EXE WORK_DIR

The collection in ansible/ built with ansible-galaxy, installed into a
collections path of the test's own, and driven by the real ansible-playbook
(Debian's ansible-core) on localhost, its velmora_cli a command prefix that
runs velmora-cli.exe under Wine; the registry planted and read back with
Wine's reg.exe. Wine's LSA store is a stub, so state=present fails there
as velmora-cli fails; state=absent switches off.
"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(HERE, "..", "cli"))

from run_cli_tests import (PASSWORD, Wine, check, failures,  # noqa: E402
                           password_forms)

ON = {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultDomainName": "CORP",
      "ForceAutoLogon": "1", "DefaultPassword": PASSWORD}
OTHER = {"AutoAdminLogon": "1", "DefaultUserName": "bob", "DefaultDomainName": "CORP"}


class Engine:
    def __init__(self, wine, work):
        self.w = wine
        self.work = work
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        # A configuration of its own: nothing of the machine's or the user's.
        with open(os.path.join(work, "ansible.cfg"), "w", encoding="utf-8") as f:
            f.write("[defaults]\n")
        self.collections = os.path.join(work, "collections")
        self.env = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=self.collections,
                        ANSIBLE_NOCOLOR="1", ANSIBLE_FORCE_COLOR="0",
                        ANSIBLE_LOCAL_TEMP=os.path.join(work, "tmp"),
                        ANSIBLE_REMOTE_TEMP=os.path.join(work, "remote-tmp"),
                        ANSIBLE_COLLECTIONS_SCAN_SYS_PATH="0",
                        ANSIBLE_PYTHON_INTERPRETER="/usr/bin/python3",
                        ANSIBLE_DEPRECATION_WARNINGS="0",
                        ANSIBLE_CONFIG=os.path.join(work, "ansible.cfg"))
        self.env.pop("ANSIBLE_COLLECTIONS_PATHS", None)
        self.prefix = [os.path.join(HERE, "wine-with-stdin"), wine.env["WINEPREFIX"], wine.exe]
        self.runs = 0

    def tool(self, args, what):
        done = subprocess.run(args, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=300)
        text = done.stdout.decode("utf-8", "replace")
        check(done.returncode == 0, "%s: exit %d: %s" % (what, done.returncode, text[-2000:]))
        return text

    def build_and_install(self):
        self.tool(["ansible-galaxy", "collection", "build", os.path.join(ROOT, "ansible"),
                   "--output-path", self.work], "ansible-galaxy collection build")
        tarballs = [n for n in os.listdir(self.work) if n.endswith(".tar.gz")]
        check(tarballs == ["velmora-autologon-%s.tar.gz" % collection_version()],
              "one tarball of the version galaxy.yml gives: %r" % tarballs)
        if not tarballs:
            return
        self.tool(["ansible-galaxy", "collection", "install", "-p", self.collections,
                   os.path.join(self.work, tarballs[0])], "ansible-galaxy collection install")

    def play(self, task, what, flags=(), planted=None):
        """Runs one task of the action on localhost; gives its registered
        result, the whole output and whether the playbook succeeded."""
        if planted is not None:
            self.w.reset(planted)
        self.runs += 1
        result = os.path.join(self.work, "result-%d.json" % self.runs)
        task = dict(task)
        task.setdefault("velmora_cli", self.prefix)
        playbook = [{
            "hosts": "localhost", "connection": "local", "gather_facts": False,
            "tasks": [
                {"name": what, "velmora.autologon.autologon": task, "register": "velmora",
                 "ignore_errors": True},
                {"name": "keep the result", "check_mode": False, "diff": False,
                 "ansible.builtin.copy": {"content": "{{ velmora | to_json }}", "dest": result}},
            ]}]
        path = os.path.join(self.work, "play-%d.yml" % self.runs)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(playbook, f)
        done = subprocess.run(["ansible-playbook", "-i", "localhost,", path] + list(flags),
                              env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL, timeout=300)
        output = done.stdout
        check(done.returncode == 0, "%s: ansible-playbook exit %d: %s"
              % (what, done.returncode, output.decode("utf-8", "replace")[-3000:]))
        try:
            with open(result, "rb") as f:
                raw = f.read()
        except OSError:
            check(False, "%s: no result kept" % what)
            return {}, output, b""
        return json.loads(raw.decode("utf-8")), output, raw


def collection_version():
    import yaml
    with open(os.path.join(ROOT, "ansible", "galaxy.yml"), encoding="utf-8") as f:
        return yaml.safe_load(f)["version"]


def no_password(e, output, raw, what, password=PASSWORD):
    for form in password_forms(password):
        check(form not in output, "%s: the password shows in ansible-playbook's output" % what)
        check(form not in raw, "%s: the password shows in the registered result" % what)
    # Nothing the engine left behind holds it either (the test's own
    # playbooks do: they hand it over).
    for folder, _, names in os.walk(e.work):
        for name in names:
            path = os.path.join(folder, name)
            if name.endswith(".tar.gz") or "/collections/" in path or name.startswith("play-"):
                continue
            with open(path, "rb") as f:
                data = f.read()
            for form in password_forms(password):
                check(form not in data, "%s: the password shows in %s" % (what, path))


def ansible_doc(e):
    text = e.tool(["ansible-doc", "velmora.autologon.autologon"], "ansible-doc")
    for option in ("state", "name", "password", "after_logoff", "count", "replace",
                   "velmora_cli", "new_password", "rotate", "create"):
        check("- %s" % option in text or "= %s" % option in text,
              "ansible-doc shows the option %s" % option)


def absent(e):
    """Over auto-logon planted on: changed, then ok; auto-logon off after."""
    got, output, raw = e.play({"state": "absent"}, "absent over on", planted=ON)
    check(got.get("changed") is True and not got.get("failed"), "absent over on: changed: %r" % got)
    values = e.w.query()
    check(values.get("AutoAdminLogon") == ("REG_SZ", "0") and "DefaultPassword" not in values,
          "absent over on: switched off: %r" % values)
    check(got.get("before", {}).get("autoAdminLogon") is True and
          got.get("after", {}).get("autoAdminLogon") is False,
          "absent over on: before and after: %r" % got)
    got, output, raw = e.play({"state": "absent"}, "absent again")
    check(got.get("changed") is False and not got.get("failed"),
          "absent again: ok, not changed: %r" % got)
    said = output.decode("utf-8", "replace").split("TASK [absent again]", 1)[-1]
    check(said.split("TASK [", 1)[0].strip().splitlines()[-1:] == ["ok: [localhost]"],
          "absent again: ansible-playbook says ok: %r" % said[:300])


def check_mode(e):
    """Check mode reports the change, writes nothing, and agrees with the run
    that follows."""
    for what, planted, task in (
            ("absent over on", ON, {"state": "absent"}),
            ("absent over off", {}, {"state": "absent"}),
            ("present over off", {}, {"name": "CORP\\kiosk", "password": PASSWORD}),
            ("present over another account", OTHER,
             {"name": "CORP\\kiosk", "password": PASSWORD, "after_logoff": True, "count": 2})):
        e.w.reset(planted)
        before = e.w.query()
        got, output, raw = e.play(task, "check mode, " + what, flags=["--check", "--diff"])
        check(not got.get("failed"), "check mode, %s: did not fail: %r" % (what, got))
        check(e.w.query() == before, "check mode, %s: wrote nothing" % what)
        no_password(e, output, raw, "check mode, " + what)
        expected = what != "absent over off"
        check(got.get("changed") is expected, "check mode, %s: changed %r: %r"
              % (what, expected, got))
        diff = got.get("diff", {})
        check(isinstance(diff.get("before"), dict) and isinstance(diff.get("after"), dict) and
              (diff["before"] != diff["after"]) == expected,
              "check mode, %s: the diff shows the change: %r" % (what, diff))
        if task.get("state") == "absent":
            # The run itself agrees (present fails under Wine's LSA stub).
            real, _, _ = e.play(task, "after check mode, " + what)
            check(real.get("changed") is expected, "%s: the run after check mode changed %r: %r"
                  % (what, expected, real))


def diff(e):
    got, output, raw = e.play({"state": "absent"}, "absent with --diff", flags=["--diff"],
                              planted=ON)
    d = got.get("diff", {})
    check(d.get("before", {}).get("autoAdminLogon") is True and
          d.get("before", {}).get("forceAutoLogon") is True and
          d.get("after", {}).get("autoAdminLogon") is False and
          d.get("after", {}).get("forceAutoLogon") is False,
          "--diff: before and after: %r" % d)
    check(b"autoAdminLogon" in output, "--diff: ansible-playbook shows the diff")
    got, _, _ = e.play({"state": "absent"}, "absent without --diff", planted=ON)
    check("diff" not in got, "without --diff no diff: %r" % got)


def present_fails_at_wines_lsa(e):
    """state=present fails as velmora-cli fails under Wine's LSA stub: its
    message and exit code, and nothing half on; the password nowhere."""
    got, output, raw = e.play({"name": "CORP\\kiosk", "password": PASSWORD, "count": 4},
                              "present under Wine", flags=["-vvv"], planted=OTHER)
    check(got.get("failed") is True and got.get("rc") == 1,
          "present under Wine: failed with exit 1: %r" % got)
    check("storing the password in LSA" in got.get("msg", ""),
          "present under Wine: velmora-cli's message: %r" % got.get("msg"))
    values = e.w.query()
    check(values.get("AutoAdminLogon") == ("REG_SZ", "0") and "AutoLogonCount" not in values,
          "present under Wine: nothing half on: %r" % values)
    no_password(e, output, raw, "present under Wine, -vvv")


def refusals(e):
    """A name velmora-cli refuses, and --no-replace: its text, nothing written."""
    for what, planted, task, rc, said in (
            ("a name Winlogon cannot pair", ON, {"name": "A\\b\\c", "password": PASSWORD}, 2,
             "the user name has an empty domain part or more than one backslash"),
            ("replace false over another account", OTHER,
             {"name": "CORP\\kiosk", "password": PASSWORD, "replace": False}, 6,
             "automatic logon is on for CORP\\bob (--no-replace)")):
        e.w.reset(planted)
        before = e.w.query()
        got, output, raw = e.play(task, what, flags=["-vvv"])
        check(got.get("failed") is True and got.get("rc") == rc and
              said in got.get("msg", ""), "%s: fails with exit %d and %r: %r"
              % (what, rc, said, got))
        check(e.w.query() == before, "%s: nothing written" % what)
        no_password(e, output, raw, what)
    got, _, _ = e.play({"name": "kiosk"}, "present without a password", planted={})
    check(got.get("failed") is True and "password is required" in got.get("msg", ""),
          "present without a password fails: %r" % got)


def new_password_refusals(e):
    """new_password for a name that is no local account: velmora-cli's text
    and exit code, nothing written, no password asked for; and the options
    that exclude each other, refused by the action itself."""
    for what, task, rc, said in (
            ("a domain account", {"name": "CORP\\kiosk", "new_password": True}, 2,
             "CORP\\kiosk names an account of a domain"),
            ("an Entra account", {"name": "AzureAD\\KioskUser", "new_password": True,
                                  "create": True}, 2, "is a Microsoft Entra ID account"),
            ("no such local account", {"name": "velmora-ghost", "new_password": True}, 4,
             "this computer has no local account velmora-ghost; --create makes one.")):
        e.w.reset(ON)
        before = e.w.query()
        got, output, raw = e.play(task, "new_password, " + what, flags=["-vvv"])
        check(got.get("failed") is True and got.get("rc") == rc and said in got.get("msg", ""),
              "new_password, %s: fails with exit %d and %r: %r" % (what, rc, said, got))
        check(e.w.query() == before, "new_password, %s: nothing written" % what)
    for what, task, said in (
            ("with a password", {"name": "kiosk", "new_password": True, "password": PASSWORD},
             "exclude each other"),
            ("rotate alone", {"name": "kiosk", "password": PASSWORD, "rotate": True},
             "go with new_password only")):
        e.w.reset(ON)
        before = e.w.query()
        got, output, raw = e.play(task, "new_password " + what)
        check(got.get("failed") is True and said in got.get("msg", ""),
              "new_password %s: refused: %r" % (what, got))
        check(e.w.query() == before, "new_password %s: nothing written" % what)
        no_password(e, output, raw, "new_password " + what)


SCENARIOS = (ansible_doc, absent, check_mode, diff, present_fails_at_wines_lsa, refusals,
             new_password_refusals)


def main():
    prefix, exe, work = sys.argv[1:4]
    w = Wine(prefix, exe)
    e = Engine(w, work)
    try:
        e.build_and_install()
        if not failures:
            for scenario in SCENARIOS:
                scenario(e)
    finally:
        w.reset()
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("PASS: velmora.autologon with ansible-playbook (%d runs)" % e.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
