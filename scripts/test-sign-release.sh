#!/usr/bin/env bash
# test-sign-release.sh GOOD_ZIP
# Signs a copy of a release zip with a throwaway certificate made here
# (scripts/throwaway-cert.sh) and checks: the signed programs verify with
# osslsigncode against that certificate; removing their signatures gives the
# unsigned programs back; the unsigned zip is left as it was; the password
# reaches osslsigncode only as a file, never in an argument or the output;
# under Wine velmora-cli.exe --help still answers and Velmora.exe still opens
# its window and closes when asked; a wrong password, a time-stamp server that
# does not answer, and a removal that does not give the bytes back, fail
# without leaving a signed zip or anything else in the zip's folder.
#
# Wine runs in the windows build's prefix (which scripts/test.sh makes anew
# each run), on $DISPLAY or on a virtual display of its own.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
good=$(readlink -f "$1")
prefix=$root/build/windows/wineprefix

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
ok() { echo "ok   $*"; }
bad() { echo "FAIL $*"; failures=$((failures + 1)); }

# What signing needs, when this runs on its own.
bash "$here/install-deps.sh" --release --sign || exit 1
bash "$here/throwaway-cert.sh" "$work/cert"
password=$(cat "$work/cert/password")
mkdir -p "$work/dist" "$work/unsigned"
zip=$work/dist/$(basename "$good")
signed=${zip%.zip}-signed.zip
cp "$good" "$zip"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$zip" "$work/unsigned"
sha_before=$(sha256sum <"$zip")

# osslsigncode as seen by sign-release.sh: its arguments written down, and
# on request a removal that does not give the bytes back.
real=$(command -v osslsigncode)
mkdir "$work/bin"
cat >"$work/bin/osslsigncode" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$work/osslsigncode.args"
if [ "\$1" = remove-signature ] && [ -n "\${BREAK_REMOVAL:-}" ]; then
  "$real" "\$@" || exit
  out=\$(printf '%s\n' "\$@" | sed -n '/^-out\$/{n;p}')
  printf x >>"\$out"
  exit 0
fi
exec "$real" "\$@"
EOF
chmod +x "$work/bin/osslsigncode"

sign() { # password-file [environment...]
  env PATH="$work/bin:$PATH" VELMORA_SIGN_PFX="$work/cert/cert.pfx" \
    VELMORA_SIGN_PASSWORD_FILE="$1" "${@:2}" bash "$here/sign-release.sh" "$zip" \
    >"$work/out" 2>&1
}
same_folder() { [ "$(ls -A "$work/dist")" = "$(basename "$zip")" ]; }

# Signing without a certificate stops the release before it builds.
if env -u VELMORA_SIGN_PFX -u VELMORA_SIGN_PASSWORD_FILE bash "$here/release.sh" --sign \
  >"$work/out" 2>&1; then
  bad "release.sh --sign without a certificate succeeded"
elif grep -q "needs VELMORA_SIGN_PFX" "$work/out"; then
  ok "release.sh --sign without a certificate stops at once"
else
  bad "release.sh --sign without a certificate: $(tail -n 3 "$work/out")"
fi

# A wrong password, with a signed zip of an earlier run in the folder.
echo "an earlier signed zip" >"$signed"
if sign "$work/cert/wrong-password"; then
  bad "signing with a wrong password succeeded"
elif [ -e "$signed" ] || ! same_folder; then
  bad "a wrong password left files behind: $(ls -A "$work/dist")"
else
  ok "a wrong password fails and leaves nothing: $(grep -m1 'sign-release:' "$work/out")"
fi

# A removal that does not give the unsigned bytes back.
if sign "$work/cert/password" BREAK_REMOVAL=1; then
  bad "signing passed although removing the signature changed the bytes"
elif [ -e "$signed" ] || ! same_folder; then
  bad "a failed removal check left files behind: $(ls -A "$work/dist")"
elif ! grep -q "does not give back the unsigned bytes" "$work/out"; then
  bad "a failed removal check without its reason: $(tail -n 3 "$work/out")"
else
  ok "removal that changes the bytes fails the signing"
fi

# A time-stamp server that does not answer: asked for, and the signing fails.
rm -f "$work/osslsigncode.args"
if sign "$work/cert/password" VELMORA_SIGN_TIMESTAMP_URL=http://127.0.0.1:1/; then
  bad "signing passed with a time-stamp server that does not answer"
elif [ -e "$signed" ] || ! same_folder; then
  bad "a failed time stamp left files behind: $(ls -A "$work/dist")"
elif ! grep -q -- "-ts http://127.0.0.1:1/" "$work/osslsigncode.args"; then
  bad "the time-stamp server was not handed to osslsigncode: $(cat "$work/osslsigncode.args")"
else
  ok "an unanswered time-stamp server fails the signing"
fi

# The real signing.
rm -f "$work/osslsigncode.args"
if ! sign "$work/cert/password"; then
  bad "signing failed: $(tail -n 5 "$work/out")"
  echo "test-sign-release: $failures case(s) FAILED"
  exit 1
fi
ok "signed: $(tail -n 1 "$work/out")"
grep -q "signed by CN=Velmora Throwaway Test Signer" "$work/out" ||
  bad "the signer is not named: $(tail -n 1 "$work/out")"
[ "$(sha256sum <"$zip")" = "$sha_before" ] && ok "the unsigned zip is unchanged" ||
  bad "signing changed the unsigned zip"
python3 "$here/verify-release.py" "$signed" >"$work/verify" 2>&1 &&
  ok "verify-release accepts the signed zip" || bad "verify-release: $(cat "$work/verify")"
if grep -q -- '-readpass' "$work/osslsigncode.args" &&
  ! grep -qE -- '(^| )-pass( |$)' "$work/osslsigncode.args"; then
  ok "the password goes to osslsigncode as a file"
else
  bad "osslsigncode was called without -readpass, or with -pass"
fi
if grep -q -- "-ts" "$work/osslsigncode.args"; then
  bad "a time stamp asked for without VELMORA_SIGN_TIMESTAMP_URL"
fi
if grep -qF "$password" "$work/osslsigncode.args" "$work/out"; then
  bad "the password shows in an argument or the output"
fi

mkdir "$work/signed" "$work/stripped"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$signed" "$work/signed"
for exe in Velmora.exe velmora-cli.exe; do
  if osslsigncode verify -CAfile "$work/cert/cert.pem" -in "$work/signed/$exe" \
    >"$work/verify" 2>&1; then
    ok "$exe: the signature verifies"
  else
    bad "$exe: the signature does not verify: $(tail -n 3 "$work/verify")"
  fi
  cmp -s "$work/signed/$exe" "$work/unsigned/$exe" && bad "$exe: not signed"
  osslsigncode remove-signature -in "$work/signed/$exe" -out "$work/stripped/$exe" \
    >/dev/null 2>&1
  cmp -s "$work/stripped/$exe" "$work/unsigned/$exe" &&
    ok "$exe: without its signature, the unsigned bytes" ||
    bad "$exe: removing the signature does not give the unsigned bytes"
done

# The signed programs still run.
version=$(basename "$good" | sed 's/^velmora-\(.*\)-win32\.zip$/\1/')
rc=0
LANG=C.UTF-8 LC_ALL=C.UTF-8 "$here/wine-run" "$prefix" "$work/signed/velmora-cli.exe" --help \
  >"$work/help" 2>"$work/help.err" || rc=$?
if [ "$rc" = 0 ] && grep -q "^velmora-cli $version" "$work/help" &&
  grep -q "velmora-cli status" "$work/help"; then
  ok "signed velmora-cli.exe --help: exit 0 and the usage"
else
  bad "signed velmora-cli.exe --help: exit $rc: $(head -c 400 "$work/help" "$work/help.err")"
fi
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:$((200 + RANDOM % 300))
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
fi
"$here/wine-run" "$prefix" "$work/signed/Velmora.exe" >"$work/window.log" 2>&1 &
wine=$!
if python3 "$here/close-x-window.py" "Velmora  - velmora.example" 120 >"$work/window" 2>&1; then
  for _ in $(seq 1 600); do
    kill -0 "$wine" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$wine" 2>/dev/null; then
    bad "signed Velmora.exe showed its window but did not end when asked to close"
  elif wait "$wine"; then
    ok "signed Velmora.exe opens its window and ends when asked to close"
  else
    bad "signed Velmora.exe ended with an error: $(tail -n 5 "$work/window.log")"
  fi
else
  bad "signed Velmora.exe under Wine: $(cat "$work/window" "$work/window.log")"
fi
if kill -0 "$wine" 2>/dev/null; then
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  wait "$wine"
fi

if [ "$failures" -gt 0 ]; then
  echo "test-sign-release: $failures case(s) FAILED"
  exit 1
fi
