#!/usr/bin/env bash
# load_test.sh: kezd under wrk, for about 3 s a run, on a free port of the
# loopback interface: GET /health and POST /translate, with keep-alive and
# with "Connection: close", over 1 and over 256 connections. Each run passes
# when wrk meets no socket error (connect, read, write, timeout), every
# answer is a 2xx and the same bytes as the answer to one request made
# before the load. After all runs kezd still answers, its peak resident size
# (VmHWM) stayed under 256 MiB (1 GiB in a build with sanitizers) and it
# stops with status 0 on SIGTERM. The requests per second are printed, not
# judged.
#
#   load_test.sh KEZD DICT
#
# Exit status 0 when all passed, 1 when a check failed, 77 (skipped; the
# reason is printed) when wrk or curl is missing.
set -euo pipefail
export LC_ALL=C

if (($# != 2)); then
  echo "usage: load_test.sh KEZD DICT" >&2
  exit 2
fi
KEZD=$(realpath "$1")
DICT=$(realpath "$2")
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$HERE/lib.sh"

command -v wrk >/dev/null || skip "wrk is not installed (Debian package wrk)"
command -v curl >/dev/null || skip "curl is not installed (Debian package curl)"

DURATION=3s
if grep -aqE '__(asan|tsan)_init' "$KEZD"; then
  RSS_BOUND_MIB=1024
  echo "kezd is built with a sanitizer: peak RSS bound $RSS_BOUND_MIB MiB"
else
  RSS_BOUND_MIB=256
fi

service_begin load
cd "$WORK"

# The request log would grow by the million lines: --quiet.
kezd_start kezd.log "$KEZD" "$DICT" --quiet
url=http://127.0.0.1:$kezd_port
echo "kezd on port $kezd_port, pid $kezd_pid"

translate_body='{"q":"Hello, world! The cat and the dog are here.","source":"en","target":"qga"}'

# lua_script FILE METHOD BODY EXPECTED: a wrk script that sends METHOD with
# BODY (none when empty) and counts the answers that are not a 2xx or not
# EXPECTED; at the end it prints one line of the run's figures.
lua_script() {
  cat >"$1" <<EOF
wrk.method = [==[$2]==]
local body = [==[$3]==]
if body ~= "" then
  wrk.body = body
  wrk.headers["Content-Type"] = "application/json"
end
local expected = [==[$4]==]
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  not_2xx = 0
  wrong = 0
end

function response(status, headers, body)
  if status < 200 or status > 299 then
    not_2xx = not_2xx + 1
  elseif body ~= expected then
    wrong = wrong + 1
  end
end

function done(summary, latency, requests)
  local bad, differ = 0, 0
  for _, thread in ipairs(threads) do
    bad = bad + thread:get("not_2xx")
    differ = differ + thread:get("wrong")
  end
  local e = summary.errors
  io.write(string.format(
    "figures: requests %d rps %.0f connect %d read %d write %d timeout %d not_2xx %d wrong %d\n",
    summary.requests, summary.requests / (summary.duration / 1e6),
    e.connect, e.read, e.write, e.timeout, bad, differ))
end
EOF
}

# The answers every request of the load must give.
health_answer=$(curl -sS --fail "$url/health")
translate_answer=$(curl -sS --fail -H 'Content-Type: application/json' --data-binary "$translate_body" "$url/translate")
echo "GET /health: $health_answer"
echo "POST /translate: $translate_answer"
[[ "$translate_answer" == '{"translatedText":'* ]] ||
  fail "POST /translate $translate_body answered $translate_answer"
lua_script health.lua GET "" "$health_answer"
lua_script translate.lua POST "$translate_body" "$translate_answer"

printf '%-16s %-10s %5s %10s %10s\n' request connection conns requests "req/s"
for what in health translate; do
  case $what in
    health) label="GET /health" path=/health ;;
    translate) label="POST /translate" path=/translate ;;
  esac
  for mode in keep-alive close; do
    headers=()
    [[ $mode == close ]] && headers=(-H "Connection: close")
    for conns in 1 256; do
      threads=$((conns < 2 ? 1 : 2))
      run="$label, $mode, connections: $conns"
      if ! wrk -t "$threads" -c "$conns" -d "$DURATION" --timeout 10s "${headers[@]}" \
        -s "$what.lua" "$url$path" >wrk.out 2>&1; then
        fail "$run: wrk failed:"
        sed 's/^/  /' wrk.out
        continue
      fi
      figures=$(grep '^figures: ' wrk.out || true)
      if [[ -z "$figures" ]]; then
        fail "$run: wrk printed no figures:"
        sed 's/^/  /' wrk.out
        continue
      fi
      read -r _ _ requests _ rps _ connect _ read_errors _ write_errors _ timeout _ not_2xx _ wrong \
        <<<"$figures"
      printf '%-16s %-10s %5s %10s %10s\n' "$label" "$mode" "$conns" "$requests" "$rps"
      if ((connect + read_errors + write_errors + timeout > 0)); then
        fail "$run: socket errors: connect $connect, read $read_errors, write $write_errors, timeout $timeout"
      fi
      ((not_2xx == 0)) || fail "$run: $not_2xx answers were not a 2xx"
      ((wrong == 0)) || fail "$run: $wrong answers differed from $([[ $what == health ]] && echo "$health_answer" || echo "$translate_answer")"
      ((requests > 0)) || fail "$run: no request was answered"
    done
  done
done

# Still there, and still right.
after=$(curl -sS --max-time 10 "$url/health" || true)
[[ "$after" == "$health_answer" ]] || fail "GET /health after the load answered '$after'"
peak_kib=$(peak_rss_kib "$kezd_pid")
echo "kezd's peak RSS: $((peak_kib / 1024)) MiB (bound $RSS_BOUND_MIB MiB)"
((peak_kib < RSS_BOUND_MIB * 1024)) ||
  fail "kezd's peak RSS of $((peak_kib / 1024)) MiB is not under $RSS_BOUND_MIB MiB"

status=0
kezd_stop "$kezd_pid" || status=$?
((status == 0)) || fail "kezd ended with status $status on SIGTERM, not 0"
if [[ -s kezd.log ]] && grep -qv '^kezd: listening on ' kezd.log; then
  echo "kezd's messages:"
  sed 's/^/  /' kezd.log
fi

service_end
