#!/usr/bin/env bash
# client_test.sh: a LibreTranslate client written by others (the npm package
# libretranslate, installed by install_client.sh) against kezd on a free
# port of the loopback interface: English to galactic and back, the client's
# default source (auto) and an array of texts all give exactly what kezcat
# writes for the same texts; the client refuses a language that GET
# /languages lacks; /languages and /detect answer as LibreTranslate does.
# kezd logs every request as answered with 200 and stops with status 0 on
# SIGTERM.
#
#   client_test.sh KEZD KEZCAT DICT CLIENT_DIR
#
# CLIENT_DIR is install_client.sh's BUILD_DIR/service-client. Exit status 0
# when all passed, 1 when a check failed, 77 (skipped; the reason is
# printed) when node or the installed client is missing.
set -euo pipefail
export LC_ALL=C

if (($# != 4)); then
  echo "usage: client_test.sh KEZD KEZCAT DICT CLIENT_DIR" >&2
  exit 2
fi
KEZD=$(realpath "$1")
KEZCAT=$(realpath "$2")
DICT=$(realpath "$3")
CLIENT_DIR=$4
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$HERE/lib.sh"

command -v node >/dev/null || skip "node is not installed (Debian package nodejs)"
# The client calls fetch, which Node has from version 18 on.
node_major=$(node -p 'process.versions.node.split(".")[0]')
((node_major >= 18)) || skip "node $(node --version) has no fetch; the client needs 18 or later"
[[ -f "$CLIENT_DIR/node_modules/libretranslate/package.json" ]] ||
  skip "the client is not installed in $CLIENT_DIR (tests/service/install_client.sh BUILD_DIR)"
CLIENT_DIR=$(realpath "$CLIENT_DIR")
echo "client: libretranslate $(node -p "require('$CLIENT_DIR/node_modules/libretranslate/package.json').version"), node $(node --version)"

service_begin client
cd "$WORK"

# Texts with what JSON escapes (a line feed, a tab, quotes), UTF-8 past
# ASCII (curly quotes, an em dash), capitals and words the dictionary lacks.
printf 'Hello, world!\nThe cat and the dog \xe2\x80\x94 \xe2\x80\x9cfriends\xe2\x80\x9d of zqxw.\tGood "morning"' >en1
printf 'We are here, good night.' >en2
for name in en1 en2; do
  "$KEZCAT" -e -f "$DICT" <"$name" >"$name.qga"
done
"$KEZCAT" -g -f "$DICT" <en1.qga >en1.qga.en
if cmp -s en1 en1.qga; then
  fail "kezcat -e left the text as it was: the texts must be the dictionary's words"
fi

kezd_start kezd.log "$KEZD" "$DICT"
echo "kezd on port $kezd_port"

node "$HERE/client/client.mjs" "http://127.0.0.1:$kezd_port" "$CLIENT_DIR" "$WORK" ||
  fail "the client's checks"

status=0
kezd_stop "$kezd_pid" || status=$?
((status == 0)) || fail "kezd ended with status $status on SIGTERM, not 0"

answered=$(request_lines kezd.log)
not_ok=$(grep -E '^kezd: [A-Z]+ /' kezd.log | grep -vcE '^kezd: [A-Z]+ /[^ ]* 200 ' || true)
echo "kezd logged $answered requests"
# client.mjs makes 12: 5 translate() calls of GET /languages and, but for
# the refused one, POST /translate; GET /languages; POST /detect twice.
((answered == 12)) || fail "kezd logged $answered requests, not the 12 made"
if ((not_ok > 0)); then
  fail "kezd answered $not_ok requests with another status than 200:"
  grep -E '^kezd: [A-Z]+ /' kezd.log | grep -vE '^kezd: [A-Z]+ /[^ ]* 200 ' | sed 's/^/  /'
fi

service_end
