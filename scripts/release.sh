#!/usr/bin/env bash
# Builds the release preset from scratch and writes
# dist/velmora-<version>-win32.zip: Velmora.exe, velmora-cli.exe, the DSC
# v3 resource manifest velmora.dsc.resource.json beside it, the Ansible
# collection velmora-autologon-<version>.tar.gz, the user guide, the
# licence, the changelog, the build record BUILDINFO.txt and SHA256SUMS,
# then checks the zip with scripts/verify-release.py.
#
#   release.sh [--sign]
#
# --sign also writes dist/velmora-<version>-win32-signed.zip, the same zip
# with both programs signed (scripts/sign-release.sh says with what). The
# unsigned zip is made and left exactly as without --sign.
#
# One commit gives one zip, byte for byte, in any folder: the build carries no
# time or folder (CMakeLists.txt), and the zip's dates come from the commit
# (SOURCE_DATE_EPOCH, else the commit time from git). The version is the
# build's own, from the header CMake generates from project(VERSION). The
# commit the record names is HEAD of the git work tree this script is in, or
# VELMORA_COMMIT for a copy of a commit's tree without git.
set -euo pipefail
cd "$(dirname "$0")/.."

sign=""
case "$*" in
  "") ;;
  --sign) sign=1 ;;
  *) echo "usage: release.sh [--sign]" >&2; exit 2 ;;
esac
fail() { echo "release: $*" >&2; exit 1; }

if [ -n "$sign" ]; then
  # Before the build, so that a release to be signed fails early.
  [ -n "${VELMORA_SIGN_PFX:-}" ] && [ -n "${VELMORA_SIGN_PASSWORD_FILE:-}" ] ||
    fail "--sign needs VELMORA_SIGN_PFX and VELMORA_SIGN_PASSWORD_FILE (see scripts/sign-release.sh)"
  bash scripts/install-deps.sh --release --sign
else
  bash scripts/install-deps.sh --release
fi

modified=""
if [ -n "${VELMORA_COMMIT:-}" ]; then
  commit=$VELMORA_COMMIT
elif [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  commit=$(git rev-parse HEAD)
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release: warning: uncommitted changes; this zip is not the commit's" >&2
    modified=1
  fi
else
  fail "no git work tree here; set VELMORA_COMMIT to the commit this tree holds"
fi
[[ $commit =~ ^[0-9a-f]{40}$ ]] || fail "commit '$commit' is not a full commit id"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit") ||
    fail "no commit time from git; set SOURCE_DATE_EPOCH to the commit time"
fi

build=build/windows-release
start=$(date +%s)
rm -rf "$build"
# The compilers and the linker would take SOURCE_DATE_EPOCH as their time;
# the build is kept free of it, so that only its own flags make it
# reproducible (and the check in scripts/check-reproducible.sh sees a leak).
env -u SOURCE_DATE_EPOCH cmake --preset windows-release >/dev/null
env -u SOURCE_DATE_EPOCH cmake --build --preset windows-release --target Velmora velmora-cli

version=$(sed -n 's/^#define VELMORA_VERSION_STRING "\(.*\)"$/\1/p' \
  "$build/generated/velmora/Version.h")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  fail "version '$version' in $build/generated/velmora/Version.h is not MAJOR.MINOR.PATCH"
grep -q "^## \[$version\]" CHANGELOG.md || fail "CHANGELOG.md has no entry '## [$version]'"
if grep -qi "^## \[$version\] - unreleased" CHANGELOG.md; then
  echo "release: warning: CHANGELOG.md still calls $version unreleased" >&2
fi

programs=("$build/ui/Velmora.exe" "$build/cli/velmora-cli.exe")

# Each program carries only the code it calls: no unwind tables of ours, no
# status, event-log or standard-input code in the window, and no window code
# in velmora-cli. Read from the linker's maps, so weight cannot creep back
# unseen.
python3 tests/package/check-sections.py "$build/ui/Velmora.map" \
  --forbid-object 'velmora_cli_core|LastStartUp|LogonEventQuery|SwitchEventQuery|LastSwitch|Kiosk\.cpp|PasswordSecretRead|AutoLogonState|WantedState|Account\.cpp|Laps\.cpp|Win32NetPlatform|Win32StatusPlatform|Win32AuditPlatform' \
  --forbid-code 'ReadLogonEvents|InputBytesToWide|Utf8ToWide|WideToUtf8|SystemMessage|LsaRetrieveSecret|LsaSecretSize|BootTime|ReadAutoLogonState|VerifyStoredPassword|LogonFailuresAudited|LapsManages|ReadNewestSwitchEvent|AnyValueBelow|EnableSecurityPrivilege|StartUpLogonQuery|AssignedAccessConfigured|SecretIsRestartSignOnToken' ||
  fail "Velmora.exe carries code it never calls"
python3 tests/package/check-sections.py "$build/cli/velmora-cli.map" \
  --forbid-object 'velmora_ui|Form1|FontFallback' ||
  fail "velmora-cli.exe carries code it never calls"
# Linked as C, velmora-cli fails to link when code of ours takes the C++
# library; every object of ours is read for a reference into it as well, so
# that one linked in another way (a -l flag, a static runtime) is seen.
python3 tests/package/check-cxx-references.py i686-w64-mingw32-gcc-nm-posix \
  "$(i686-w64-mingw32-g++-posix -print-file-name=libstdc++.a)" \
  "$build"/cli/libvelmora_cli_core.a "$build"/libvelmora_core.a \
  "$build"/libvelmora_platform_win32.a "$build"/libvelmora_event_query.a \
  "$build"/cli/CMakeFiles/velmora-cli.dir/Main.cpp.obj ||
  fail "velmora-cli.exe takes the C++ library"

# The build record: what a rebuild needs to give the same bytes, and those
# bytes' hashes. Nothing of this machine beyond the tools' versions.
tools=$(bash scripts/toolchain-versions) || fail "toolchain packages missing:"$'\n'"$tools"
record=$build/BUILDINFO.txt
{
  echo "Format: 1.0"
  echo "Source: velmora"
  echo "Version: $version"
  echo "Git-Commit: $commit"
  if [ -n "$modified" ]; then echo "Uncommitted-Changes: yes"; fi
  echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH"
  echo "Build-Architecture: $(dpkg --print-architecture)"
  # The interpreter and zlib that pack the zip, whatever their origin.
  python3 -c 'import platform, zlib
print("Packed-With: Python %s, zlib %s" % (platform.python_version(), zlib.ZLIB_RUNTIME_VERSION))'
  echo "Installed-Build-Depends:"
  sed 's/^/ /; $!s/$/,/' <<<"$tools"
  echo "Checksums-Sha256:"
  for p in "${programs[@]}"; do
    echo " $(sha256sum "$p" | cut -d' ' -f1) $(stat -c %s "$p") $(basename "$p")"
  done
} >"$record"

# The Ansible collection, its tarball as reproducible as the zip.
collection=$build/velmora-autologon-$version.tar.gz
python3 scripts/pack-collection.py --epoch "$SOURCE_DATE_EPOCH" --version "$version" \
  --out "$collection" ansible

mkdir -p dist
zip=dist/velmora-$version-win32.zip
# A signed zip left from an earlier run would not be this build's.
rm -f "dist/velmora-$version-win32-signed.zip"
python3 scripts/pack-release.py --epoch "$SOURCE_DATE_EPOCH" --out "$zip" \
  --guide "docs/使用说明.md" --licence LICENSE --changelog CHANGELOG.md \
  --buildinfo "$record" "${programs[@]}" "$build/cli/velmora.dsc.resource.json" "$collection"
python3 scripts/verify-release.py "$zip" --version "$version"
echo "$zip: $(stat -c %s "$zip") bytes, sha256 $(sha256sum "$zip" | cut -d' ' -f1)," \
  "built in $(($(date +%s) - start)) s"

if [ -n "$sign" ]; then
  bash scripts/sign-release.sh "$zip"
fi
