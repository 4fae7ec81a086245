# -*- coding: utf-8 -*-
# Velmora, MIT licence.
# The documentation of the action of the same name (plugins/action), which
# does the work on the controller: there is no module code to run on a host.

DOCUMENTATION = r"""
module: autologon
short_description: Switch Windows automatic logon on or off with velmora-cli
version_added: 1.5.0
description:
  - Runs C(velmora-cli.exe) on the managed host to switch automatic logon on
    for one account (C(state=present)) or off (C(state=absent)). velmora-cli
    must already be on the host.
  - On a Windows host (over WinRM, PSRP, or SSH with the shell powershell or
    cmd) it runs through M(ansible.windows.win_command), which must then be
    installed on the controller; elsewhere through M(ansible.builtin.command).
  - The password goes to velmora-cli on standard input, never on a command
    line, and never appears in the result, the diff or the output at any
    verbosity.
  - Reports C(changed) only when velmora-cli wrote something. A switch that
    fails leaves automatic logon as velmora-cli left it, never half on, and
    the task fails with velmora-cli's message and exit code.
options:
  state:
    description:
      - C(present) switches automatic logon on for C(name) (C(velmora-cli on));
        C(absent) switches it off and removes the stored password
        (C(velmora-cli off)).
    type: str
    choices: [present, absent]
    default: present
  name:
    description:
      - The account, as C(velmora-cli on) takes it, C(name), C(DOMAIN\name),
        C(.\name) or C(name@domain). Required with C(state=present).
    type: str
  password:
    description:
      - The account's password, handed to velmora-cli on standard input and
        stored in LSA. Required with C(state=present) unless C(new_password).
      - An empty string is a blank password.
    type: str
  new_password:
    description:
      - Give the local account C(name) of the host a random password that
        nobody knows (C(velmora-cli on NAME --new-password)), made on the host
        from its system generator, never expiring, checked with a logon and
        stored in LSA; it never reaches the controller. No C(password) then.
      - Not for a domain, Microsoft or Entra account. While automatic logon
        stands for the account with a stored password Windows accepts, the
        task is C(ok) and changes nothing.
      - Resetting the password of an account someone has used makes what
        Windows protected with the old one (EFS files, saved credentials,
        DPAPI secrets) unreadable; the task then warns.
    type: bool
    default: false
  rotate:
    description:
      - With C(new_password), set a new one even when automatic logon already
        stands (C(--rotate)); the task is then always C(changed).
    type: bool
    default: false
  create:
    description:
      - With C(new_password), make the account when there is none, a standard
        user in the host's Users group (C(--create)).
    type: bool
    default: false
  after_logoff:
    description:
      - Log on again after each log-off (C(ForceAutoLogon); C(--after-logoff)).
    type: bool
    default: false
  count:
    description:
      - Keep automatic logon for this many start-ups, 1 to 999
        (C(AutoLogonCount); C(--count)). Without it any count is removed.
    type: int
  replace:
    description:
      - C(false) refuses when automatic logon is on for another account
        (C(--no-replace)); the task fails with exit code 6 and nothing written.
    type: bool
    default: true
  velmora_cli:
    description:
      - The path of velmora-cli on the managed host, or a list giving a command
        prefix (such as C([wine, /path/velmora-cli.exe])).
    type: raw
    default: C:\ProgramData\Velmora\velmora-cli.exe
notes:
  - Check mode runs C(velmora-cli check --json) (with C(--with-password) when
    a password is given, which needs an elevated session; with
    C(--new-password) for C(new_password), one logon attempt), or
    C(velmora-cli status --json) for C(state=absent), and writes nothing.
  - With C(--diff) the task shows automatic logon before and after.
  - velmora-cli must run as an administrator (Ansible's Windows connections
    run elevated).
author:
  - Velmora
"""

EXAMPLES = r"""
- name: Automatic logon for the kiosk account, logging on again after a log-off
  velmora.autologon.autologon:
    name: KIOSK\kiosk
    password: "{{ kiosk_password }}"
    after_logoff: true

- name: Automatic logon for three start-ups, refusing to replace another account
  velmora.autologon.autologon:
    name: .\installer
    password: "{{ installer_password }}"
    count: 3
    replace: false

- name: A kiosk account with a password nobody knows, made when missing
  velmora.autologon.autologon:
    name: kiosk
    new_password: true
    create: true

- name: No automatic logon
  velmora.autologon.autologon:
    state: absent
"""

RETURN = r"""
before:
  description: Automatic logon before the task, as velmora-cli reads it (never a password).
  returned: always
  type: dict
  sample: {"autoAdminLogon": false, "userName": null, "domainName": null,
           "forceAutoLogon": false, "autoLogonCount": null, "passwordStored": false}
after:
  description: Automatic logon after the task; in check mode, what it would be.
  returned: always
  type: dict
msg:
  description: velmora-cli's own line for the outcome, or its message on failure.
  returned: always
  type: str
rc:
  description: velmora-cli's exit code.
  returned: always
  type: int
new_password_set:
  description: With C(new_password), whether the account was given a new password (never which).
  returned: with new_password, when velmora-cli ran
  type: bool
account_created:
  description: With C(new_password) and C(create), whether the account was made.
  returned: with new_password, when velmora-cli ran
  type: bool
stderr:
  description: velmora-cli's standard error, on failure.
  returned: failure
  type: str
"""
