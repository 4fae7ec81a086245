#!/usr/bin/env python3
"""run_cli_tests.py PREFIX VELMORA_CLI_EXE SCENARIO [CTRL_C_PARENT PIPE_WRITER LOCK_HOLDER]
   run_cli_tests.py --list   (each scenario with its group of prefix, a line each)

Runs the real velmora-cli.exe under Wine as a script would: arguments, the
password through a pipe, exit codes, output read back from files, the
prefix's registry set up and read back with Wine's own reg.exe, and
"status --json" parsed with the json module.

Under Wine LsaStorePrivateData is a stub that fails, so "on" stops there with
exit 1 and auto-logon left off; LogonUserW always succeeds, so the refusal
(exit 4) is tested natively only. LsaRetrievePrivateData answers "no such
secret" for every name, so status says "passwordStored": false and, with
auto-logon on and no clear-text value, the blocker "no-password"; status
--verify then has no secret to try and makes no logon. NetUserModalsGet
level 0 is not implemented, so "passwordExpiresInDays" is null.
"""
import json
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "..", "scripts", "wine-run")

# Wine starts a 32-bit program in half the time of a 64-bit one, which it
# reaches through its 32-bit loader.
CMD32 = r"C:\windows\syswow64\cmd.exe"
REG32 = r"C:\windows\syswow64\reg.exe"
REG64 = r"C:\windows\system32\reg.exe"
WINLOGON = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon"
WINLOGON32 = (r"HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Microsoft\Windows NT"
              r"\CurrentVersion\Winlogon")
POLICY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System"
EAS = r"HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\EAS\Policies"
PROVIDERS = (r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Authentication"
             r"\Credential Providers")
PASSWORD_PROVIDER = PROVIDERS + r"\{60b78e88-ead8-445c-9cfd-0b87f74ea6cd}"
PASSWORDLESS = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\PasswordLess\Device"
OUR_VALUES = ["AutoAdminLogon", "DefaultUserName", "DefaultDomainName", "DefaultPassword",
              "ForceAutoLogon", "AutoLogonCount", "LegalNoticeCaption", "LegalNoticeText"]
PASSWORD = "Pw-\u00e9密码-7331"

ENGLISH = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
CHINESE = {"LANG": "zh_CN.UTF-8", "LC_ALL": "zh_CN.UTF-8"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)
    return condition


class Wine:
    def __init__(self, prefix, exe):
        self.exe = os.path.abspath(exe)
        # Removed with the object, or at exit: every scenario makes one.
        self._tmp = tempfile.TemporaryDirectory(prefix="velmora-cli-test.")
        self.tmp = self._tmp.name
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=prefix, WINEARCH="win64",
                        WINEDEBUG=self.env.get("WINEDEBUG", "-all"),
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.update(ENGLISH)
        # The prefix the other Wine tests use, made the same way on first use.
        subprocess.run([WINE_RUN, prefix, CMD32, "/c", "exit", "0"],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)

    def reg(self, args):
        """Wine's 32-bit reg.exe, so the view is always named (/reg:NN)."""
        return self.wine([REG32] + args)

    def dos(self, path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def wine(self, args, stdin=None, env=None):
        """Runs wine ARGS; gives (exit code, stdout bytes, stderr bytes).

        Output goes to files: Wine's helper processes inherit the handles and
        may outlive the program, so a pipe would not end with it.
        """
        out_path = os.path.join(self.tmp, "out")
        err_path = os.path.join(self.tmp, "err")
        run_env = dict(self.env)
        run_env.update(env or {})
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            proc = subprocess.Popen(["wine"] + args, env=run_env, stdout=out, stderr=err,
                                    stdin=subprocess.PIPE if stdin is not None
                                    else subprocess.DEVNULL)
            if stdin is not None:
                try:
                    proc.stdin.write(stdin)
                    proc.stdin.close()
                except BrokenPipeError:
                    pass
            rc = proc.wait(timeout=300)
        with open(out_path, "rb") as f:
            out_bytes = f.read()
        with open(err_path, "rb") as f:
            err_bytes = f.read()
        return rc, out_bytes, err_bytes

    def cli(self, args, stdin=None, env=None):
        return self.wine([self.exe] + args, stdin=stdin, env=env)

    def reg_import(self, lines):
        """Imports a .reg file (UTF-16, so any text goes in) into the 64-bit
        view."""
        path = os.path.join(self.tmp, "state.reg")
        text = "Windows Registry Editor Version 5.00\r\n\r\n" + "\r\n".join(lines) + "\r\n"
        with open(path, "wb") as f:
            f.write(text.encode("utf-16"))
        rc, out, err = self.reg(["import", self.dos(path), "/reg:64"])
        if rc != 0:
            raise RuntimeError("reg import failed: %r %r" % (out, err))

    def reset(self, v64=None, policy=None, v32=None):
        """Removes every value and policy auto-logon involves from both views
        (the 32-bit one by its physical path), then sets v64, policy and v32
        in the same import."""
        # Values, not keys: the 32-bit reg.exe deletes a key in its own view
        # whatever view it is told.
        lines = []
        for key, names in ((WINLOGON, OUR_VALUES), (WINLOGON32, OUR_VALUES),
                           (POLICY, OUR_VALUES[-2:] + ["ExcludedCredentialProviders"]),
                           (EAS, ["MinDevicePasswordLength"]), (PASSWORD_PROVIDER, ["Disabled"]),
                           (PASSWORDLESS, ["DevicePasswordLessBuildVersion"])):
            lines += ["[%s]" % key] + ['"%s"=-' % name for name in names] + [""]
        lines += (self.value_lines(WINLOGON, v64 or {}) + self.value_lines(POLICY, policy or {}) +
                  self.value_lines(WINLOGON32, v32 or {}))
        self.reg_import(lines)

    @staticmethod
    def value_lines(key, values):
        if not values:
            return []
        lines = ["[%s]" % key]
        for name, value in values.items():
            if isinstance(value, int):
                lines.append('"%s"=dword:%08x' % (name, value))
            else:
                lines.append('"%s"="%s"' % (name, value.replace("\\", "\\\\").replace('"', '\\"')))
        return lines + [""]

    def query(self, view="64", key=WINLOGON):
        """The values of a key as {name: (type, data)}, read by reg.exe."""
        rc, out, _ = self.reg(["query", key, "/reg:" + view])
        values = {}
        if rc != 0:
            return values
        for line in out.decode("utf-8", "replace").splitlines():
            if not line.startswith("    "):
                continue
            parts = line.strip().split("    ", 2)
            if len(parts) >= 2:
                values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
        return values


def text_of(data, what):
    """Redirected output is UTF-8 without a byte order mark."""
    check(not data.startswith(b"\xef\xbb\xbf"), what + ": no byte order mark")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        check(False, what + ": output is not UTF-8: %r" % data[:80])
        return data.decode("utf-8", "replace")


def password_forms(password):
    forms = [password.encode("utf-8"), password.encode("utf-16-le")]
    for codec in ("gbk", "cp1252"):
        try:
            forms.append(password.encode(codec))
        except UnicodeEncodeError:
            pass
    # Its ASCII part alone must not show either.
    forms.append(b"7331")
    return forms


def no_password_in(out, err, what, password=PASSWORD):
    for form in password_forms(password):
        check(form not in out and form not in err, what + ": the password shows in the output")


def pipe(password=PASSWORD, ending="\n"):
    return (password + ending).encode("utf-8")


# ---------------------------------------------------------------------------
# Scenarios


def help_and_usage(w):
    w.reset({"AutoAdminLogon": "1", "DefaultUserName": "sentinel"})
    before = w.query()
    rc, out, err = w.cli(["--help"])
    check(rc == 0, "--help exits 0, got %d" % rc)
    check("Usage:" in text_of(out, "--help") and err == b"", "--help prints usage to stdout")
    usage_lines = [
        [], ["enable"], ["on"], ["on", ""], ["on", "kiosk", "extra"],
        ["on", "kiosk", "--password", "x"], ["on", "kiosk", "-p", "x"], ["on", "kiosk", "--pw=x"],
        ["off", "now"], ["status", "--xml"], ["status", "--json", "x"], ["--help", "on"],
        ["on", "kiosk", "--verify"], ["off", "--verify"],
    ]
    for args in usage_lines:
        rc, out, err = w.cli(args, stdin=pipe())
        check(rc == 2, "%r exits 2, got %d" % (args, rc))
        check(out == b"", "%r prints nothing to stdout" % args)
        check("Usage:" in text_of(err, repr(args)), "%r prints the usage to stderr" % args)
        no_password_in(out, err, repr(args))
    check(w.query() == before, "usage errors left the Winlogon key as it was")


def on_through_a_pipe(w):
    # Each way a script hands the password over: a pipe with LF, CR LF, a
    # BOM, no line end; the outcome under Wine is the same.
    for stdin in (pipe(), pipe(ending="\r\n"), b"\xef\xbb\xbf" + pipe(ending="\r\nrest\r\n"),
                  PASSWORD.encode("utf-8")):
        w.reset()
        rc, out, err = w.cli(["on", "CORP\\kiosk", "--after-logoff"], stdin=stdin)
        what = "on with %r" % stdin[:6]
        check(rc == 1, what + ": exits 1 under Wine (its LSA store is a stub), got %d" % rc)
        check(text_of(err, what).startswith(
              "Note: setting the system to log on automatically failed!\r\n"),
              what + ": the failure line on stderr, got %r" % err)
        check(out == b"", what + ": nothing on stdout")
        no_password_in(out, err, what)
        values = w.query("64")
        check(values.get("AutoAdminLogon") == ("REG_SZ", "0"),
              what + ": auto-logon left off, got %r" % (values.get("AutoAdminLogon"),))
        check(values.get("DefaultUserName") == ("REG_SZ", "kiosk"), what + ": DefaultUserName")
        check(values.get("DefaultDomainName") == ("REG_SZ", "CORP"), what + ": DefaultDomainName")
        # The first failure stops the switch: nothing after the store.
        check("ForceAutoLogon" not in values, what + ": no ForceAutoLogon after the failed store")
        check("DefaultPassword" not in values, what + ": no clear-text password")
        for name, (_, data) in values.items():
            check(PASSWORD not in data, what + ": the password landed in " + name)
        leaked = [n for n in w.query("32") if n in OUR_VALUES]
        check(not leaked, what + ": nothing in the 32-bit view, got %r" % leaked)

    # A name the ANSI code page cannot hold is refused before any write.
    w.reset()
    rc, out, err = w.cli(["on", "\ud55c\uae00"], stdin=pipe())
    check(rc == 5, "unsavable name exits 5, got %d" % rc)
    check(not [n for n in w.query("64") if n in OUR_VALUES], "unsavable name wrote nothing")
    # An empty name part ("CORP\") is the empty-name case.
    rc, out, err = w.cli(["on", "CORP\\"], stdin=pipe())
    check(rc == 2, "CORP\\ exits 2, got %d" % rc)
    no_password_in(out, err, "unsavable and empty names")

    # A Chinese name goes through code page 936 and reads back the same.
    w.reset()
    rc, out, err = w.cli(["on", "张三"], stdin=pipe(), env=CHINESE)
    check(rc == 1, "on 张三 under code page 936 exits 1 under Wine, got %d" % rc)
    rc, out, _ = w.cli(["status", "--json"], env=CHINESE)
    state = json.loads(text_of(out, "status --json"))
    check(state["userName"] == "张三", "the Chinese name reads back, got %r" % state)
    w.reset()


AUTO_LOGON_VALUES = OUR_VALUES[:6]


def off(w):
    # Every auto-logon value left in the 32-bit view too, where Winlogon
    # never reads them: off removes them all, so that check agrees.
    w.reset({"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "ForceAutoLogon": "1",
             "DefaultPassword": PASSWORD},
            v32={"AutoAdminLogon": "1", "DefaultUserName": "old", "DefaultDomainName": "OLD",
                 "DefaultPassword": PASSWORD, "ForceAutoLogon": "1", "AutoLogonCount": 2})
    check(set(AUTO_LOGON_VALUES) <= set(w.query("32")),
          "off: every auto-logon value was planted in the 32-bit view")
    # The second finds auto-logon off with nothing stored (Wine's LSA holds
    # no secret) and writes nothing.
    for attempt, line in (("first", "Note: cancelling the system's automatic logon succeeded!\r\n"),
                          ("second", "Note: automatic logon is already off, nothing was changed!\r\n")):
        rc, out, err = w.cli(["off"], stdin=pipe())
        check(rc == 0, "off (%s) exits 0, got %d: %r" % (attempt, rc, err))
        check(text_of(out, "off") == line,
              "off (%s): its line on stdout, got %r" % (attempt, out))
        check(err == b"", "off: nothing on stderr")
        no_password_in(out, err, "off")
        values = w.query("64")
        check(values.get("AutoAdminLogon") == ("REG_SZ", "0"), "off: AutoAdminLogon is 0")
        check("ForceAutoLogon" not in values, "off: ForceAutoLogon deleted")
        check("DefaultPassword" not in values, "off: clear-text password deleted")
        left = sorted(set(w.query("32")) & set(AUTO_LOGON_VALUES))
        check(left == [], "off: no auto-logon value left in the 32-bit view, got %r" % left)
        check(values.get("DefaultUserName") == ("REG_SZ", "kiosk"), "off: DefaultUserName stays")
    rc, out, _ = w.cli(["status", "--json"])
    check(rc == 1, "status after off exits 1, got %d" % rc)
    check(json.loads(out.decode("ascii")).get("wow6432Node") is False,
          "status after off: nothing in the 32-bit view, got %r" % out)
    w.reset()


def autoadminlogon_as_the_number_1(w):
    # As Microsoft's kiosk guide and many scripts write it: Winlogon reads it
    # as on, so status does, and off writes the text "0" over it.
    w.reset({"AutoAdminLogon": 1, "DefaultUserName": "kiosk"})
    check(w.query("64").get("AutoAdminLogon") == ("REG_DWORD", "0x1"),
          "AutoAdminLogon planted as a REG_DWORD: %r" % (w.query("64"),))
    rc, out, err = w.cli(["status", "--json"])
    got = json.loads(out.decode("ascii"))
    check(rc == 0 and got.get("autoAdminLogon") is True and got.get("userName") == "kiosk",
          "status reads the number 1 as on: %d %r" % (rc, out))
    rc, out, err = w.cli(["off", "--json"])
    check(rc == 0, "off over the number 1 exits 0, got %d: %r" % (rc, err))
    said = json.loads(out.decode("ascii"))
    check(said.get("changed") is True and said["before"]["autoAdminLogon"] is True and
          said["after"]["autoAdminLogon"] is False,
          "off over the number 1 changes it: %r" % said)
    check(w.query("64").get("AutoAdminLogon") == ("REG_SZ", "0"),
          "off writes the text 0 over the number 1: %r" % (w.query("64"),))
    rc, out, _ = w.cli(["status", "--json"])
    check(rc == 1 and json.loads(out.decode("ascii")).get("autoAdminLogon") is False,
          "status after off: off, got %d %r" % (rc, out))
    w.reset()


def local_names_as_windows_pairs_them(w):
    # ".\bob", "TESTPC\bob" and "bob" all name the account stored as "bob"
    # with no DefaultDomainName; names compare without case across Unicode.
    # Wine's LSA holds no secret, so passwordStored is all that differs.
    for stored, asked in (("bob", ".\\bob"), ("bob", "bob"), ("ZO\u00cb", "zo\u00eb"),
                          ("ZO\u00cb", ".\\Zo\u00eb")):
        w.reset({"AutoAdminLogon": "1", "DefaultUserName": stored})
        before = (w.query("64"), w.query("32"))
        rc, out, err = w.cli(["check", asked, "--json"])
        got = json.loads(out.decode("utf-8"))
        check(rc == 1 and got.get("differingProperties") == ["passwordStored"],
              "check %s against %s: only passwordStored differs, got %d %r" %
              (asked, stored, rc, got.get("differingProperties")))
        rc, out, err = w.cli(["on", asked, "--no-replace"], stdin=pipe())
        said = text_of(err, "on --no-replace")
        check(rc == 1 and "--no-replace" not in said and "replaced" not in said,
              "on %s --no-replace over %s is no replacement (Wine's LSA stub then stops it), "
              "got %d %r" % (asked, stored, rc, said))
        check(w.query("64").get("AutoAdminLogon") == ("REG_SZ", "0") and
              w.query("32") == before[1],
              "on %s: a failed switch leaves auto-logon off" % asked)
    w.reset()


# Each state: what to set (64-bit view, 32-bit view, policy key), then the
# JSON and exit code status must give.
BASE = {"autoAdminLogon": False, "userName": None, "domainName": None, "forceAutoLogon": False,
        "autoLogonCount": None, "clearTextPassword": False, "blockers": []}

STATES = [
    ("nothing set", {}, {}, {}, {}, 1),
    ("on, and Wine's LSA finds no secret: no-password",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk"}, {}, {},
     {"autoAdminLogon": True, "userName": "kiosk", "blockers": ["no-password"],
      "willLogOn": False}, 0),
    ("on in a domain, after log-off, with a count (no secret under Wine)",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultDomainName": "LAB",
      "ForceAutoLogon": "1", "AutoLogonCount": 3}, {}, {},
     {"autoAdminLogon": True, "userName": "kiosk", "domainName": "LAB", "forceAutoLogon": True,
      "autoLogonCount": 3, "blockers": ["no-password"], "warnings": ["logon-count"],
      "willLogOn": False}, 0),
    ("off with a name",
     {"AutoAdminLogon": "0", "DefaultUserName": "kiosk"}, {}, {},
     {"userName": "kiosk", "willLogOn": False}, 1),
    ("on without a name (no secret under Wine)", {"AutoAdminLogon": "1"}, {}, {},
     {"autoAdminLogon": True, "blockers": ["no-user-name", "no-password"], "willLogOn": False}, 0),
    ("logon notice under Winlogon (no secret under Wine)",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "LegalNoticeCaption": "Notice"}, {}, {},
     {"autoAdminLogon": True, "userName": "kiosk", "legalNotice": True,
      "blockers": ["legal-notice", "no-password"], "willLogOn": False}, 0),
    ("logon notice from the policy, beside a clear-text password",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD}, {},
     {"LegalNoticeText": "Authorised use only"},
     {"autoAdminLogon": True, "userName": "kiosk", "legalNotice": True, "clearTextPassword": True,
      "blockers": ["legal-notice", "clear-text-password"], "willLogOn": False}, 0),
    ("empty notices, beside a clear-text password",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "LegalNoticeCaption": "",
      "DefaultPassword": PASSWORD}, {},
     {"LegalNoticeText": ""},
     {"autoAdminLogon": True, "userName": "kiosk", "clearTextPassword": True,
      "blockers": ["clear-text-password"], "willLogOn": True}, 0),
    ("clear-text password: Winlogon falls back to it when there is no secret",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD}, {}, {},
     {"autoAdminLogon": True, "userName": "kiosk", "clearTextPassword": True,
      "blockers": ["clear-text-password"], "willLogOn": True}, 0),
    ("a name with quotes, backslash and non-ASCII",
     {"AutoAdminLogon": "1", "DefaultUserName": "k\"i\\\u00e9", "DefaultPassword": PASSWORD},
     {}, {},
     {"autoAdminLogon": True, "userName": "k\"i\\\u00e9", "clearTextPassword": True,
      "blockers": ["clear-text-password"], "willLogOn": True}, 0),
]

VIEW_STATES = [
    ("values only in the 32-bit view", {},
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD}, {},
     {"wow6432Node": True, "blockers": ["wow6432node"], "willLogOn": False}, 1),
    ("on, with a count only in the 32-bit view (no secret under Wine)",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk"}, {"AutoLogonCount": 2}, {},
     {"autoAdminLogon": True, "userName": "kiosk", "wow6432Node": True,
      "blockers": ["no-password", "wow6432node"], "willLogOn": False}, 0),
    ("everything at once",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD,
      "AutoLogonCount": 0},
     {"ForceAutoLogon": "1"}, {"LegalNoticeCaption": "Notice"},
     {"autoAdminLogon": True, "userName": "kiosk", "autoLogonCount": 0,
      "clearTextPassword": True, "legalNotice": True, "wow6432Node": True, "willLogOn": False,
      "blockers": ["legal-notice", "clear-text-password", "wow6432node"],
      "warnings": ["logon-count"]}, 0),
]


def check_states(w, states, check_no_writes):
    for name, v64, v32, policy, expected, code in states:
        w.reset(v64, policy, v32)
        if check_no_writes:
            before = (w.query("64"), w.query("32"), w.query("64", POLICY))

        rc, out, err = w.cli(["status", "--json"])
        check(rc == code, "%s: status --json exits %d, got %d" % (name, code, rc))
        check(all(b < 0x80 for b in out), "%s: JSON is pure ASCII: %r" % (name, out))
        try:
            got = json.loads(out.decode("ascii", "replace"))
        except ValueError:
            check(False, "%s: not one JSON object: %r" % (name, out))
            continue
        want = dict(BASE, legalNotice=False, wow6432Node=False, willLogOn=False,
                    passwordStored=False, passwordExpiresInDays=None, verified=None, warnings=[])
        want.update(expected)
        for key, value in want.items():
            check(got.get(key, "<missing>") == value,
                  "%s: %s is %r, want %r" % (name, key, got.get(key, "<missing>"), value))
        check(isinstance(got.get("autoLogonCount"), (int, type(None))),
              "%s: autoLogonCount is a number or null" % name)
        no_password_in(out, err, name + " (json)")

        rc, out, err = w.cli(["status"])
        check(rc == code, "%s: status exits %d, got %d" % (name, code, rc))
        report = text_of(out, name)
        for blocker in want["blockers"]:
            check("  %s: " % blocker in report, "%s: the report names %s" % (name, blocker))
        if want["willLogOn"]:
            account = (want["domainName"] + "\\" if want["domainName"] else "") + want["userName"]
            check(report.startswith("Auto-logon is on: the next start-up logs on as %s." % account),
                  "%s: the report says who logs on: %r" % (name, report[:120]))
        no_password_in(out, err, name)
        if check_no_writes:
            check(before == (w.query("64"), w.query("32"), w.query("64", POLICY)),
                  "%s: status wrote nothing" % name)
    w.reset()


def status_states(w):
    check_states(w, STATES, check_no_writes=False)


def status_32bit_view(w):
    # Every value in both views and the policy key read back afterwards too:
    # status writes nothing.
    check_states(w, VIEW_STATES, check_no_writes=True)


# Policies set as an administrator would, with reg add, each alone.

POLICY_CASES = [
    ("an EAS password rule", [EAS, "/v", "MinDevicePasswordLength", "/t", "REG_DWORD", "/d", "4"],
     "eas-policy", None),
    ("the password provider Disabled = 1",
     [PASSWORD_PROVIDER, "/v", "Disabled", "/t", "REG_DWORD", "/d", "1"],
     "password-sign-in-disabled", None),
    ("the password provider in the exclude policy",
     [POLICY, "/v", "ExcludedCredentialProviders", "/t", "REG_SZ", "/d",
      "{8FD7E19C-3BF7-489B-A72C-846AB3678C96},{60B78E88-EAD8-445C-9CFD-0B87F74EA6CD}"],
     "password-sign-in-disabled", None),
    ("Windows Hello required for Microsoft accounts",
     [PASSWORDLESS, "/v", "DevicePasswordLessBuildVersion", "/t", "REG_DWORD", "/d", "2"],
     None, "passwordless-sign-in"),
]


def status_policies(w):
    # A clear-text password, since Wine's LSA finds no secret: the policy is
    # then the only thing in the way.
    on = {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD}
    for name, reg_add, blocker, warning in POLICY_CASES:
        w.reset(on)
        rc, out, err = w.reg(["add"] + reg_add + ["/f", "/reg:64"])
        check(rc == 0, "%s: reg add failed: %r" % (name, err))
        for env in (ENGLISH, CHINESE):
            rc, out, err = w.cli(["status", "--json"], env=env)
            check(rc == 0, "%s: status --json exits 0, got %d" % (name, rc))
            got = json.loads(out.decode("ascii", "replace"))
            want_blockers = ["clear-text-password"] if blocker is None else [
                blocker, "clear-text-password"]
            check(got["blockers"] == want_blockers,
                  "%s: blockers %r, want %r" % (name, got["blockers"], want_blockers))
            check(got["warnings"] == ([warning] if warning else []),
                  "%s: warnings %r" % (name, got["warnings"]))
            check(got["willLogOn"] == (blocker is None), "%s: willLogOn %r" % (name, got["willLogOn"]))
            rc, out, err = w.cli(["status"], env=env)
            report = text_of(out, name)
            clear = "To clear" if env is ENGLISH else "清除"
            for item in (blocker, warning):
                if item is None:
                    continue
                lines = [line for line in report.splitlines() if line.startswith("  %s: " % item)]
                check(len(lines) == 1 and clear in lines[0],
                      "%s (%s): one line on how to clear %s in %r" % (name, env["LANG"], item,
                                                                      report))
            if warning:
                check(report.index("What may stand in the way:" if env is ENGLISH else
                                   "可能的妨碍因素") >
                      report.index("  clear-text-password: "),
                      "%s: warnings come after blockers" % name)
    w.reset()


def status_names_exact_in_every_locale(w):
    # Set with reg add (UTF-16 inside the registry), read back under a code
    # page that lacks them (C.UTF-8: 1252) and one that has them (936).
    w.reset({"AutoAdminLogon": "1", "DefaultPassword": PASSWORD})
    for name, value in (("DefaultUserName", "张三"), ("DefaultDomainName", "研发部")):
        rc, out, err = w.reg(["add", WINLOGON, "/v", name, "/t", "REG_SZ", "/d", value,
                               "/f", "/reg:64"])
        check(rc == 0, "reg add %s failed: %r" % (name, err))
    for env in (ENGLISH, CHINESE):
        rc, out, err = w.cli(["status", "--json"], env=env)
        got = json.loads(out.decode("ascii", "replace"))
        check(got["userName"] == "张三" and got["domainName"] == "研发部",
              "%s: names exact, got %r %r" % (env["LANG"], got["userName"], got["domainName"]))
        rc, out, err = w.cli(["status"], env=env)
        check("研发部\\张三" in text_of(out, env["LANG"]),
              "%s: the report names the account exactly: %r" % (env["LANG"], out[:300]))
    w.reset()


def status_winlogon_changed_at_moves(w):
    w.reset({"AutoAdminLogon": "0"})
    rc, out, _ = w.cli(["status", "--json"])
    first = json.loads(out.decode("ascii"))["winlogonChangedAt"]
    check(isinstance(first, str) and len(first) == 20 and first.endswith("Z") and first[10] == "T",
          "winlogonChangedAt is ISO 8601 UTC, got %r" % first)
    time.sleep(2.2)
    rc, out, _ = w.cli(["status", "--json"])
    check(json.loads(out.decode("ascii"))["winlogonChangedAt"] == first,
          "status itself does not move winlogonChangedAt")
    w.reg(["add", WINLOGON, "/v", "DefaultUserName", "/d", "kiosk", "/f", "/reg:64"])
    rc, out, _ = w.cli(["status", "--json"])
    second = json.loads(out.decode("ascii"))["winlogonChangedAt"]
    check(isinstance(second, str) and second > first,
          "winlogonChangedAt moves when the key is written: %r then %r" % (first, second))
    rc, out, _ = w.cli(["status"])
    check(("Winlogon key last changed: " + second) in text_of(out, "report"),
          "the report gives the same time")
    w.reset()


def status_verify_finds_no_secret_under_wine(w):
    # Wine's LsaRetrievePrivateData is a stub that finds no secret, so there
    # is nothing to log on with: verified stays null and no logon is tried
    # (its LogonUserW would accept anything). NetUserModalsGet level 0 is not
    # implemented either: no expiry for the prefix's own user.
    user = os.environ.get("USER") or "root"
    w.reset({"AutoAdminLogon": "1", "DefaultUserName": user})
    for env in (ENGLISH, CHINESE):
        rc, out, err = w.cli(["status", "--json", "--verify"], env=env)
        check(rc == 0, "status --json --verify exits 0, got %d" % rc)
        got = json.loads(out.decode("ascii", "replace"))
        check(got["passwordStored"] is False and got["verified"] is None,
              "verify under Wine: %r" % got)
        check(got["blockers"] == ["no-password"] and got["passwordExpiresInDays"] is None,
              "verify under Wine: %r" % got)
    rc, out, err = w.cli(["status", "--verify"])
    check("The stored password could not be checked" in text_of(out, "verify report"),
          "the report says the password could not be checked: %r" % out)
    rc, out, err = w.cli(["--help"])
    check("ONE logon attempt" in text_of(out, "help"), "the help says --verify logs on once")
    w.reset()


def languages(w):
    w.reset()
    on = {"AutoAdminLogon": "1", "DefaultUserName": "kiosk"}
    cases = [
        (CHINESE, ["status"], "自动登录：已关闭", {}),
        (ENGLISH, ["status"], "Auto-logon is off", {}),
        (CHINESE, ["off"], "提示：系统取消自动登录"
                           "执行成功！\r\n", on),
        (ENGLISH, ["off"], "Note: cancelling the system's automatic logon succeeded!\r\n", on),
        (CHINESE, ["off"], "提示：自动登录已关闭，未做更改！\r\n", {}),
        (ENGLISH, ["off"], "Note: automatic logon is already off, nothing was changed!\r\n", {}),
        (CHINESE, ["--help"], "用法：", {}),
        (ENGLISH, ["--help"], "Usage:", {}),
        ({"LANG": "C", "LC_ALL": "C"}, ["--help"], "Usage:", {}),
    ]
    for env, args, expected, planted in cases:
        w.reset(planted)
        rc, out, err = w.cli(args, env=env)
        text = text_of(out, "%s %r" % (env["LANG"], args))
        check(expected in text, "%s %r: want %r in %r" % (env["LANG"], args, expected, text[:200]))
    # The failure line of "on" under Chinese: the window's own text.
    rc, out, err = w.cli(["on", "kiosk"], stdin=pipe(), env=CHINESE)
    check(text_of(err, "zh on").startswith(
          "提示：系统设置为自动登录执行"
          "失败！\r\n"), "zh on: the window's failure text, got %r" % err)
    # The failed step in Chinese too.
    check("将密码存入 LSA：" in text_of(err, "zh on"),
          "zh on: the failed step in Chinese, got %r" % err)
    # Usage errors in Chinese.
    rc, out, err = w.cli(["on"], env=CHINESE)
    check(rc == 2 and "用法：" in text_of(err, "zh usage"), "zh usage error")
    w.reset()


def password_never_shown(w):
    w.reset()
    runs = [
        ["on", "kiosk"], ["on", ".\\kiosk", "--after-logoff"], ["on", "kiosk@corp.example"],
        ["on", "\ud55c\uae00"], ["on", "CORP\\"], ["off"], ["status"], ["status", "--json"],
        ["status", "--verify"],
        ["--help"], ["on"], ["on", "kiosk", "x"],
    ]
    for env in (ENGLISH, CHINESE):
        for args in runs:
            for stdin in (pipe(), pipe(ending="\r\n")):
                rc, out, err = w.cli(args, stdin=stdin, env=env)
                no_password_in(out, err, "%s %r" % (env["LANG"], args))
    # Not even when it stands in the registry in clear.
    w.reset({"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD},
            v32={"DefaultPassword": PASSWORD})
    for env in (ENGLISH, CHINESE):
        for args in (["status"], ["status", "--json"]):
            rc, out, err = w.cli(args, env=env)
            no_password_in(out, err, "clear-text %s %r" % (env["LANG"], args))
    w.reset()


def read_to_close(fd, deadline):
    """Reads all that a terminal shows until it closes, that is until no
    program holds it any more (EIO): Wine's console draws a program's last
    line after the program may have ended. Gives (bytes, whether it
    closed)."""
    shown = b""
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:
            return shown, True
        if not data:
            return shown, True
        shown += data
    return shown, False


def end_of(pid, deadline):
    """The exit code of the program on the terminal, None if it had to be
    killed."""
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        if time.time() >= deadline:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            return None
        time.sleep(0.05)


def on_console(w, keys, env=None):
    """Runs "on kiosk" on a terminal, which Wine turns into a console; types
    keys once the prompt shows. Gives (exit code, all the terminal showed)."""
    run_env = dict(w.env)
    run_env.update(env or {})
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe("wine", ["wine", w.exe, "on", "kiosk"], run_env)
    shown = b""

    def read_until(done, seconds):
        nonlocal shown
        end = time.time() + seconds
        while time.time() < end and not done():
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    return
                if not data:
                    return
                shown += data

    # Wine echoes through its own console once it has put the terminal in raw
    # mode; keys typed before that would meet the terminal's own echo, which
    # no Windows program controls. The prompt shows only once the program has
    # turned its console's echo off and set its Ctrl+C handler.
    read_until(lambda: b"Password:" in shown and
               not termios.tcgetattr(fd)[3] & termios.ECHO, 120)
    os.write(fd, keys)
    # A program still waiting for its input fails the check, not the run.
    more, _ = read_to_close(fd, time.time() + 120)
    return end_of(pid, time.time() + 10), shown + more


def console_prompt(w):
    # Typed on a console: asked for, never echoed, read to the line end.
    w.reset()
    rc, shown = on_console(w, PASSWORD.encode("utf-8") + b"\r")
    check(b"Password:" in shown, "the console asks for the password: %r" % shown)
    no_password_in(shown, b"", "the console")
    check(rc == 1, "on from the console exits 1 under Wine, got %r: %r" % (rc, shown))
    check(w.query("64").get("DefaultUserName") == ("REG_SZ", "kiosk"),
          "the action ran with the typed password")
    # Ctrl+C at the prompt ends the program before anything is written.
    w.reset()
    rc, shown = on_console(w, b"half-typed\x03")
    check(rc is not None, "Ctrl+C at the prompt ends the program")
    check(b"half-typed" not in shown, "Ctrl+C: what was typed is not shown: %r" % shown)
    check(not [n for n in w.query("64") if n in OUR_VALUES], "Ctrl+C: nothing written")
    w.reset()


def last_start_up_null_as_wine8_evtquery_is_a_stub(w):
    # Wine 8's EvtQuery is a stub that answers null without an error code
    # (and its EvtCreateRenderContext ends the process when called): status
    # must still answer, with "lastStartUp" null and the sentence for a
    # system without a working event log API, and its exit code unchanged.
    for values, code in (({}, 1), ({"AutoAdminLogon": "1", "DefaultUserName": "kiosk"}, 0)):
        w.reset(values)
        rc, out, err = w.cli(["status", "--json"])
        check(rc == code, "status --json exits %d, got %d: %r" % (code, rc, err))
        try:
            got = json.loads(out.decode("ascii"))
        except ValueError:
            check(False, "status --json is one JSON object: %r" % out)
            continue
        check("lastStartUp" in got and got["lastStartUp"] is None,
              "lastStartUp is null, got %r" % got.get("lastStartUp", "<missing>"))
        check(list(got)[-3:] == ["lastStartUp", "lastStartUpUnread", "account"],
              "lastStartUp and why it is null come last but the account: %r" % list(got))
        check(got.get("lastStartUpUnread") == "no-event-log-api",
              "lastStartUpUnread says why: %r" % got.get("lastStartUpUnread", "<missing>"))
        check(err == b"", "nothing on stderr: %r" % err)
        for env, sentence in (
                (ENGLISH, "Last start-up (system started "),
                (ENGLISH, "): not known: this system has no working event log API (wevtapi.dll "
                          "is missing or, as under Wine, a stub), so the Security log cannot be "
                          "read.\r\n"),
                (CHINESE, "上次启动（系统启动于 "),
                (CHINESE, "wevtapi.dll")):
            rc, out, err = w.cli(["status"], env=env)
            report = text_of(out, "status " + env["LANG"])
            check(rc == code, "status (%s) exits %d, got %d" % (env["LANG"], code, rc))
            check(sentence in report, "%s: want %r in %r" % (env["LANG"], sentence, report))
            check(err == b"", "status (%s): nothing on stderr: %r" % (env["LANG"], err))


def stdin_refusals(w):
    # Nothing given is never a password: an empty pipe, a NUL in the line.
    # Refused with exit 2 and what to pipe, before the registry is touched.
    planted = {"AutoAdminLogon": "1", "DefaultUserName": "sentinel", "DefaultPassword": "clear",
               "AutoLogonCount": 3}
    for stdin, what in ((b"", "an empty pipe"), (b"p\x00w\n", "a NUL in the line"),
                        (b"\xff\xfep\x00\x00\x00w\x00\n\x00", "a UTF-16 NUL"),
                        (b"x" * 4097 + b"\n", "a line over 4096 bytes")):
        w.reset(planted, v32={"DefaultPassword": "clear32"})
        before = (w.query("64"), w.query("32"))
        rc, out, err = w.cli(["on", "kiosk"], stdin=stdin)
        check(rc == 2, "%s: exits 2, got %d" % (what, rc))
        text = text_of(err, what)
        check("pipe the password as its first line" in text and "Nothing was changed." in text,
              "%s: says what to pipe, got %r" % (what, text))
        check(out == b"", "%s: nothing on stdout" % what)
        check((w.query("64"), w.query("32")) == before, "%s: nothing written" % what)
    # Standard input closed altogether (not even a pipe) is the same.
    w.reset(planted)
    before = w.query("64")
    rc, out, err = w.cli(["on", "kiosk"])
    check(rc == 2, "no standard input: exits 2, got %d" % rc)
    check(w.query("64") == before, "no standard input: nothing written")
    # A UTF-16 byte order mark means UTF-16: read, then the (stub) store fails.
    w.reset()
    rc, out, err = w.cli(["on", "kiosk"], stdin=b"\xff\xfe" + PASSWORD.encode("utf-16-le") +
                         "\r\n".encode("utf-16-le"))
    check(rc == 1, "UTF-16LE with a byte order mark is read as a password (exit 1 under Wine), "
          "got %d: %r" % (rc, err))
    no_password_in(out, err, "UTF-16 input")
    # "--" ends the options; "\name" and "A\b\c" are usage errors.
    w.reset()
    rc, out, err = w.cli(["on", "--", "-dash"], stdin=pipe())
    check(rc == 1, "on -- -dash names -dash (exit 1 under Wine), got %d: %r" % (rc, err))
    check(w.query("64").get("DefaultUserName") == ("REG_SZ", "-dash"), "-dash written as the name")
    # ... and the scan for password options: "-pat" is a name there.
    w.reset()
    rc, out, err = w.cli(["on", "--", "-pat"], stdin=pipe())
    check(rc == 1, "on -- -pat names -pat (exit 1 under Wine), got %d: %r" % (rc, err))
    check(w.query("64").get("DefaultUserName") == ("REG_SZ", "-pat"), "-pat written as the name")
    for name in ("\\kiosk", "A\\b\\c"):
        w.reset(planted)
        before = w.query("64")
        rc, out, err = w.cli(["on", name], stdin=pipe())
        check(rc == 2, "%r exits 2, got %d" % (name, rc))
        check("Usage:" in text_of(err, name), "%r: the usage" % name)
        check(w.query("64") == before, "%r: nothing written" % name)
    w.reset()


def failed_on_says_why(w):
    # Wine's LSA store fails (STATUS_OBJECT_NAME_NOT_FOUND, 2): auto-logon
    # stays off, the switch stops there (the count stays), and standard error
    # names the step and Windows' error number.
    w.reset({"AutoAdminLogon": "1", "DefaultUserName": "old", "AutoLogonCount": 3,
             "DefaultPassword": "clear"}, v32={"DefaultPassword": "clear32"})
    rc, out, err = w.cli(["on", "kiosk", "--after-logoff"], stdin=pipe())
    check(rc == 1, "failed on exits 1, got %d" % rc)
    lines = text_of(err, "failed on").splitlines()
    check(len(lines) == 2, "two lines on stderr, got %r" % lines)
    check(len(lines) == 2 and lines[1].startswith("velmora-cli: storing the password in LSA: ")
          and lines[1].endswith(" (2)"), "the failed step and error number, got %r" % lines)
    no_password_in(out, err, "failed on")
    values = w.query("64")
    check(values.get("AutoAdminLogon") == ("REG_SZ", "0"), "AutoAdminLogon is 0, got %r" %
          (values.get("AutoAdminLogon"),))
    check(values.get("DefaultUserName") == ("REG_SZ", "kiosk"), "DefaultUserName written")
    check(values.get("AutoLogonCount") == ("REG_DWORD", "0x3"),
          "AutoLogonCount not deleted after the failed store, got %r" %
          (values.get("AutoLogonCount"),))
    check("ForceAutoLogon" not in values, "no ForceAutoLogon after the failed store")
    check("DefaultPassword" not in values, "the clear-text password deleted")
    check("DefaultPassword" not in w.query("32"), "the 32-bit clear-text password deleted")
    # Chinese: the same line in Chinese.
    rc, out, err = w.cli(["on", "kiosk"], stdin=pipe(), env=CHINESE)
    lines = text_of(err, "zh failed on").splitlines()
    check(len(lines) == 2 and lines[1].startswith("velmora-cli：将密码存入 LSA：")
          and lines[1].endswith(" (2)"), "zh: the failed step, got %r" % lines)
    w.reset()


def ctrl_c_restores_echo(w):
    # A parent on the same console sends Ctrl+C while velmora-cli waits for
    # the password with echo off, then reads the console mode.
    parent = sys.argv[4] if len(sys.argv) > 4 else None
    if not check(parent and os.path.isfile(parent), "the Ctrl+C parent is built"):
        return
    w.reset()
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe("wine", ["wine", parent, w.exe, "Password:"], w.env)
    shown, _ = read_to_close(fd, time.time() + 300)
    rc = end_of(pid, time.time() + 10)
    os.close(fd)
    # Wine's console draws each character with its own escape sequences.
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", shown.decode("utf-8", "replace"))
    print(text)
    check(rc == 0 and "echo-after=1" in text,
          "echo is on again after Ctrl+C at the prompt: %r" % text)
    check(not [n for n in w.query("64") if n in OUR_VALUES], "Ctrl+C: nothing written")
    w.reset()


def status_account_as_wine8_answers(w):
    # Wine 8's NetUserGetInfo knows only the prefix's own user, and answers
    # level 4 for it with NERR_InternalError (2140): nothing definite, so
    # every fact is null. Any other name is NERR_UserNotFound: exists is
    # false, and nothing else is asked. (Its user rights calls are stubs
    # that find no rights for any SID; they are never reached here.) No
    # account fact adds a blocker, so the exit code and every earlier key
    # stay as they were.
    unknown = {"exists": None, "disabled": None, "locked": None, "expired": None,
               "passwordExpired": None, "denyLogOnLocally": None}
    missing = dict(unknown, exists=False)
    user = os.environ.get("USER") or "root"
    keys = ["autoAdminLogon", "userName", "domainName", "forceAutoLogon", "autoLogonCount",
            "clearTextPassword", "legalNotice", "wow6432Node", "willLogOn", "blockers",
            "passwordStored", "passwordExpiresInDays", "winlogonChangedAt", "verified",
            "warnings", "lastSwitch", "lastStartUp", "lastStartUpUnread", "account"]
    cases = [
        ("the prefix's own user", {"AutoAdminLogon": "1", "DefaultUserName": user,
                                   "DefaultPassword": PASSWORD}, unknown, True, 0),
        ("a name Wine does not know", {"AutoAdminLogon": "1", "DefaultUserName": "kiosk",
                                       "DefaultPassword": PASSWORD}, missing, True, 0),
        ("\".\" as the domain is this computer",
         {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD,
          "DefaultDomainName": "."}, missing, True, 0),
        ("a domain account is not asked about",
         {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD,
          "DefaultDomainName": "LAB"}, unknown, True, 0),
        ("off, no name", {}, unknown, False, 1),
    ]
    for name, values, account, will, code in cases:
        w.reset(values)
        rc, out, err = w.cli(["status", "--json"])
        check(rc == code, "%s: status --json exits %d, got %d" % (name, code, rc))
        got = json.loads(out.decode("ascii", "replace"))
        check(list(got) == keys, "%s: keys in order, account last: %r" % (name, list(got)))
        check(got.get("account") == account, "%s: account is %r" % (name, got.get("account")))
        check(got["willLogOn"] is will, "%s: willLogOn %r" % (name, got["willLogOn"]))
        check(got["blockers"] == ["clear-text-password"] if values else got["blockers"] == [],
              "%s: blockers %r" % (name, got["blockers"]))
        for env in (ENGLISH, CHINESE):
            rc, out, err = w.cli(["status"], env=env)
            check(rc == code, "%s: status exits %d, got %d" % (name, code, rc))
            report = text_of(out, name)
            for blocker in ("account-disabled", "account-locked", "account-expired",
                            "password-expired", "logon-denied"):
                check(blocker not in report, "%s: the report names no %s" % (name, blocker))
    w.reset()


# ---------------------------------------------------------------------------
# check, --json results, --no-replace, --count. Wine's LSA finds no secret,
# so "passwordStored" is false and differs in every state: check never exits
# 0 here, and "on" never finds itself with nothing to do (the native tests
# show both).

CHECK_STATES = [
    ("off", {}, [], ["autoAdminLogon", "userName", "domainName", "passwordStored"]),
    ("on for NAME", {"AutoAdminLogon": "1", "DefaultUserName": "kiosk",
                     "DefaultDomainName": "CORP"}, [], ["passwordStored"]),
    ("on for NAME in other case, with a count asked for",
     {"AutoAdminLogon": "1", "DefaultUserName": "KIOSK", "DefaultDomainName": "corp",
      "AutoLogonCount": 3}, ["--count", "3"], ["passwordStored"]),
    ("on for another account", {"AutoAdminLogon": "1", "DefaultUserName": "bob",
                                "DefaultDomainName": "LAB"},
     [], ["userName", "domainName", "passwordStored"]),
    ("on for NAME, ForceAutoLogon not asked for, a count left, a clear-text value",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultDomainName": "CORP",
      "ForceAutoLogon": "1", "AutoLogonCount": 2, "DefaultPassword": PASSWORD},
     [], ["forceAutoLogon", "autoLogonCount", "passwordStored", "clearTextPassword"]),
    ("on for NAME under a logon notice, --after-logoff asked for",
     {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultDomainName": "CORP",
      "LegalNoticeCaption": "Notice"},
     ["--after-logoff"], ["forceAutoLogon", "passwordStored", "blockers"]),
]


def check_planted_states(w):
    for name, v64, options, differing in CHECK_STATES:
        w.reset(v64)
        before = (w.query("64"), w.query("32"))
        rc, out, err = w.cli(["check", "CORP\\kiosk", "--json"] + options)
        check(rc == 1, "%s: check exits 1, got %d: %r" % (name, rc, err))
        try:
            got = json.loads(out.decode("ascii"))
        except ValueError:
            check(False, "%s: not one JSON object: %r" % (name, out))
            continue
        check(got.get("inDesiredState") is False, "%s: inDesiredState false" % name)
        check(got.get("differingProperties") == differing,
              "%s: differingProperties %r, want %r" % (name, got.get("differingProperties"),
                                                       differing))
        state = got.get("state", {})
        check(state.get("userName") == v64.get("DefaultUserName") and
              state.get("autoAdminLogon") == (v64.get("AutoAdminLogon") == "1"),
              "%s: state is status's object, got %r" % (name, state))
        rc, out, err = w.cli(["check", "CORP\\kiosk"] + options)
        # A count is also a warning, on a line of its own.
        warnings = "Warnings: logon-count\r\n" if "AutoLogonCount" in v64 else ""
        check(rc == 1 and text_of(out, name) ==
              "Automatic logon is not as asked; differing: %s\r\n" % ", ".join(differing) +
              warnings,
              "%s: check's line, got %d %r" % (name, rc, out))
        check((w.query("64"), w.query("32")) == before, "%s: check wrote nothing" % name)


def no_replace_against_another_account(w):
    planted = {"AutoAdminLogon": "1", "DefaultUserName": "bob", "DefaultDomainName": "LAB",
               "ForceAutoLogon": "1", "AutoLogonCount": 4}
    w.reset(planted)
    before = (w.query("64"), w.query("32"))
    rc, out, err = w.cli(["on", "CORP\\kiosk", "--no-replace"], stdin=pipe())
    check(rc == 6, "--no-replace against another account exits 6, got %d: %r" % (rc, err))
    said = text_of(err, "--no-replace")
    check("automatic logon is on for LAB\\bob (--no-replace)" in said and
          "Note: automatic logon is on for another account, nothing was changed!" in said,
          "--no-replace says whose auto-logon stands, got %r" % said)
    check((w.query("64"), w.query("32")) == before,
          "--no-replace: every value as it was, got %r" % (w.query("64"),))
    no_password_in(out, err, "--no-replace")
    # Without it, "on" names the account it replaced; Wine's LSA stub then
    # stops the switch.
    rc, out, err = w.cli(["on", "CORP\\kiosk"], stdin=pipe())
    check(rc == 1, "on over another account exits 1 under Wine, got %d" % rc)
    check("replaced" not in text_of(err, "on"), "a failed switch replaced nothing, got %r" % err)


def on_json_after_a_failed_store(w):
    w.reset({"AutoAdminLogon": "1", "DefaultUserName": "bob", "DefaultDomainName": "LAB",
             "ForceAutoLogon": "1", "AutoLogonCount": 4})
    rc, out, err = w.cli(["on", "CORP\\kiosk", "--count", "5", "--json"], stdin=pipe())
    check(rc == 1, "on --json after a failed store exits 1, got %d: %r" % (rc, err))
    check(text_of(err, "on --json").startswith(
          "Note: setting the system to log on automatically failed!\r\n"),
          "on --json: the status line on stderr, got %r" % err)
    try:
        got = json.loads(out.decode("ascii"))
    except ValueError:
        check(False, "on --json: not one JSON object: %r" % out)
        return
    check(list(got) == ["changed", "before", "after", "message", "warnings"],
          "on --json keys, got %r" % list(got))
    check(got["message"].startswith("Note: setting the system to log on automatically failed!\n"),
          "on --json: the object holds the failure too, got %r" % got["message"])
    keys = ["autoAdminLogon", "userName", "domainName", "forceAutoLogon", "autoLogonCount",
            "passwordStored"]
    check(got["changed"] is True, "on --json: the failed switch changed the machine")
    check(got["before"] == {"autoAdminLogon": True, "userName": "bob", "domainName": "LAB",
                            "forceAutoLogon": True, "autoLogonCount": 4,
                            "passwordStored": False},
          "on --json: before as planted, got %r" % got["before"])
    values = w.query("64")
    registry = {"autoAdminLogon": values.get("AutoAdminLogon", ("", ""))[1] == "1",
                "userName": values.get("DefaultUserName", (None, None))[1],
                "domainName": values.get("DefaultDomainName", (None, None))[1],
                "forceAutoLogon": values.get("ForceAutoLogon", ("", ""))[1] == "1",
                "autoLogonCount": int(values["AutoLogonCount"][1], 16)
                if "AutoLogonCount" in values else None,
                "passwordStored": False}
    check(list(got["after"]) == keys and got["after"] == registry,
          "on --json: after as the registry shows it, got %r, registry %r" % (got["after"],
                                                                              registry))
    check(registry["autoAdminLogon"] is False and registry["userName"] == "kiosk",
          "on --json: the failed switch left auto-logon off, got %r" % registry)
    check(registry["autoLogonCount"] is None,
          "on --json: the count asked for is not left after the failed switch")
    no_password_in(out, err, "on --json")
    # off --json: changed, then nothing to change.
    for changed in (True, False):
        rc, out, err = w.cli(["off", "--json"])
        got = json.loads(out.decode("ascii"))
        check(rc == 0 and got["changed"] is changed and got["after"]["autoAdminLogon"] is False,
              "off --json (changed %r), got %d %r" % (changed, rc, got))


def count_usage_errors(w):
    w.reset({"AutoAdminLogon": "1", "DefaultUserName": "sentinel"})
    before = w.query()
    for count in ("0", "1000", "x"):
        for command in ("on", "check"):
            args = [command, "kiosk", "--count", count]
            rc, out, err = w.cli(args, stdin=pipe())
            check(rc == 2, "%r exits 2, got %d" % (args, rc))
            said = text_of(err, repr(args))
            check(out == b"" and "--count needs a whole number from 1 to 999." in said and
                  "Usage:" in said, "%r: the reason and the usage on stderr, got %r" % (args, said))
    check(w.query() == before, "--count usage errors left the Winlogon key as it was")


def zero_length_pipe_writes(w):
    # A writer's zero-length write between two parts of the line reads as
    # zero bytes; the input goes on until the writer closes the pipe. The
    # first part alone would be refused (exit 2); the whole line is read as
    # the password, and the (stub) store fails (exit 1 under Wine).
    writer = sys.argv[5] if len(sys.argv) > 5 else None
    if not check(writer and os.path.isfile(writer), "the pipe writer is built"):
        return
    for parts, what in (("efbbbf,,70770a", "a UTF-8 byte order mark, a zero-length write, pw"),
                        ("fffe70,,0077000a00", "UTF-16 cut in a character by a zero-length write")):
        w.reset()
        rc, out, err = w.wine([writer, w.exe, parts, "on", "kiosk"])
        text = text_of(err, what)
        check(rc == 1 and "pipe the password" not in text,
              "%s: read on to the whole line (exit 1 under Wine), got %d: %r" % (what, rc, text))
        check(w.query("64").get("DefaultUserName") == ("REG_SZ", "kiosk"),
              "%s: the switch went on to its writes" % what)
    w.reset()


def another_switch_holds_the_lock(w):
    # A program that holds the switch lock makes "off" wait, then fail with
    # nothing written; once it ends without letting go, "off" takes over.
    holder = sys.argv[6] if len(sys.argv) > 6 else None
    if not check(holder and os.path.isfile(holder), "the lock holder is built"):
        return
    state = {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "ForceAutoLogon": "1"}
    w.reset(state)
    before = w.query("64")
    proc = subprocess.Popen(["wine", holder], env=w.env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        said = proc.stdout.readline()
        if not check(said.strip() == b"held", "the holder took the lock: %r" % said):
            return
        # With --json, nothing changed reads "changed": false.
        for env, line, json_asked in (
                (ENGLISH, "velmora-cli: another switch on or off is running (it held "
                 "the switch lock for 10 seconds); nothing was changed. Try again "
                 "when it has ended.\r\n", False),
                (CHINESE, "velmora-cli：另一个开启或取消自动登录的操作正在进行"
                 "（切换锁被占用了 10 秒），未做更改。请待其结束后重试。\r\n", True)):
            rc, out, err = w.cli(["off"] + (["--json"] if json_asked else []), env=env)
            check(rc == 1, "off while another holds the lock exits 1, got %d: %r" % (rc, err))
            lines = text_of(err, "off while held").splitlines(keepends=True)
            check(len(lines) == 2 and lines[1] == line,
                  "off while held says another switch is running: %r" % lines)
            if json_asked:
                said = json.loads(out.decode("ascii"))
                check(said.get("changed") is False and said.get("before") == said.get("after"),
                      "off --json while held: changed false, got %r" % said)
            else:
                check(out == b"", "off while held: nothing on stdout")
            check(w.query("64") == before, "off while held writes nothing")
        rc, out, err = w.cli(["on", "kiosk", "--json"], stdin=pipe())
        check(rc == 1, "on while another holds the lock exits 1, got %d: %r" % (rc, err))
        said = json.loads(out.decode("ascii"))
        check(said.get("changed") is False, "on --json while held: changed false, got %r" % said)
        check(w.query("64") == before, "on while held writes nothing")
        # The holder ends holding the lock, as a killed program would.
        proc.stdin.write(b"abandon\n")
        proc.stdin.close()
        check(proc.wait(timeout=300) == 3, "the holder ended without letting go")
        rc, out, err = w.cli(["off"])
        check(rc == 0, "off takes over a lock its holder left, got %d: %r" % (rc, err))
        check(w.query("64").get("AutoAdminLogon") == ("REG_SZ", "0"),
              "off after the holder left: AutoAdminLogon is 0")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    w.reset()


# ---------------------------------------------------------------------------
# Every switch on the record: Wine's ReportEventW writes no log, but its trace
# (WINEDEBUG=+eventlog) shows each string an event carries.

EVENTLOG = {"WINEDEBUG": "+eventlog"}
SOURCE_KEY = r"HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\EventLog\Application\Velmora"
TRACED = re.compile(r"^(?:[0-9a-f]+:)?(trace|warn|err):eventlog:ReportEventW L\"(.*)\"$")


def unescape_wine(text):
    """Undoes Wine's debugstr_w: \\n, \\", \\\\ and \\XXXX (a UTF-16 unit in hex)."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != "\\" or i + 1 == len(text):
            out.append(c)
            i += 1
            continue
        nxt = text[i + 1]
        simple = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}
        if nxt in simple:
            out.append(simple[nxt])
            i += 2
        elif nxt == "x" and re.match(r"[0-9a-fA-F]{4}", text[i + 2:i + 6]):
            out.append(chr(int(text[i + 2:i + 6], 16)))
            i += 6
        elif re.match(r"[0-9a-fA-F]{4}", text[i + 1:i + 5]):
            out.append(chr(int(text[i + 1:i + 5], 16)))
            i += 5
        else:
            out.append(c)
            i += 1
    return "".join(out)


def traced_events(err):
    """The strings ReportEventW was handed, one list per call, as (level, strings)."""
    events = []
    for line in err.decode("utf-8", "replace").splitlines():
        if ":ReportEventW (" in line and "stub" in line:
            events.append([])
            continue
        match = TRACED.match(line.strip())
        if match and events:
            events[-1].append((match.group(1), unescape_wine(match.group(2))))
    return events


def switch_record_in_wine_trace(w):
    on = {"AutoAdminLogon": "1", "DefaultUserName": "bob", "DefaultDomainName": "CORP",
          "DefaultPassword": PASSWORD}
    # Switched off, in English, then in Chinese; then switching on, which
    # Wine's LSA stub makes fail at the secret. Wine traces an information
    # event's strings as "trace", an error's as "err".
    runs = [
        ("off", ENGLISH, on, ["off"], None, 0, "trace",
         ["Automatic logon for CORP\\bob was switched off.", " with velmora-cli."]),
        ("off in Chinese", CHINESE, on, ["off"], None, 0, "trace",
         ["已关闭 CORP\\bob 的自动登录。执行者：", "，程序：velmora-cli。"]),
        ("off for a plain name", ENGLISH, {"AutoAdminLogon": "1", "DefaultUserName": "kiosk"},
         ["off"], None, 0, "trace", ["Automatic logon for kiosk was switched off."]),
        ("on, which fails at the secret", ENGLISH, {}, ["on", "CORP\\kiosk", "--after-logoff"],
         pipe(), 1, "err",
         ["Switching automatic logon on for CORP\\kiosk failed at step StoreSecret: Windows "
          "error 2.", " with velmora-cli."]),
    ]
    # A message file named before, in a folder its user can change: the next
    # event takes the name away.
    w.reg(["add", SOURCE_KEY, "/v", "EventMessageFile", "/t", "REG_EXPAND_SZ", "/d",
           w.dos(w.exe), "/f", "/reg:64"])
    runner = None
    for name, env, state, args, stdin, code, level, texts in runs:
        w.reset(state)
        rc, out, err = w.cli(args, stdin=stdin, env=dict(env, **EVENTLOG))
        check(rc == code, "%s: exits %d, got %d: %r" % (name, code, rc, err[-400:]))
        events = traced_events(err)
        if not check(len(events) == 1, "%s: one ReportEventW, got %r" % (name, events)):
            continue
        strings = [text for _, text in events[0]]
        check(all(lvl == level for lvl, _ in events[0]),
              "%s: traced as %s: %r" % (name, level, events[0]))
        check(any(t in strings[0] for t in texts[:1]) and all(t in strings[0] for t in texts),
              "%s: the text %r holds %r" % (name, strings[0], texts))
        check("velmora-cli" in strings[1:2], "%s: the program named: %r" % (name, strings))
        if len(strings) > 2:
            runner = strings[2]
            check(runner and (" " + runner + " " in strings[0] or "：" + runner + "，" in strings[0]),
                  "%s: who ran it, %r, in the text %r" % (name, runner, strings[0]))
        if args[0] == "off":
            check(strings[3:4] == [state["DefaultDomainName"] + "\\" + state["DefaultUserName"]
                                   if "DefaultDomainName" in state else state["DefaultUserName"]],
                  "%s: whose auto-logon it ended: %r" % (name, strings))
        if args[0] == "on":
            check("CORP\\kiosk" in strings, "%s: the account switched to: %r" % (name, strings))
            check(strings[4:6] == ["StoreSecret", "2"], "%s: step and error: %r" % (name, strings))
        # Wine's session user is the account that runs the program: no
        # other signed-in user is named.
        check(strings[6:] == [""], "%s: no other signed-in user: %r" % (name, strings))
        # The password in none of the strings, nor anywhere in the trace.
        check(all(PASSWORD not in text for text in strings), "%s: a string holds the password"
              % name)
        no_password_in(out, err, name)

    # The source names a message file only where only administrators and
    # SYSTEM can change it. Wine gives every file its user as owner, with
    # full access, so no copy here is named (tests/windows shows one that
    # is), and the one named before is named no more: each event's first
    # string holds its whole text.
    values = w.query("64", SOURCE_KEY)
    check("EventMessageFile" not in values,
          "the source names a file its user can change: %r" % values)
    check(values.get("TypesSupported") == ("REG_DWORD", "0x7"), "types supported: %r" % values)

    # Nothing changed, a refusal, a read: no event.
    w.reset({"AutoAdminLogon": "0"})
    for name, args in (("off with nothing to change", ["off"]), ("status", ["status", "--json"]),
                       ("check", ["check", "kiosk", "--json"]),
                       ("a usage error", ["on", "--count", "0", "kiosk"])):
        rc, out, err = w.cli(args, stdin=pipe(), env=EVENTLOG)
        check(traced_events(err) == [], "%s: no event, got %r" % (name, traced_events(err)))
    w.reset()


def json_success_leaves_stderr_empty(w):
    """With --json, a run that did what it was asked writes nothing to standard
    error (Intune reports a remediation script that does as a script error):
    off with and without a change, check as asked and not (exit 1), status;
    a failure still says on standard error what failed."""
    kiosk = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\AssignedAccessConfiguration\Profiles\{1}"
    on = {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD,
          "ForceAutoLogon": "1"}
    runs = [
        ("off over auto-logon on", on, ["off", "--json"], 0),
        ("off with nothing to change", {}, ["off", "--json"], 0),
        ("check not as asked", {}, ["check", "kiosk", "--json"], 1),
        ("check --with-password", on, ["check", "kiosk", "--json", "--with-password"], 1),
        ("check as asked but for the password", on, ["check", "kiosk", "--after-logoff",
                                                     "--json"], 1),
        ("status on", on, ["status", "--json"], None),
        ("status off", {}, ["status", "--json"], 1),
        ("status --verify", on, ["status", "--json", "--verify"], None),
    ]
    # Wine's 64-bit reg.exe deletes a key where the program reads it.
    clear_kiosk = [REG64, "delete", kiosk.rsplit("\\", 2)[0], "/f", "/reg:64"]
    for planted_kiosk in (False, True):
        w.wine(clear_kiosk)
        for name, state, args, code in runs:
            what = "%s%s" % (name, ", kiosk configured" if planted_kiosk else "")
            w.reset(state)
            if planted_kiosk:
                w.reg_import(w.value_lines(kiosk, {"AllAppsList": "Edge"}))
            rc, out, err = w.cli(args, stdin=pipe())
            check(code is None or rc == code, "%s: exit %r, got %d" % (what, code, rc))
            check(err == b"", "%s: standard error is empty, got %r" % (what, err))
            try:
                said = json.loads(out.decode("ascii"))
            except ValueError:
                check(False, "%s: standard output is one JSON object: %r" % (what, out))
                continue
            check(out.count(b"\n") == 1, "%s: one line: %r" % (what, out))
            if args[0] == "off":
                check(said.get("message", "").startswith("Note: "),
                      "%s: the outcome is in the object: %r" % (what, said))
                check(any("Assigned Access" in n for n in said.get("warnings", []))
                      == planted_kiosk, "%s: the kiosk note: %r" % (what, said.get("warnings")))
            no_password_in(out, err, what)
    w.wine(clear_kiosk)
    # Switching on fails at Wine's LSA stub: standard error says what failed.
    w.reset()
    rc, out, err = w.cli(["on", "kiosk", "--json"], stdin=pipe())
    check(rc == 1 and b"storing the password in LSA" in err,
          "on --json failing says on standard error what failed: %d %r" % (rc, err))
    check(json.loads(out.decode("ascii")).get("changed") is True,
          "on --json failing still gives the object: %r" % out)
    no_password_in(out, err, "on --json failing")
    w.reset()


def status_laps_policies(w):
    """LAPS policies planted in Wine's registry: the warning follows the root
    in force and the account it names."""
    csp = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Policies\LAPS"
    gpo = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\LAPS"
    legacy = r"HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Microsoft Services\AdmPwd"
    on = {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD}
    cases = [
        ("Group Policy names the account", [(gpo, {"BackupDirectory": 2,
                                                   "AdministratorAccountName": "KIOSK"})], True),
        ("legacy LAPS names the account", [(legacy, {"AdmPwdEnabled": 1,
                                                     "AdminAccountName": "kiosk"})], True),
        ("Group Policy names another", [(gpo, {"BackupDirectory": 2,
                                               "AdministratorAccountName": "admin2"})], False),
        ("CSP, first in order, has backup off", [(csp, {"BackupDirectory": 0}),
                                                 (gpo, {"BackupDirectory": 2,
                                                        "AdministratorAccountName": "kiosk"})],
         False),
    ]
    # Values, not keys, as reset() clears them: the 32-bit reg.exe would
    # delete a key in its own view, and a policy left in the 64-bit one
    # would decide the next run's first case.
    planted = {n for _, keys, _ in cases for _, values in keys for n in values}
    clear = []
    for key in (csp, gpo, legacy):
        clear += ["[%s]" % key] + ['"%s"=-' % n for n in sorted(planted)] + [""]
    for name, keys, managed in cases:
        w.reset(on)
        lines = list(clear)
        for key, values in keys:
            lines += w.value_lines(key, values)
        w.reg_import(lines)
        for env in (ENGLISH, CHINESE):
            rc, out, err = w.cli(["status", "--json"], env=env)
            got = json.loads(out.decode("ascii", "replace"))
            check(("laps-managed" in got.get("warnings", [])) == managed,
                  "%s: warnings %r" % (name, got.get("warnings")))
            rc, out, err = w.cli(["status"], env=env)
            report = text_of(out, name)
            said = "stops working at the next rotation" if env is ENGLISH else "下次轮换后失效"
            check((said in report) == managed, "%s (%s): the report %r" % (name, env["LANG"],
                                                                            report))
    w.reg_import(clear)
    w.reset()


ASSIGNED_ACCESS = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\AssignedAccessConfiguration"
ASSIGNED_ACCESS_CSP = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\AssignedAccessCsp"
TENANT_POLICY = (r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\PolicyManager\current\device"
                 r"\Authentication")


def status_kiosk_and_tenant_policy_planted(w):
    """Windows' kiosk configuration and Entra's preferred tenant planted in
    Wine's registry: status and check warn; on and off say so on standard
    error and switch all the same (on then fails at Wine's LSA stub)."""
    profile = ASSIGNED_ACCESS + r"\Profiles\{9A2A490F-10F6-4764-974A-43B19E722C23}"
    said = {"en": "velmora-cli: Assigned Access (Windows' kiosk mode) is configured on this "
                  "machine",
            "zh": "velmora-cli：此计算机已配置分配的访问权限（Windows 展台模式）"}
    cases = [
        ("a kiosk profile", [(profile, {"AllAppsList": "Edge"})], ["assigned-access"]),
        ("the CSP's configuration", [(ASSIGNED_ACCESS_CSP, {"Configuration": "<x/>"})],
         ["assigned-access"]),
        ("empty kiosk keys", [(ASSIGNED_ACCESS, {}), (ASSIGNED_ACCESS_CSP, {})], []),
        ("kiosk keys holding only empty keys",
         [(profile, {}), (ASSIGNED_ACCESS + r"\Configs\{1}", {}),
          (ASSIGNED_ACCESS_CSP, {"Configuration": ""})], []),
        ("the preferred tenant", [(TENANT_POLICY, {"PreferredAadTenantDomainName":
                                                   "contoso.example"})],
         ["preferred-tenant-domain"]),
        ("an empty preferred tenant", [(TENANT_POLICY, {"PreferredAadTenantDomainName": ""})], []),
        ("both", [(profile, {"AllAppsList": "Edge"}),
                  (TENANT_POLICY, {"PreferredAadTenantDomainName": "contoso.example"})],
         ["assigned-access", "preferred-tenant-domain"]),
    ]
    on = {"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD}

    def clear():
        # The 32-bit reg.exe deletes keys in its own view only: Wine's
        # 64-bit one deletes them where the program reads.
        for key in (ASSIGNED_ACCESS, ASSIGNED_ACCESS_CSP, TENANT_POLICY):
            w.wine([REG64, "delete", key, "/f", "/reg:64"])

    for name, keys, warnings in cases:
        w.reset(on)
        clear()
        lines = []
        for key, values in keys:
            lines += w.value_lines(key, values) if values else ["[%s]" % key, ""]
        w.reg_import(lines)
        rc, out, err = w.cli(["status", "--json"])
        got = json.loads(out.decode("ascii", "replace"))
        check(got.get("warnings") == warnings, "%s: status warnings %r" % (name, got.get("warnings")))
        rc, out, err = w.cli(["check", "kiosk", "--json"])
        got = json.loads(out.decode("ascii", "replace"))
        check(got.get("state", {}).get("warnings") == warnings,
              "%s: check's warnings %r" % (name, got.get("state", {}).get("warnings")))
        rc, out, err = w.cli(["check", "kiosk"])
        listed = "Warnings: " + ", ".join(warnings)
        check((listed in text_of(out, name)) == bool(warnings),
              "%s: check names its warnings: %r" % (name, out))
        for env, lang in ((ENGLISH, "en"), (CHINESE, "zh")):
            rc, out, err = w.cli(["status"], env=env)
            report = text_of(out, name)
            for warning in warnings:
                check("\n  %s: " % warning in report.replace("\r\n", "\n"),
                      "%s (%s): the report explains %s: %r" % (name, lang, warning, report))
            kiosk = "assigned-access" in warnings
            # on fails at Wine's LSA stub, having still tried; off switches.
            rc, out, err = w.cli(["on", "kiosk"], stdin=pipe(), env=env)
            check(rc == 1, "%s (%s): on exits 1 at Wine's LSA stub, got %d" % (name, lang, rc))
            check((said[lang] in text_of(err, name)) == kiosk,
                  "%s (%s): on says the kiosk: %r" % (name, lang, err))
            no_password_in(out, err, name)
            w.reset(on)
            rc, out, err = w.cli(["off", "--json"], env=env)
            check(rc == 0, "%s (%s): off exits 0, got %d: %r" % (name, lang, rc, err))
            switched = json.loads(out.decode("ascii", "replace"))
            check(switched.get("changed") is True,
                  "%s (%s): off switched: %r" % (name, lang, out))
            check(w.query("64").get("AutoAdminLogon") == ("REG_SZ", "0"),
                  "%s (%s): AutoAdminLogon is 0 after off" % (name, lang))
            # A run that did as asked says it in the object alone.
            check(err == b"", "%s (%s): off --json leaves standard error empty: %r"
                  % (name, lang, err))
            note = said[lang].replace("velmora-cli: ", "").replace("velmora-cli：", "")
            check(any(note in text for text in switched.get("warnings", [])) == kiosk,
                  "%s (%s): off says the kiosk: %r" % (name, lang, switched.get("warnings")))
            rc, out, err = w.cli(["off"], env=env)
            check(rc == 0 and (said[lang] in text_of(err, name)) == kiosk,
                  "%s (%s): off without --json says the kiosk on standard error: %r"
                  % (name, lang, err))
            w.reset(on)
    clear()
    w.reset()


def last_switch_null_as_wine8_evtquery_is_a_stub(w):
    # Wine's ReportEventW writes no log and its EvtQuery is a stub: after a
    # switch that is on the record, status still finds none, says so, and
    # warns of nothing changed.
    w.reset({"AutoAdminLogon": "1", "DefaultUserName": "kiosk", "DefaultPassword": PASSWORD})
    rc, out, err = w.cli(["off"])
    check(rc == 0, "off exits 0, got %d: %r" % (rc, err))
    rc, out, err = w.cli(["status", "--json"])
    got = json.loads(out.decode("ascii", "replace"))
    check("lastSwitch" in got and got["lastSwitch"] is None,
          "lastSwitch is null: %r" % got.get("lastSwitch", "<missing>"))
    check("changed-since-last-switch" not in got.get("warnings", []),
          "no change warned of: %r" % got.get("warnings"))
    for env, sentence in ((ENGLISH, "Last switch on the record: none found (or the Application "
                                    "log cannot be read).\r\n"),
                          (CHINESE, "记录中的上一次切换：未找到（或无法读取应用程序日志）。\r\n")):
        rc, out, err = w.cli(["status"], env=env)
        check(sentence in text_of(out, "status"), "%s: want %r in %r" % (env["LANG"], sentence, out))
    w.reset()


def new_password_refusals(w):
    # What --new-password refuses, with its text and nothing written: the
    # names that are no local account of this computer, a password piped
    # beside it, and the options that need it. Under Wine too, since each is
    # decided before the lock; no event is written either.
    planted = {"AutoAdminLogon": "1", "DefaultUserName": "sentinel", "DefaultPassword": "clear",
               "AutoLogonCount": 3}
    local_only = "velmora-cli: --new-password is for a local account of this computer: "
    refusals = [
        (["on", "CORP\\kiosk", "--new-password"], None, 2, ENGLISH,
         local_only + "CORP\\kiosk names an account of a domain, whose password only the domain "
         "sets. Nothing was changed."),
        (["on", "kiosk@corp.example", "--new-password", "--create"], None, 2, ENGLISH,
         local_only + "kiosk@corp.example is a Microsoft account or a domain account "
         "(name@domain, MicrosoftAccount\\name), whose password this computer does not hold. "
         "Nothing was changed."),
        (["on", "MicrosoftAccount\\kiosk@outlook.com", "--new-password"], None, 2, ENGLISH,
         "is a Microsoft account or a domain account"),
        (["on", "AzureAD\\KioskUser", "--new-password", "--rotate"], None, 2, ENGLISH,
         local_only + "AzureAD\\KioskUser is a Microsoft Entra ID account (AzureAD\\name), "
         "whose password Entra holds. Nothing was changed."),
        (["on", "velmora-ghost", "--new-password"], None, 4, ENGLISH,
         "velmora-cli: this computer has no local account velmora-ghost; --create makes one. "
         "Nothing was changed."),
        (["on", "velmora-ghost", "--new-password"], None, 4, CHINESE,
         "velmora-cli：本计算机没有本地账户 velmora-ghost；--create 可创建该账户。未做更改。"),
        (["on", "kiosk", "--new-password", "--create"], pipe(), 2, ENGLISH,
         "velmora-cli: --new-password makes the password itself, but standard input holds one "
         "as well: pipe nothing (or run it from a console). Nothing was changed."),
        (["on", "CORP\\kiosk", "--new-password"], None, 2, CHINESE,
         "velmora-cli：--new-password 仅用于本计算机的本地账户：CORP\\kiosk 是域账户，"
         "其密码只能由域设置。未做更改。"),
        (["on", "kiosk", "--rotate"], pipe(), 2, ENGLISH,
         "--rotate and --create go with --new-password only."),
        (["on", "kiosk", "--create", "--json"], pipe(), 2, ENGLISH,
         "--rotate and --create go with --new-password only."),
        (["check", "kiosk", "--new-password", "--with-password"], pipe(), 2, ENGLISH,
         "--with-password and --new-password exclude each other"),
        (["check", "AzureAD\\KioskUser", "--new-password"], None, 2, ENGLISH,
         "is a Microsoft Entra ID account"),
        (["check", "kiosk", "--new-password"], pipe(), 2, ENGLISH,
         "standard input holds one as well"),
        (["check", "kiosk", "--rotate"], None, 2, ENGLISH, "unknown option: --rotate"),
    ]
    # The no-secret Intune detection's velmora-cli half: nothing piped, one
    # JSON line, nothing on standard error (Intune's rule), not as asked here.
    w.reset(planted)
    rc, out, err = w.cli(["check", "kiosk", "--new-password", "--json"])
    check(rc == 1 and err == b"" and out.count(b"\n") == 1,
          "check --new-password --json: exit 1, one line, no stderr: %d %r %r" % (rc, out, err))
    try:
        said = json.loads(out.decode("ascii"))
        check("password" in said.get("differingProperties", []),
              "check --new-password --json: the stored password differs: %r" % said)
    except ValueError:
        check(False, "check --new-password --json: one JSON object: %r" % out)
    for args, stdin, code, env, said in refusals:
        what = "%r%s" % (args, " in Chinese" if env is CHINESE else "")
        w.reset(planted, v32={"DefaultPassword": "clear32"})
        before = (w.query("64"), w.query("32"))
        rc, out, err = w.cli(args, stdin=stdin, env=dict(env, **EVENTLOG))
        check(rc == code, "%s: exits %d, got %d: %r" % (what, code, rc, err[-300:]))
        text = text_of(err, what)
        check(said in text, "%s: says %r, got %r" % (what, said, text))
        check(out == b"", "%s: nothing on stdout, got %r" % (what, out))
        check((w.query("64"), w.query("32")) == before, "%s: nothing written" % what)
        check(traced_events(err) == [], "%s: no event, got %r" % (what, traced_events(err)))
        no_password_in(out, err, what)
    w.reset()


# The one list of the scenarios; tests/cli/CMakeLists.txt asks for it with
# --list. Two prefixes of their own, so that two scenarios run at once: each
# sets up and reads back its prefix's Winlogon key, which is one scenario's at
# a time. The groups take about as long as each other.
GROUPS = {
    1: (password_never_shown, stdin_refusals, another_switch_holds_the_lock, languages,
        check_planted_states, console_prompt, status_account_as_wine8_answers,
        last_start_up_null_as_wine8_evtquery_is_a_stub,
        status_verify_finds_no_secret_under_wine, zero_length_pipe_writes,
        on_json_after_a_failed_store, autoadminlogon_as_the_number_1,
        switch_record_in_wine_trace, last_switch_null_as_wine8_evtquery_is_a_stub),
    2: (on_through_a_pipe, status_states, status_32bit_view, help_and_usage, status_policies,
        off, status_winlogon_changed_at_moves, status_names_exact_in_every_locale,
        failed_on_says_why, ctrl_c_restores_echo, count_usage_errors,
        no_replace_against_another_account, local_names_as_windows_pairs_them,
        status_laps_policies, status_kiosk_and_tenant_policy_planted,
        json_success_leaves_stderr_empty, new_password_refusals),
}
SCENARIOS = {f.__name__: f for group in GROUPS.values() for f in group}


def main():
    if sys.argv[1:] == ["--list"]:
        for group, scenarios in GROUPS.items():
            for f in scenarios:
                print(group, f.__name__)
        return 0
    prefix, exe, scenario = sys.argv[1:4]
    if not os.path.isfile(exe):
        print("FAIL: %s is not built" % exe, file=sys.stderr)
        return 1
    w = Wine(prefix, exe)
    try:
        SCENARIOS[scenario](w)
    finally:
        try:
            w.reset()
        except Exception as error:  # the scenario's own failure matters more
            print("clean-up: %s" % error, file=sys.stderr)
    if failures:
        print("%d check(s) failed in %s" % (len(failures), scenario), file=sys.stderr)
        return 1
    print("PASS: %s" % scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
