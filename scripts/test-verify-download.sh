#!/usr/bin/env bash
# test-verify-download.sh GOOD_ZIP
# Shows that scripts/verify-download.sh tells a download built from its
# source from one that is not. GOOD_ZIP is a release zip of a commit this
# repository has: the one scripts/check-reproducible.sh leaves in
# build/release-check/ names HEAD, or with uncommitted changes the stash
# commit that holds them, so the test works on a clean clone and in a work
# tree with local changes alike.
#
# One real rebuild serves the zips that must verify: GOOD_ZIP, a signed copy
# (throwaway certificate) and a copy whose record names another CMake
# (a warning, not a failure). A copy with one changed byte in velmora-cli.exe
# and checksums made to match must fail, naming that program, against
# GOOD_ZIP taken as the rebuild (--rebuilt). A record naming a commit this
# repository lacks, and a zip without a record, fail before any build.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
good=$(readlink -f "$1")
name=$(basename "$good")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ok() { echo "ok   $*"; }
bad() { echo "FAIL $*"; failures=$((failures + 1)); }
has() { grep -qF -- "$2" "$1"; }

# Copies of GOOD_ZIP, each in a folder of its own, with its name.
variant() { # folder python-code-on-files
  mkdir -p "$work/$1"
  python3 - "$good" "$work/$1/$name" "$2" <<'EOF'
import hashlib, re, sys, zipfile
src, out, code = sys.argv[1:]
with zipfile.ZipFile(src) as z:
    infos = z.infolist()
    files = {i.filename: z.read(i) for i in infos}
exec(code)
def record_sums():
    text = files["BUILDINFO.txt"].decode("ascii")
    for n in ("Velmora.exe", "velmora-cli.exe"):
        d = files[n]
        text = re.sub(r"^ [0-9a-f]{64} \d+ %s\r$" % re.escape(n),
                      " %s %d %s\r" % (hashlib.sha256(d).hexdigest(), len(d), n), text,
                      flags=re.M)
    files["BUILDINFO.txt"] = text.encode("ascii")
if "BUILDINFO.txt" in files:
    record_sums()
files["SHA256SUMS"] = "".join("%s  %s\n" % (hashlib.sha256(d).hexdigest(), n)
                              for n, d in sorted(files.items()) if n != "SHA256SUMS").encode()
with zipfile.ZipFile(out, "w") as z:
    for i in infos:
        if i.filename in files:
            z.writestr(i, files[i.filename])
EOF
}

# What signing needs, when this runs on its own.
bash "$here/install-deps.sh" --release --sign || exit 1
variant changed '
d = bytearray(files["velmora-cli.exe"]); d[len(d) // 2] ^= 0x01
files["velmora-cli.exe"] = bytes(d)'
variant other-tools '
files["BUILDINFO.txt"] = re.sub(rb"^ cmake \(= [^)]*\)", b" cmake (= 0.0-other)",
                                files["BUILDINFO.txt"], count=1, flags=re.M)'
variant no-commit '
files["BUILDINFO.txt"] = re.sub(rb"^Git-Commit: [0-9a-f]{40}",
                                b"Git-Commit: " + hashlib.sha1(b"no such commit").hexdigest().encode(),
                                files["BUILDINFO.txt"], count=1, flags=re.M)'
variant no-record 'del files["BUILDINFO.txt"]'
mkdir -p "$work/signed"
cp "$good" "$work/signed/$name"
bash "$here/throwaway-cert.sh" "$work/cert"
VELMORA_SIGN_PFX=$work/cert/cert.pfx VELMORA_SIGN_PASSWORD_FILE=$work/cert/password \
  bash "$here/sign-release.sh" "$work/signed/$name" >"$work/sign.log" 2>&1 ||
  bad "cannot make the signed copy: $(tail -n 3 "$work/sign.log")"
signed=$work/signed/${name%.zip}-signed.zip

verify() { # log [arguments...]
  local log=$1
  shift
  bash "$here/verify-download.sh" "$@" >"$log" 2>&1
}

# Fails before a build: a commit the repository lacks.
verify "$work/no-commit.log" "$work/no-commit/$name"
rc=$?
if [ "$rc" = 2 ] && has "$work/no-commit.log" "does not have" &&
  has "$work/no-commit.log" "git fetch" && ! has "$work/no-commit.log" "building"; then
  ok "a commit the repository lacks: $(grep -m1 'verify-download:' "$work/no-commit.log" | cut -c1-110)..."
else
  bad "a commit the repository lacks: exit $rc: $(cat "$work/no-commit.log")"
fi
verify "$work/no-record.log" "$work/no-record/$name"
rc=$?
if [ "$rc" = 2 ] && has "$work/no-record.log" "no BUILDINFO.txt" &&
  ! has "$work/no-record.log" "building"; then
  ok "a zip without a build record refused"
else
  bad "a zip without a build record: exit $rc: $(cat "$work/no-record.log")"
fi

# One rebuild for the three that must verify.
start=$(date +%s)
verify "$work/same.log" "$good" "$signed" "$work/other-tools/$name"
rc=$?
echo "     (verify-download with one rebuild took $(($(date +%s) - start)) s)"
section() { # zip: its lines in the log
  sed -n "\\|^$1:\$|,\\|^  \\(NOT \\)\\?VERIFIED|p" "$2"
}
section "$good" "$work/same.log" >"$work/good.part"
section "$signed" "$work/same.log" >"$work/signed.part"
section "$work/other-tools/$name" "$work/same.log" >"$work/tools.part"
cmake_here=$(grep -m1 '^cmake ' <(bash "$here/toolchain-versions") | sed 's/^cmake (= \(.*\))$/\1/')
if [ "$rc" = 0 ] && [ "$(grep -c '^  building\|^verify-download: building' "$work/same.log")" = 1 ] &&
  has "$work/good.part" "same:      Velmora.exe" &&
  has "$work/good.part" "same:      velmora-cli.exe" &&
  has "$work/good.part" "  VERIFIED" &&
  has "$work/signed.part" "same:      Velmora.exe, its signature removed" &&
  has "$work/signed.part" "same:      velmora-cli.exe, its signature removed" &&
  has "$work/signed.part" "signed by: CN=Velmora Throwaway Test Signer" &&
  has "$work/signed.part" "  VERIFIED" &&
  has "$work/tools.part" "warning: cmake is $cmake_here here, 0.0-other in the build record" &&
  has "$work/tools.part" "  VERIFIED"; then
  ok "the zip, its signed copy and a record of other tools verify against one rebuild"
else
  bad "verifying against a rebuild: exit $rc:"$'\n'"$(cat "$work/same.log")"
fi

# A changed program, against the good zip as the rebuild.
verify "$work/changed.log" --rebuilt "$good" "$work/changed/$name" "$good"
rc=$?
section "$work/changed/$name" "$work/changed.log" >"$work/changed.part"
section "$good" "$work/changed.log" >"$work/good.part"
if [ "$rc" = 1 ] && has "$work/changed.part" "DIFFERENT: velmora-cli.exe" &&
  has "$work/changed.part" "same:      Velmora.exe" &&
  has "$work/changed.part" "NOT VERIFIED" && has "$work/good.part" "  VERIFIED" &&
  ! has "$work/changed.log" "building"; then
  ok "a changed byte in velmora-cli.exe: $(grep -m1 'DIFFERENT: velmora-cli' "$work/changed.part" | cut -c1-60)..."
else
  bad "a changed byte in velmora-cli.exe: exit $rc:"$'\n'"$(cat "$work/changed.log")"
fi

if [ "$failures" -gt 0 ]; then
  echo "test-verify-download: $failures case(s) FAILED"
  exit 1
fi
