# -*- coding: utf-8 -*-
# Velmora, MIT licence.
"""velmora.autologon.autologon: velmora-cli run through the module the
host's shell takes, the password on its standard input, its JSON read back.

Each option is one row of OPTIONS: its type and default and the velmora-cli
flags it gives each command, so that an option is added in one place.
"""
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import contextlib
import json

from ansible.errors import AnsibleActionFail
from ansible.module_utils.six import string_types
from ansible.plugins.action import ActionBase

DEFAULT_CLI = "C:\\ProgramData\\Velmora\\velmora-cli.exe"
WINDOWS_SHELLS = ("powershell", "cmd")


def _flag(flag):
    return lambda value: [flag] if value else []


def _count(value):
    return ["--count", str(value)] if value is not None else []


def _no_replace(value):
    return [] if value else ["--no-replace"]


# option: (type and default, {velmora-cli command: the flags its value gives}).
OPTIONS = {
    "state": (dict(type="str", choices=["present", "absent"], default="present"), {}),
    "name": (dict(type="str"), {}),
    "password": (dict(type="str", no_log=True), {}),
    "after_logoff": (dict(type="bool", default=False),
                     {"on": _flag("--after-logoff"), "check": _flag("--after-logoff")}),
    "count": (dict(type="int"), {"on": _count, "check": _count}),
    "replace": (dict(type="bool", default=True), {"on": _no_replace}),
    "new_password": (dict(type="bool", default=False),
                     {"on": _flag("--new-password"), "check": _flag("--new-password")}),
    "rotate": (dict(type="bool", default=False), {"on": _flag("--rotate")}),
    "create": (dict(type="bool", default=False), {"on": _flag("--create")}),
    "velmora_cli": (dict(type="raw", default=DEFAULT_CLI), {}),
}

# What a switch's before and after hold (velmora-cli's keys), and so the diff.
STATE_KEYS = ("autoAdminLogon", "userName", "domainName", "forceAutoLogon", "autoLogonCount",
              "passwordStored")


def flags_for(command, args):
    flags = []
    for option, (_, by_command) in OPTIONS.items():
        if command in by_command:
            flags += by_command[command](args[option])
    return flags


def switch_state(state):
    return {key: state.get(key) for key in STATE_KEYS}


def predicted_on(before, args):
    """What "on" leaves, for check mode's diff: the account as asked."""
    name = args["name"]
    domain, _, user = name.rpartition("\\")
    after = dict(before, autoAdminLogon=True, forceAutoLogon=args["after_logoff"],
                 autoLogonCount=args["count"], passwordStored=True)
    after.update(userName=user, domainName=domain or before.get("domainName"))
    return after


def predicted_off(before):
    return dict(before, autoAdminLogon=False, forceAutoLogon=False, autoLogonCount=None,
                passwordStored=False)


def off_would_write(state):
    """velmora-cli off writes nothing when auto-logon is off with nothing
    stored: no secret, no clear-text password, no ForceAutoLogon, nothing in
    the 32-bit view."""
    return bool(state.get("autoAdminLogon") or state.get("passwordStored") is not False or
                state.get("clearTextPassword") or state.get("forceAutoLogon") or
                state.get("wow6432Node"))


def first_paragraph(text):
    """velmora-cli's message without the usage it may add after a blank line."""
    return text.replace("\r\n", "\n").strip().split("\n\n")[0]


class ActionModule(ActionBase):
    TRANSFERS_FILES = False
    _VALID_ARGS = frozenset(OPTIONS)

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        _, args = self.validate_argument_spec(
            argument_spec={option: typed for option, (typed, _) in OPTIONS.items()},
            required_if=[("state", "present", ("name",))])
        self._check_password_options(args)
        self._prefix = self._command_prefix(args["velmora_cli"])
        if self._task.check_mode:
            result.update(self._check(args, task_vars))
        else:
            result.update(self._switch(args, task_vars))
        if self._task.diff and "before" in result:
            result["diff"] = {"before": result["before"], "after": result["after"]}
        return result

    @staticmethod
    def _check_password_options(args):
        """A password given, or one nobody knows made on the host: one of the
        two with state=present, and rotate and create only with the second."""
        if args["new_password"] and args["password"] is not None:
            raise AnsibleActionFail("password and new_password exclude each other: with "
                                    "new_password the host makes a password nobody knows")
        if (args["rotate"] or args["create"]) and not args["new_password"]:
            raise AnsibleActionFail("rotate and create go with new_password only")
        if args["state"] == "present" and args["password"] is None and not args["new_password"]:
            raise AnsibleActionFail("password is required with state=present "
                                    "(or new_password: true)")

    @staticmethod
    def _command_prefix(velmora_cli):
        if isinstance(velmora_cli, string_types):
            return [velmora_cli]
        if isinstance(velmora_cli, list) and velmora_cli and all(
                isinstance(part, string_types) for part in velmora_cli):
            return list(velmora_cli)
        raise AnsibleActionFail("velmora_cli must be a path or a list of strings")

    @contextlib.contextmanager
    def _as_inner_task(self, password_given):
        """The command module would skip itself in check mode, where only
        velmora-cli's reading commands run; and with a password the module
        must neither log nor return its arguments (its stdin)."""
        saved = self._task.check_mode, self._task.no_log
        self._task.check_mode = False
        self._task.no_log = bool(saved[1] or password_given)
        try:
            yield
        finally:
            self._task.check_mode, self._task.no_log = saved

    def _velmora_cli(self, arguments, password, task_vars):
        """(exit code, stdout, stderr) of velmora-cli ARGUMENTS, the password
        as the first line of its standard input."""
        module_args = {"argv": self._prefix + arguments}
        if password is not None:
            module_args["stdin"] = password
        # A Windows host: its shell PowerShell, or cmd over SSH, whose
        # plugin runs PowerShell modules too.
        if getattr(self._connection._shell, "SHELL_FAMILY", "") in WINDOWS_SHELLS:
            module = "ansible.windows.win_command"
            if password is not None:
                module_args["stdin"] = password + "\n"
        else:
            module = "ansible.builtin.command"
            if password is not None:
                module_args["stdin_add_newline"] = True
        with self._as_inner_task(password is not None):
            ran = self._execute_module(module_name=module, module_args=module_args,
                                       task_vars=task_vars)
        stderr = ran.get("stderr", "")
        if ran.get("failed") and not stderr and not ran.get("stdout"):
            # The program did not start (no such file): the module says why.
            stderr = "velmora-cli could not be run: %s" % ran.get("msg", "")
        return ran.get("rc", 1), ran.get("stdout", ""), stderr

    @staticmethod
    def _json(stdout):
        try:
            return json.loads(stdout)
        except ValueError:
            return None

    def _failed(self, rc, stdout, stderr, said=None):
        failed = {"failed": True, "rc": rc, "stderr": stderr,
                  "msg": first_paragraph(stderr) or "velmora-cli exited %d" % rc}
        if said and isinstance(said.get("before"), dict):
            failed.update(before=said["before"], after=said["after"], changed=said["changed"])
            if "newPasswordSet" in said:
                failed["new_password_set"] = said["newPasswordSet"]
        return failed

    def _switch(self, args, task_vars):
        if args["state"] == "present":
            command = ["on"] + flags_for("on", args) + ["--json", "--", args["name"]]
            rc, stdout, stderr = self._velmora_cli(command, args["password"], task_vars)
        else:
            rc, stdout, stderr = self._velmora_cli(["off", "--json"], None, task_vars)
        said = self._json(stdout)
        if rc != 0 or not isinstance(said, dict):
            return self._failed(rc, stdout, stderr, said if isinstance(said, dict) else None)
        done = {"changed": said["changed"], "failed": False, "rc": rc,
                "msg": said.get("message", ""),
                "before": said["before"], "after": said["after"]}
        for key, returned in (("newPasswordSet", "new_password_set"),
                              ("accountCreated", "account_created")):
            if key in said:
                done[returned] = said[key]
        if said.get("warnings"):
            done["warnings"] = list(said["warnings"])
        return done

    def _check(self, args, task_vars):
        """What the switch would do, from velmora-cli's reading commands."""
        if args["state"] == "present":
            # A password nobody knows is asked about with a logon, nothing piped.
            given = [] if args["new_password"] else ["--with-password"]
            command = ["check"] + flags_for("check", args) + ["--json"] + given + [
                "--", args["name"]]
            rc, stdout, stderr = self._velmora_cli(command, args["password"], task_vars)
            said = self._json(stdout)
            if rc not in (0, 1) or not isinstance(said, dict):
                return self._failed(rc, stdout, stderr)
            before = switch_state(said["state"])
            # A blocker that "on" cannot clear is no write; rotate always sets
            # a new password.
            changes = [p for p in said["differingProperties"] if p != "blockers"]
            if args["rotate"]:
                changes = changes or ["password"]
            after = predicted_on(before, args) if changes else before
            msg = ("would switch automatic logon on; differing: " + ", ".join(changes)
                   if changes else "automatic logon is as asked")
        else:
            rc, stdout, stderr = self._velmora_cli(["status", "--json"], None, task_vars)
            state = self._json(stdout)
            if rc not in (0, 1) or not isinstance(state, dict):
                return self._failed(rc, stdout, stderr)
            before = switch_state(state)
            changes = off_would_write(state)
            after = predicted_off(before) if changes else before
            msg = "would switch automatic logon off" if changes else "automatic logon is off"
        # check's exit 1 ("not as asked") and status's (off) are answers.
        return {"changed": bool(changes), "failed": False, "rc": rc, "msg": msg,
                "before": before, "after": after}
