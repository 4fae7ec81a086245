#!/usr/bin/env bash
# Builds the release twice from copies of the committed tree (plus any
# uncommitted changes to tracked files), in two temporary folders of different
# names and depths, at different times, under different time zones and
# umasks, and fails unless the programs and the zips are the same byte for
# byte. Then checks the zip with scripts/verify-release.py and shows that the
# verifier refuses faulty zips. Leaves the zip in build/release-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

rev=$(git stash create)
what="HEAD plus uncommitted changes"
[ -n "$rev" ] || { rev=HEAD; what=HEAD; }
# The build record names the commit built: with uncommitted changes, the
# stash commit that holds them, which this repository has (and so
# scripts/verify-download.sh can rebuild it here).
commit=$(git rev-parse "$rev^{commit}")
epoch=$(git log -1 --format=%ct HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
one=$work/one/velmora
two=$work/second/copy/of-velmora

same=1
# A failed release (its own check included) fails this one, but the two
# builds are still compared for what they made.
build() { # folder time-zone umask
  mkdir -p "$1"
  git archive "$rev" | tar -x -C "$1"
  if ! (cd "$1" && umask "$3" && TZ=$2 SOURCE_DATE_EPOCH=$epoch VELMORA_COMMIT=$commit \
    bash scripts/release.sh) \
    >"$1.log" 2>&1; then
    tail -n 20 "$1.log" >&2
    echo "check-reproducible: release build in $1 failed" >&2
    same=
  fi
}
echo "check-reproducible: building $what twice"
build "$one" UTC 022
sleep 1 # a time stamp that leaks must differ
build "$two" Asia/Shanghai 077

compare() {
  if [ ! -f "$one/$1" ] || [ ! -f "$two/$1" ]; then
    echo "check-reproducible: $1 missing from one of the builds" >&2
    same=
  elif ! cmp -s "$one/$1" "$two/$1"; then
    echo "check-reproducible: $1 DIFFERS between the two builds:" >&2
    cmp -l "$one/$1" "$two/$1" | head -n 8 >&2 || true
    same=
  else
    echo "  same: $1 ($(stat -c %s "$one/$1") bytes)"
  fi
}
zips=$( (cd "$one/dist" && ls; cd "$two/dist" && ls; true) 2>/dev/null | sort -u | sed "s|^|dist/|")
if [ -z "$zips" ]; then
  echo "check-reproducible: neither build made a zip" >&2
  same=
fi
for f in build/windows-release/ui/Velmora.exe build/windows-release/cli/velmora-cli.exe \
  build/windows-release/BUILDINFO.txt $zips; do
  compare "$f"
done
if [ -z "$same" ]; then
  echo "check-reproducible: FAILED: two release builds of one commit differ or did not finish" >&2
  exit 1
fi

rm -rf "$root/build/release-check"
mkdir -p "$root/build/release-check"
for zip in "$one"/dist/*.zip; do
  cp "$zip" "$root/build/release-check/"
  zip=$root/build/release-check/$(basename "$zip")
  python3 scripts/verify-release.py "$zip"
  python3 scripts/test-verify-release.py "$zip"
  echo "check-reproducible: ok, $(basename "$zip") sha256 $(sha256sum "$zip" | cut -d' ' -f1)"
done
