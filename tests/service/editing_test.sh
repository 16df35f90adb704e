#!/usr/bin/env bash
# editing_test.sh: pairs added over HTTP lose nothing. Two kezd serve one
# language file with editing on; four clients add 200 pairs at once, half
# through each: afterwards the file holds every pair once, with the file's
# own lines, and both kezd translate them all. A line added by hand between
# two additions is kept. Where a small file system can be mounted (root),
# an addition to a full one, and to a read-only one, is a 500 with the file
# left whole.
#
#   editing_test.sh KEZD KEZDICT DICT
set -euo pipefail
if (($# != 3)); then
  echo "usage: editing_test.sh KEZD KEZDICT DICT" >&2
  exit 2
fi
KEZD=$1 KEZDICT=$2 DICT=$3
# shellcheck source=tests/service/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
service_begin editing
command -v curl >/dev/null || skip "curl is not installed (Debian package curl)"

printf 's3cret-token\n' >"$WORK/token"
chmod 600 "$WORK/token"
# The file as someone keeps it: a comment first, then the sample's pairs.
{
  echo "# kept by hand"
  cat "$DICT"
} >"$WORK/shared.lng"
start_count=$(grep -c '"' "$WORK/shared.lng" || true)

kezd_start "$WORK/a.log" "$KEZD" "$WORK/shared.lng" --quiet --edit-token "$WORK/token"
a_pid=$kezd_pid a_port=$kezd_port
kezd_start "$WORK/b.log" "$KEZD" "$WORK/shared.lng" --quiet --edit-token "$WORK/token"
b_pid=$kezd_pid b_port=$kezd_port

# add PORT ENGLISH GALACTIC: the status of adding the pair there.
add() {
  curl -s -o "$WORK/add.$BASHPID" -w '%{http_code}' -X POST \
    -H 'Authorization: Bearer s3cret-token' -H 'Content-Type: application/json' \
    --data-binary "{\"english\":\"$2\",\"galactic\":\"$3\"}" "http://127.0.0.1:$1/pairs"
}

# Four clients, fifty pairs each, every other one through the other kezd.
for client in 1 2 3 4; do
  (
    for i in $(seq 50); do
      port=$a_port
      ((i % 2)) || port=$b_port
      code=$(add "$port" "eng$client-$i" "gal$client-$i")
      [[ $code == 201 ]] || echo "client $client, pair $i: $code $(cat "$WORK/add.$BASHPID")"
    done
  ) >"$WORK/client$client.out" &
done
wait_clients=0
for job in $(jobs -p); do
  [[ $job == "$a_pid" || $job == "$b_pid" ]] && continue
  wait "$job" || wait_clients=1
done
((wait_clients == 0)) || fail "a client ended in failure"
for client in 1 2 3 4; do
  [[ -s $WORK/client$client.out ]] && fail "client $client: $(head -n 3 "$WORK/client$client.out")"
done

missing=0
for client in 1 2 3 4; do
  for i in $(seq 50); do
    n=$(grep -cx "\"eng$client-$i\", \"gal$client-$i\"" "$WORK/shared.lng" || true)
    ((n == 1)) || missing=$((missing + 1))
  done
done
((missing == 0)) || fail "$missing of the 200 pairs are not in the file once"
head -n 1 "$WORK/shared.lng" | grep -qx '# kept by hand' || fail "the file's first line is gone"
count=$(grep -c '"' "$WORK/shared.lng" || true)
((count == start_count + 200)) || fail "the file holds $count pair lines, not $((start_count + 200))"
"$KEZDICT" check --ignore duplicate --ignore english-conflict --ignore galactic-conflict \
  --ignore folded-conflict "$WORK/shared.lng" >"$WORK/check.out" ||
  fail "the file is not a clean language file: $(head -n 3 "$WORK/check.out")"

# translate PORT TEXT: kezd's English-to-galactic translation of TEXT.
translate() {
  curl -s -X POST -H 'Content-Type: application/json' \
    --data-binary "{\"q\":\"$2\",\"source\":\"en\",\"target\":\"qga\"}" "http://127.0.0.1:$1/translate"
}
# Each kezd serves the file as it stood at its own last addition: one
# more through each, and both serve every pair.
for port in "$a_port" "$b_port"; do
  code=$(add "$port" "zzfinal$port" "zzdone")
  [[ $code == 201 ]] || fail "a last addition: $code"
  got=$(translate "$port" "eng1-1 eng2-49 eng3-2 eng4-50 zzfinal$a_port")
  [[ $got == '{"translatedText":"gal1-1 gal2-49 gal3-2 gal4-50 zzdone"}' ]] ||
    fail "kezd on port $port: $got"
done

# A line added by hand between two additions stays.
printf '"zzhand", "zzkept"\n' >>"$WORK/shared.lng"
code=$(add "$a_port" "zzafter" "zzedit")
[[ $code == 201 ]] || fail "the addition after the hand edit: $code"
grep -qx '"zzhand", "zzkept"' "$WORK/shared.lng" || fail "the line added by hand is gone"
got=$(translate "$a_port" "zzhand zzafter")
[[ $got == '{"translatedText":"zzkept zzedit"}' ]] || fail "the hand edit is not served: $got"
kezd_stop "$a_pid" >/dev/null || true
kezd_stop "$b_pid" >/dev/null || true

# A full file system, and a read-only one: a 500, the file whole.
if [[ $(id -u) == 0 ]] && mkdir -p "$WORK/small" && mount -t tmpfs -o size=64k tmpfs "$WORK/small" 2>/dev/null; then
  cp "$DICT" "$WORK/small/d.lng"
  # Fill what is left, so that the file cannot be written again.
  dd if=/dev/zero of="$WORK/small/filler" bs=4k 2>/dev/null || true
  cp "$WORK/small/d.lng" "$WORK/before.lng"
  kezd_start "$WORK/c.log" "$KEZD" "$WORK/small/d.lng" --quiet --edit-token "$WORK/token"
  code=$(add "$kezd_port" "too" "much")
  [[ $code == 500 ]] || fail "an addition to a full file system: $code, not 500"
  cmp -s "$WORK/small/d.lng" "$WORK/before.lng" || fail "the file on the full file system changed"
  rm -f "$WORK/small/filler"
  mount -o remount,ro "$WORK/small"
  code=$(add "$kezd_port" "read" "only")
  [[ $code == 500 ]] || fail "an addition to a read-only file system: $code, not 500"
  cmp -s "$WORK/small/d.lng" "$WORK/before.lng" || fail "the file on the read-only file system changed"
  kezd_stop "$kezd_pid" >/dev/null || true
  umount "$WORK/small"
else
  echo "(no small file system could be mounted, so a full and a read-only one are not tried:" \
    "that needs root)"
fi
service_end
