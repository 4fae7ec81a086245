#!/usr/bin/env bash
# Builds the release preset from scratch and writes
# dist/velmora-<version>-win32.zip: Velmora.exe, velmora-cli.exe when the
# build has it, the user guide, the licence and SHA256SUMS, then checks the
# zip with scripts/verify-release.py.
#
# One commit gives one zip, byte for byte, in any folder: the build carries no
# time or folder (CMakeLists.txt), and the zip's dates come from the commit
# (SOURCE_DATE_EPOCH, else the commit time from git). The version is the
# build's own, from the header CMake generates from project(VERSION).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) || {
    echo "release: no git history here; set SOURCE_DATE_EPOCH to the commit time" >&2
    exit 1
  }
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release: warning: uncommitted changes; this zip is not the commit's" >&2
  fi
fi

build=build/windows-release
start=$(date +%s)
rm -rf "$build"
# The compilers and the linker would take SOURCE_DATE_EPOCH as their time;
# the build is kept free of it, so that only its own flags make it
# reproducible (and the check in scripts/check-reproducible.sh sees a leak).
env -u SOURCE_DATE_EPOCH cmake --preset windows-release >/dev/null
targets=(Velmora)
# The command-line companion ships once the build defines it.
if ninja -C "$build" -t query velmora-cli >/dev/null 2>&1; then
  targets+=(velmora-cli)
fi
env -u SOURCE_DATE_EPOCH cmake --build --preset windows-release --target "${targets[@]}"

version=$(sed -n 's/^#define VELMORA_VERSION_STRING "\(.*\)"$/\1/p' \
  "$build/generated/velmora/Version.h")
[ -n "$version" ] || { echo "release: no version in $build/generated/velmora/Version.h" >&2; exit 1; }

programs=("$build/ui/Velmora.exe")
[[ " ${targets[*]} " == *" velmora-cli "* ]] && programs+=("$build/cli/velmora-cli.exe")

mkdir -p dist
zip=dist/velmora-$version-win32.zip
python3 scripts/pack-release.py --epoch "$SOURCE_DATE_EPOCH" --out "$zip" \
  --guide "docs/使用说明.md" --licence LICENSE "${programs[@]}"
python3 scripts/verify-release.py "$zip" --version "$version"
echo "$zip: $(stat -c %s "$zip") bytes, sha256 $(sha256sum "$zip" | cut -d' ' -f1)," \
  "built in $(($(date +%s) - start)) s"
