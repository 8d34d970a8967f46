#!/bin/sh
# Signs a Windows program or installer in place with an Authenticode
# signature (SHA-256), with osslsigncode:
#   sh scripts/sign-windows.sh [-t TIMESTAMP_URL] PKCS12 PASSWORD_FILE FILE
# PKCS12 holds the certificate and its private key, PASSWORD_FILE the key's
# password on its first line: the password itself is never an argument, so
# no process list shows it. Without -t the signature has no time stamp and
# lasts only as long as the certificate; TIMESTAMP_URL is an RFC 3161
# server's address.
set -eu
timestamp=
if [ $# -ge 2 ] && [ "$1" = -t ]; then
  timestamp=$2
  shift 2
fi
if [ $# -ne 3 ]; then
  echo "usage: $0 [-t TIMESTAMP_URL] PKCS12 PASSWORD_FILE FILE" >&2
  exit 2
fi
pkcs12=$1
password=$2
file=$3
for f in "$pkcs12" "$password" "$file"; do
  if [ ! -r "$f" ]; then
    echo "$0: cannot read $f" >&2
    exit 1
  fi
done

signed="$file.signed"
rm -f "$signed"
trap 'rm -f "$signed"' EXIT
set -- -pkcs12 "$pkcs12" -readpass "$password" -h sha256 -n "字桥" \
  -in "$file" -out "$signed"
if [ -n "$timestamp" ]; then
  set -- "$@" -ts "$timestamp"
fi
# osslsigncode says "Succeeded" on standard output: only its errors are
# shown, with the file they concern.
if ! out=$(osslsigncode sign "$@" 2>&1); then
  printf '%s: signing %s failed:\n%s\n' "$0" "$file" "$out" >&2
  exit 1
fi
mv -f "$signed" "$file"
