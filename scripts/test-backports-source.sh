#!/usr/bin/env bash
# Runs scripts/backports-source against sample apt source folders and checks
# the entry it derives: the machine's own Debian mirror, in the format of the
# entry it copies, never another archive's; and that apt reads that entry as
# the backports suite (apt-get --print-uris, nothing fetched). Each case is a folder written
# here, the expected output (or "none": no Debian entry, exit 1).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0

apt_reads() { # folder entry
  local parts=$1/apt-check ext=list
  [[ $2 == Types:* ]] && ext=sources
  mkdir -p "$parts/lists/partial"
  printf '%s\n' "$2" >"$parts/velmora-backports.$ext"
  apt-get -o Dir::Etc::SourceParts="$parts" -o Dir::Etc::SourceList=/dev/null \
    -o Dir::State::Lists="$parts/lists" -o Debug::NoLocking=1 --print-uris update 2>&1 |
    grep -q "/dists/bookworm-backports/InRelease'"
}

# case NAME EXPECTED, then files as PATH CONTENT pairs under the case's folder.
case_() {
  local name=$1 expected=$2
  shift 2
  local dir=$work/$name
  mkdir -p "$dir/sources.list.d"
  while [ $# -gt 0 ]; do
    printf '%s\n' "$2" >"$dir/$1"
    shift 2
  done
  local got rc=0
  got=$("$here/backports-source" "$dir" bookworm) || rc=$?
  [ "$rc" -eq 0 ] || got=none
  if [ "$got" = "$expected" ]; then
    # apt itself must read the entry and fetch the backports suite with it.
    if [ "$got" != none ] && ! apt_reads "$dir" "$got"; then
      echo "FAIL $name: apt does not read the entry as a backports source"
      fails=$((fails + 1))
      return
    fi
    echo "ok   $name"
  else
    echo "FAIL $name"
    echo "  expected: ${expected//$'\n'/$'\n'            }"
    echo "  got:      ${got//$'\n'/$'\n'            }"
    fails=$((fails + 1))
  fi
}

case_ deb822-debian-and-security \
'Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' \
  sources.list.d/debian.sources \
'Types: deb deb-src
# a snapshot of the archive
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'

case_ one-line-with-options \
'deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian/ bookworm-backports main' \
  sources.list \
'# deb http://old.example/debian bookworm main
deb http://mirror.example/debian-security bookworm-security main
deb-src http://mirror.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian/ bookworm main contrib non-free-firmware'

case_ one-line-plain \
'deb https://mirror.example/debian bookworm-backports main' \
  sources.list.d/mirror.list \
'deb https://mirror.example/debian bookworm main # the local mirror'

case_ other-archive-with-own-key-first \
'Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-backports
Components: main' \
  sources.list.d/00-vendor.sources \
'Types: deb
URIs: https://vendor.example/apt
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/vendor.gpg' \
  sources.list.d/10-vendor.list \
'deb [signed-by=/usr/share/keyrings/vendor.gpg] https://vendor.example/apt bookworm main' \
  sources.list.d/debian.sources \
'Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main'

case_ disabled-stanza-skipped \
'Types: deb
URIs: http://second.example/debian
Suites: bookworm-backports
Components: main' \
  sources.list.d/debian.sources \
'Types: deb
URIs: http://first.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://second.example/debian
Suites: bookworm
Components: main'

case_ sources-list-before-folder \
'deb http://first.example/debian bookworm-backports main' \
  sources.list \
'deb http://first.example/debian bookworm main' \
  sources.list.d/aaa.sources \
'Types: deb
URIs: http://second.example/debian
Suites: bookworm
Components: main'

case_ own-backports-entry-ignored none \
  sources.list.d/velmora-backports.list \
'deb http://old.example/debian bookworm main'

case_ only-security-and-updates none \
  sources.list.d/debian.sources \
'Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-updates
Components: main

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main'

case_ source-packages-only none \
  sources.list \
'deb-src http://mirror.example/debian bookworm main'

case_ no-main-component none \
  sources.list \
'deb http://mirror.example/debian bookworm contrib'

case_ no-sources-at-all none

if [ "$fails" -gt 0 ]; then
  echo "test-backports-source: $fails case(s) FAILED"
  exit 1
fi
