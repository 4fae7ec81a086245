#!/usr/bin/env bash
# verify-download.sh [--rebuilt REBUILT_ZIP] ZIP...
# Checks downloaded release zips against their source, on Debian 12: reads
# each zip's build record (BUILDINFO.txt), builds the commit it names in a
# temporary git worktree of this repository with the record's
# SOURCE_DATE_EPOCH (scripts/release.sh of that commit), and prints for each
# program whether the download's bytes are the rebuild's. A signed zip is
# compared with its signatures removed (osslsigncode remove-signature), and
# its signer is named. Zips of one commit share one rebuild.
#
# --rebuilt compares with a zip already rebuilt from the same commit instead
# of building again.
#
# Installs only what the rebuild needs (scripts/install-deps.sh --release;
# osslsigncode and openssl for a signed zip). Warns when a tool's version
# differs from the record's. Exit 0: every program the same; 1: a
# difference; 2: a zip that cannot be checked (no record, a commit this
# repository does not have).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
fail() { echo "verify-download: $*" >&2; exit 2; }
usage() { echo "usage: verify-download.sh [--rebuilt REBUILT_ZIP] ZIP..." >&2; exit 2; }

rebuilt=""
if [ "${1:-}" = "--rebuilt" ]; then
  [ $# -ge 2 ] || usage
  rebuilt=$2
  shift 2
fi
[ $# -ge 1 ] || usage
case $1 in -*) usage ;; esac

git -C "$root" rev-parse --git-dir >/dev/null 2>&1 ||
  fail "$root is not a git clone; clone the repository and run this script from it"
bash "$here/install-deps.sh" --release

# Every record first: a zip that cannot be checked stops it before a build.
declare -A commit_of epoch_of
signed=0
for zip in "$@" ${rebuilt:+"$rebuilt"}; do
  [ -f "$zip" ] || fail "$zip: no such file"
  read -r commit epoch is_signed < <(python3 "$here/compare-download.py" --record "$zip") ||
    exit 2
  [ -n "${commit:-}" ] || exit 2
  if ! git -C "$root" cat-file -e "$commit^{commit}" 2>/dev/null; then
    fail "$zip: built from commit $commit, which this repository ($root) does not" \
      "have; fetch it first (git fetch origin, or git fetch --all --tags) or clone" \
      "the repository the release came from"
  fi
  commit_of[$zip]=$commit
  epoch_of[$zip]=$epoch
  [ "$is_signed" = 0 ] || signed=1
done
if [ "$signed" = 1 ]; then
  bash "$here/install-deps.sh" --release --sign
fi

work=$(mktemp -d)
worktrees=()
cleanup() {
  for w in "${worktrees[@]}"; do
    git -C "$root" worktree remove --force "$w" >/dev/null 2>&1 || true
  done
  git -C "$root" worktree prune >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# One rebuild per commit and date.
declare -A rebuild_of
for zip in "$@"; do
  key="${commit_of[$zip]} ${epoch_of[$zip]}"
  if [ -n "$rebuilt" ]; then
    [ "$key" = "${commit_of[$rebuilt]} ${epoch_of[$rebuilt]}" ] ||
      fail "$rebuilt is a build of ${commit_of[$rebuilt]}, $zip of ${commit_of[$zip]}" \
        "(or of another date)"
    rebuild_of[$key]=$rebuilt
  fi
  [ -z "${rebuild_of[$key]:-}" ] || continue
  src=$work/src-${#worktrees[@]}
  git -C "$root" worktree add --detach --quiet "$src" "${commit_of[$zip]}"
  worktrees+=("$src")
  echo "verify-download: building ${commit_of[$zip]} (SOURCE_DATE_EPOCH=${epoch_of[$zip]})"
  start=$(date +%s)
  if ! (cd "$src" && env -u VELMORA_COMMIT SOURCE_DATE_EPOCH="${epoch_of[$zip]}" \
    bash scripts/release.sh) >"$src.log" 2>&1; then
    tail -n 20 "$src.log" >&2
    fail "the rebuild of ${commit_of[$zip]} failed"
  fi
  made=("$src"/dist/velmora-*-win32.zip)
  [ -f "${made[0]}" ] || fail "the rebuild of ${commit_of[$zip]} made no zip"
  echo "verify-download: rebuilt in $(($(date +%s) - start)) s"
  rebuild_of[$key]=${made[0]}
done

rc=0
for zip in "$@"; do
  echo "$zip:"
  verdict=0
  python3 "$here/verify-release.py" "$zip" >/dev/null 2>"$work/verify.log" || {
    sed 's/^/  /' "$work/verify.log"
    verdict=1
  }
  python3 "$here/compare-download.py" "$zip" "${rebuild_of[${commit_of[$zip]} ${epoch_of[$zip]}]}" ||
    verdict=$?
  if [ "$verdict" = 0 ]; then
    echo "  VERIFIED: the same as a build of ${commit_of[$zip]}"
  else
    echo "  NOT VERIFIED: differs from a build of ${commit_of[$zip]}"
    rc=1
  fi
done
exit "$rc"
