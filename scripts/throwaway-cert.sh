#!/usr/bin/env bash
# throwaway-cert.sh DIR
# Makes a code-signing certificate for the tests, valid for two days and
# trusted by nothing: DIR/cert.pem (the self-signed certificate, to verify
# with), DIR/cert.pfx (PKCS#12, key and certificate) locked with a random
# password in DIR/password, and DIR/wrong-password. Nothing of it is kept.
set -euo pipefail
dir=$1
mkdir -p "$dir"
umask 077
openssl rand -hex 24 >"$dir/password"
openssl rand -hex 24 >"$dir/wrong-password"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 \
  -subj "/CN=Velmora Throwaway Test Signer/O=Velmora Tests" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=critical,digitalSignature" \
  -addext "basicConstraints=critical,CA:FALSE" \
  -keyout "$dir/key.pem" -out "$dir/cert.pem" >/dev/null 2>&1
openssl pkcs12 -export -in "$dir/cert.pem" -inkey "$dir/key.pem" -out "$dir/cert.pfx" \
  -passout "file:$dir/password"
rm -f "$dir/key.pem"
