#!/usr/bin/env python3
"""The collection's action on its own: which module it runs for the host's
shell, the command line each option gives, the password only on standard
input, the inner module run outside check mode and with no_log, and what a
failure returns. The module is replaced by a recorder; the real engine runs
the whole in run_ansible_tests.py."""
import importlib.util
import json
import os
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PLUGIN = os.path.join(HERE, "..", "..", "ansible", "plugins", "action", "autologon.py")
SECRET = "Pw-\u00e9-7331"


def load_plugin():
    found = importlib.util.spec_from_file_location("velmora_autologon_action", PLUGIN)
    plugin = importlib.util.module_from_spec(found)
    found.loader.exec_module(plugin)
    return plugin


plugin = load_plugin()


def switch_json(changed=True):
    state = {"autoAdminLogon": True, "userName": "kiosk", "domainName": "KIOSK",
             "forceAutoLogon": False, "autoLogonCount": None, "passwordStored": True}
    return json.dumps({"changed": changed, "before": state, "after": state,
                       "message": "Note: done", "warnings": []})


class Recorder:
    """Stands for the module: records each call as the action made it."""

    def __init__(self, action, answers):
        self.action = action
        self.answers = list(answers)
        self.calls = []

    def __call__(self, module_name=None, module_args=None, task_vars=None):
        self.calls.append({"module": module_name, "args": dict(module_args),
                           "no_log": self.action._task.no_log,
                           "check_mode": self.action._task.check_mode})
        return self.answers.pop(0)


def run(args, shell="powershell", check_mode=False, diff=False, answers=None):
    task = types.SimpleNamespace(args=args, async_val=0, check_mode=check_mode, no_log=False,
                                 diff=diff, action="velmora.autologon.autologon")
    connection = types.SimpleNamespace(_shell=types.SimpleNamespace(SHELL_FAMILY=shell,
                                                                     tmpdir="tmp"))
    action = plugin.ActionModule(task, connection, None, None, None, None)
    recorder = Recorder(action, answers or [{"rc": 0, "stdout": switch_json(), "stderr": ""}])
    action._execute_module = recorder
    result = action.run(task_vars={})
    return result, recorder.calls, task


class ActionTest(unittest.TestCase):
    def test_windows_host_runs_win_command_with_the_password_on_stdin(self):
        result, calls, task = run({"name": "KIOSK\\kiosk", "password": SECRET,
                                   "after_logoff": True, "count": 3, "replace": False})
        self.assertEqual(len(calls), 1)
        self.assertEqual(calls[0]["module"], "ansible.windows.win_command")
        self.assertEqual(calls[0]["args"], {
            "argv": [plugin.DEFAULT_CLI, "on", "--after-logoff", "--count", "3", "--no-replace",
                     "--json", "--", "KIOSK\\kiosk"],
            "stdin": SECRET + "\n"})
        self.assertTrue(calls[0]["no_log"], "the module must not log its stdin")
        self.assertFalse(task.no_log, "the task's own no_log is given back")
        self.assertTrue(result["changed"])
        self.assertNotIn(SECRET, json.dumps(result))

    def test_ssh_to_windows_with_cmd_runs_win_command_too(self):
        _, calls, _ = run({"state": "absent"}, shell="cmd")
        self.assertEqual(calls[0]["module"], "ansible.windows.win_command")

    def test_other_hosts_run_the_command_module_and_a_list_is_a_prefix(self):
        result, calls, _ = run({"name": "kiosk", "password": SECRET,
                                "velmora_cli": ["wine", "velmora-cli.exe"]}, shell="sh")
        self.assertEqual(calls[0]["module"], "ansible.builtin.command")
        self.assertEqual(calls[0]["args"], {
            "argv": ["wine", "velmora-cli.exe", "on", "--json", "--", "kiosk"],
            "stdin": SECRET, "stdin_add_newline": True})

    def test_absent_runs_off_without_stdin(self):
        _, calls, _ = run({"state": "absent"}, shell="sh")
        self.assertEqual(calls[0]["args"], {"argv": [plugin.DEFAULT_CLI, "off", "--json"]})
        self.assertFalse(calls[0]["no_log"])

    def test_check_mode_asks_check_outside_check_mode_and_writes_nothing(self):
        state = {"autoAdminLogon": False, "userName": None, "domainName": None,
                 "forceAutoLogon": False, "autoLogonCount": None, "passwordStored": False}
        answer = {"rc": 1, "stderr": "", "stdout": json.dumps({
            "inDesiredState": False, "differingProperties": ["autoAdminLogon", "blockers"],
            "state": state})}
        result, calls, task = run({"name": "KIOSK\\kiosk", "password": SECRET, "count": 2},
                                  check_mode=True, diff=True, answers=[answer])
        self.assertEqual(calls[0]["args"]["argv"][1:], [
            "check", "--count", "2", "--json", "--with-password", "--", "KIOSK\\kiosk"])
        self.assertFalse(calls[0]["check_mode"], "the command module would skip itself")
        self.assertTrue(task.check_mode, "check mode is given back")
        self.assertTrue(result["changed"])
        self.assertFalse(result["failed"])
        self.assertEqual(result["diff"]["before"], state)
        self.assertTrue(result["diff"]["after"]["autoAdminLogon"])
        self.assertEqual(result["diff"]["after"]["autoLogonCount"], 2)

    def test_check_mode_counts_a_blocker_alone_as_no_change(self):
        answer = {"rc": 1, "stderr": "", "stdout": json.dumps({
            "inDesiredState": False, "differingProperties": ["blockers"], "state": {}})}
        result, _, _ = run({"name": "kiosk", "password": SECRET}, check_mode=True,
                           answers=[answer])
        self.assertFalse(result["changed"])

    def test_a_failure_carries_velmora_clis_message_and_exit_code(self):
        answer = {"rc": 2, "stdout": "", "stderr": "velmora-cli: the user name has an empty "
                  "domain part.\r\n\r\nUsage:\r\n  velmora-cli on NAME\r\n"}
        result, _, _ = run({"name": "A\\b\\c", "password": SECRET}, answers=[answer])
        self.assertTrue(result["failed"])
        self.assertEqual(result["rc"], 2)
        self.assertEqual(result["msg"], "velmora-cli: the user name has an empty domain part.")
        self.assertNotIn(SECRET, json.dumps(result))

    def test_new_password_runs_on_with_its_flags_and_nothing_on_stdin(self):
        answer = {"rc": 0, "stderr": "", "stdout": json.dumps(dict(
            json.loads(switch_json()), newPasswordSet=True, accountCreated=True))}
        result, calls, _ = run({"name": "kiosk", "new_password": True, "rotate": True,
                                "create": True, "count": 2}, answers=[answer])
        self.assertEqual(calls[0]["args"], {
            "argv": [plugin.DEFAULT_CLI, "on", "--count", "2", "--new-password", "--rotate",
                     "--create", "--json", "--", "kiosk"]})
        self.assertTrue(result["new_password_set"])
        self.assertTrue(result["account_created"])
        self.assertFalse(result["failed"])

    def test_new_password_in_check_mode_asks_check_with_a_logon_not_a_pipe(self):
        answer = {"rc": 0, "stderr": "", "stdout": json.dumps({
            "inDesiredState": True, "differingProperties": [], "state": {}})}
        result, calls, _ = run({"name": "kiosk", "new_password": True}, check_mode=True,
                               answers=[answer])
        self.assertEqual(calls[0]["args"], {
            "argv": [plugin.DEFAULT_CLI, "check", "--new-password", "--json", "--", "kiosk"]})
        self.assertFalse(result["changed"])
        # rotate sets a new one however the machine stands.
        result, _, _ = run({"name": "kiosk", "new_password": True, "rotate": True},
                           check_mode=True, answers=[dict(answer)])
        self.assertTrue(result["changed"])

    def test_a_failure_after_the_reset_says_the_password_was_changed(self):
        said = dict(json.loads(switch_json()), newPasswordSet=True, accountCreated=False)
        answer = {"rc": 1, "stdout": json.dumps(said), "stderr":
                  "Note: setting the system to log on automatically failed!\r\n"
                  "velmora-cli: storing the password in LSA: error (2)\r\n"
                  "velmora-cli: the account's password was changed (to a new one nobody knows) "
                  "before this step failed, and automatic logon is off; run the same command "
                  "again to finish the switch.\r\n"}
        result, _, _ = run({"name": "kiosk", "new_password": True}, answers=[answer])
        self.assertTrue(result["failed"])
        self.assertTrue(result["new_password_set"])
        self.assertIn("run the same command again to finish the switch", result["msg"])

    def test_password_options_that_exclude_each_other_are_refused_before_any_run(self):
        for args, said in (({"name": "kiosk", "new_password": True, "password": SECRET},
                            "exclude each other"),
                           ({"name": "kiosk", "password": SECRET, "rotate": True},
                            "go with new_password only"),
                           ({"name": "kiosk", "create": True}, "go with new_password only")):
            with self.assertRaises(Exception) as raised:
                run(args, answers=[])
            self.assertIn(said, str(raised.exception))
            self.assertNotIn(SECRET, str(raised.exception))

    def test_present_needs_a_password(self):
        with self.assertRaises(Exception) as raised:
            run({"name": "kiosk"})
        self.assertIn("password is required", str(raised.exception))


if __name__ == "__main__":
    unittest.main()
