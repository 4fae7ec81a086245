#!/usr/bin/env bash
# sign-release.sh ZIP
# Signs the programs of a release zip (Authenticode, SHA-256, osslsigncode)
# and writes the signed zip beside it: velmora-<version>-win32-signed.zip,
# with the same texts and build record (whose hashes are those of the
# unsigned programs) and SHA256SUMS of its own. The unsigned zip is only read.
# scripts/release.sh --sign runs this after the build.
#
# The certificate, never from the repository or a command line:
#   VELMORA_SIGN_PFX             a PKCS#12 file with the key and certificate
#   VELMORA_SIGN_PASSWORD_FILE   a file whose first line is its password
#                                (osslsigncode -readpass reads it itself)
#   VELMORA_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamp server (optional);
#                                without it the signature has no time stamp
#                                and Windows stops trusting it when the
#                                certificate expires
#
# Every signed program must give back the unsigned bytes exactly when its
# signature is removed: that is how a signed download is checked against a
# rebuild. Anything that fails leaves no signed zip behind.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "sign-release: $*" >&2; exit 1; }

[ $# -eq 1 ] && [[ $1 == *-win32.zip ]] || {
  echo "usage: sign-release.sh dist/velmora-<version>-win32.zip" >&2
  exit 2
}
zip=$1
signed=${zip%.zip}-signed.zip
pfx=${VELMORA_SIGN_PFX:-}
password_file=${VELMORA_SIGN_PASSWORD_FILE:-}
[ -n "$pfx" ] && [ -f "$pfx" ] && [ -r "$pfx" ] ||
  fail "VELMORA_SIGN_PFX must name a readable PKCS#12 file"
[ -n "$password_file" ] && [ -f "$password_file" ] && [ -r "$password_file" ] ||
  fail "VELMORA_SIGN_PASSWORD_FILE must name a readable file holding the password"
[ -f "$zip" ] || fail "$zip: no such file"
if ! command -v osslsigncode >/dev/null || ! command -v openssl >/dev/null; then
  bash "$here/install-deps.sh" --release --sign
fi

work=$(mktemp -d)
finished=""
cleanup() {
  rm -rf "$work"
  [ -n "$finished" ] || rm -f "$signed" "$signed.part"
}
trap cleanup EXIT
rm -f "$signed"

mkdir "$work/unsigned" "$work/signed" "$work/check"
python3 - "$zip" "$work/unsigned" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        if name.lower().endswith(".exe"):
            z.extract(name, sys.argv[2])
EOF

timestamp=()
if [ -n "${VELMORA_SIGN_TIMESTAMP_URL:-}" ]; then
  timestamp=(-ts "$VELMORA_SIGN_TIMESTAMP_URL")
fi
for exe in "$work"/unsigned/*.exe; do
  name=$(basename "$exe")
  if ! osslsigncode sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 \
    -n Velmora -i https://velmora.example "${timestamp[@]}" \
    -in "$exe" -out "$work/signed/$name" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    fail "signing $name failed: a wrong password, a key that cannot sign code, or no" \
      "answer from the time-stamp server"
  fi
  osslsigncode remove-signature -in "$work/signed/$name" -out "$work/check/$name" \
    >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "cannot remove the signature of $name"; }
  cmp -s "$exe" "$work/check/$name" ||
    fail "$name: removing the signature does not give back the unsigned bytes"
done

python3 "$here/pack-release.py" --like "$zip" --out "$signed" "$work"/signed/*.exe >/dev/null
python3 "$here/verify-release.py" "$signed"
signer=$(python3 "$here/compare-download.py" --signer "$work/signed/Velmora.exe")
finished=1
echo "$signed: signed by $signer," \
  "sha256 $(sha256sum "$signed" | cut -d' ' -f1)"
