#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, as root or through
# sudo. Safe to run again: it only adds what is missing.
#
#   install-deps.sh [--build | --release] [--sign]
#
# --build: only what configuring and building the test presets needs, so the
# rest (Wine, the display, fonts) can arrive while they build.
# --release: only what a release build needs (scripts/release.sh and
# scripts/verify-download.sh): no Wine, no test tools, no emulator.
# --sign: osslsigncode and openssl as well, for signing a release or checking
# a signed one.
set -euo pipefail

build=""
release=""
sign=""
for arg in "$@"; do
  case $arg in
    --build) build=1 ;;
    --release) release=1 ;;
    --sign) sign=1 ;;
    *) echo "usage: install-deps.sh [--build | --release] [--sign]" >&2; exit 2 ;;
  esac
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# The builds: configuring looks for clang-tidy and cppcheck and for
# RapidJSON, velmora-cli's JSON reader; python3 for the release zip and
# the benchmark report, with its YAML parser for the check of the Windows
# workflow; git for the release's date.
packages=(cmake ninja-build g++ googletest libgtest-dev g++-mingw-w64-i686 clang
  libclang-rt-14-dev clang-tidy cppcheck python3 python3-yaml git rapidjson-dev)
# The tests: Wine and its display, and signing a release. The x86-64 cross
# compiler is for the benchmark's reference build. ansible-core (the engine
# alone: without --no-install-recommends apt would add the "ansible" bundle
# and its vendors' collections) runs the collection's playbooks, and
# python3-jsonschema validates against Microsoft's DSC schemas.
if [ -z "$build" ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 wine32:i386 xvfb fonts-wqy-zenhei
    locales imagemagick osslsigncode openssl ansible-core python3-jsonschema)
fi

# A release build: the cross compiler (its -posix variant, the one the
# toolchain file names), CMake and Ninja, RapidJSON, python3 to pack and
# check the zip, ansible-core's ansible-galaxy to build the collection, git
# for the commit the build record names.
if [ -n "$release" ]; then
  packages=(cmake ninja-build g++-mingw-w64-i686-posix rapidjson-dev python3
    ansible-core git)
fi
if [ -n "$sign" ]; then
  packages+=(osslsigncode openssl)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  # Wine's 32-bit half comes from the i386 architecture.
  if [ -z "$release$build" ]; then
    dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The rest is for the tests under Wine.
if [ -n "$release$build" ]; then
  exit 0
fi

# Chinese UI tests run with the ANSI code page 936, which Wine takes from a
# zh_CN locale.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  $SUDO sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi

# Wine runs a 32-bit program through its 32-bit Unix loader. Some kernels
# (certain VMs) cannot execute 32-bit ELF at all; there the loader runs under
# qemu-user. Bookworm's qemu 7.2 takes about a minute to start Wine that
# way, the backported qemu a fraction of a second.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  if ! dpkg --compare-versions "$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || echo 0)" ge 1:8; then
    # Backports from the Debian mirror this machine already uses.
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    entry=$(bash "$(dirname "$0")/backports-source" /etc/apt "$codename") || {
      echo "no Debian $codename entry in the apt sources to take backports from" >&2
      exit 1
    }
    case $entry in Types:*) ext=sources old=list ;; *) ext=list old=sources ;; esac
    list=/etc/apt/sources.list.d/velmora-backports
    $SUDO rm -f "$list.$old"
    if [ "$(cat "$list.$ext" 2>/dev/null)" != "$entry" ]; then
      printf '%s\n' "$entry" | $SUDO tee "$list.$ext" >/dev/null
    fi
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends -t "$codename-backports" qemu-user-static
  fi
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    $SUDO mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && echo -1 | $SUDO tee /proc/sys/fs/binfmt_misc/qemu-i386 >/dev/null
  qemu=$(command -v qemu-i386-static || command -v qemu-i386)
  printf '%s' ":qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:${qemu}:F" |
    $SUDO tee /proc/sys/fs/binfmt_misc/register >/dev/null
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 || { echo "cannot run 32-bit programs" >&2; exit 1; }
fi
