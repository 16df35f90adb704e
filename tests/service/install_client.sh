#!/usr/bin/env bash
# install_client.sh: installs the LibreTranslate client that client_test.sh
# runs against kezd (the npm package libretranslate, at the version of
# client/package.json, exactly as client/package-lock.json holds it) into
# BUILD_DIR/service-client, out of the source tree.
#
#   install_client.sh BUILD_DIR
#
# Exit status 0 when installed, and also when it cannot be (npm missing, or
# the npm registry out of reach): it then says so, and the client test is
# skipped with that reason; 1 when npm reaches the registry and still fails;
# 2 for a usage error.
set -euo pipefail

if (($# != 1)); then
  echo "usage: install_client.sh BUILD_DIR" >&2
  exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mkdir -p "$1/service-client"
dest=$(cd "$1/service-client" && pwd)

if ! command -v npm >/dev/null; then
  echo "install_client.sh: npm is not installed (Debian package npm): client not installed"
  exit 0
fi
cp "$HERE/client/package.json" "$HERE/client/package-lock.json" "$dest/"
cd "$dest"
if ! npm ping --fetch-timeout=15000 --fetch-retries=1 >/dev/null 2>&1; then
  # What an earlier run installed from the same lock will do.
  if [[ -d node_modules ]] && cmp -s package-lock.json installed-lock.json; then
    echo "install_client.sh: the npm registry cannot be reached; the client installed before is kept"
    exit 0
  fi
  echo "install_client.sh: the npm registry cannot be reached: client not installed"
  rm -rf node_modules installed-lock.json
  exit 0
fi
rm -f installed-lock.json
npm ci --no-audit --no-fund
cp package-lock.json installed-lock.json
echo "install_client.sh: client installed in $dest"
