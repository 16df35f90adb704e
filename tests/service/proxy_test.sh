#!/usr/bin/env bash
# proxy_test.sh: two kezd behind nginx (nginx.conf.in: an upstream of both,
# connections kept open, Host localhost, a failed POST /translate sent again
# to the other), all on free ports of the loopback interface. Through nginx,
# a series of POST /translate and GET /health is answered 200 with the same
# bytes as kezd itself answers, each request reaching one kezd, both kezd
# used; then one kezd is killed (SIGKILL) in the middle of a series, and
# every request of it is still answered 200, by the other. nginx and the
# kezd still running are stopped at the end, the kezd with status 0.
#
#   proxy_test.sh KEZD DICT [NGINX]
#
# NGINX defaults to the nginx on the PATH, else /usr/sbin/nginx. Exit status
# 0 when all passed, 1 when a check failed, 77 (skipped; the reason is
# printed) when nginx or curl is missing.
set -euo pipefail
export LC_ALL=C

if (($# < 2 || $# > 3)); then
  echo "usage: proxy_test.sh KEZD DICT [NGINX]" >&2
  exit 2
fi
KEZD=$(realpath "$1")
DICT=$(realpath "$2")
NGINX=${3:-$(command -v nginx || echo /usr/sbin/nginx)}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$HERE/lib.sh"

[[ -x "$NGINX" ]] || skip "nginx is not installed (Debian package nginx-light)"
command -v curl >/dev/null || skip "curl is not installed (Debian package curl)"

service_begin proxy
cd "$WORK"
mkdir nginx-temp

kezd_start a.log "$KEZD" "$DICT"
a_pid=$kezd_pid a_port=$kezd_port
kezd_start b.log "$KEZD" "$DICT"
b_pid=$kezd_pid b_port=$kezd_port
echo "kezd a on port $a_port, kezd b on port $b_port"

translate_body='{"q":"Hello, world! The cat and the dog are here.","source":"en","target":"qga"}'
health_answer=$(curl -sS --fail "http://127.0.0.1:$a_port/health")
translate_answer=$(curl -sS --fail -H 'Content-Type: application/json' \
  --data-binary "$translate_body" "http://127.0.0.1:$a_port/translate")

# nginx on a free port: another program may take the port first, and nginx
# then ends at once; another port is tried.
user_line=""
# Only root's nginx changes its workers' user (to nobody, unless told).
(($(id -u) == 0)) && user_line="user $(id -un) $(id -gn);"
nginx_pid=""
for _ in 1 2 3 4 5; do
  port=$(free_port)
  sed -e "s|@WORK@|$WORK|g" -e "s|@PORT@|$port|g" -e "s|@PORT1@|$a_port|g" \
    -e "s|@PORT2@|$b_port|g" -e "s|@USER@|$user_line|" "$HERE/nginx.conf.in" >nginx.conf
  : >nginx-error.log
  "$NGINX" -p "$WORK" -e "$WORK/nginx-error.log" -c "$WORK/nginx.conf" 2>nginx-stderr.log &
  nginx_pid=$!
  remember_pid "$nginx_pid"
  # Any answer: nginx listens.
  if wait_until 30 curl -s -o /dev/null "http://127.0.0.1:$port/health"; then
    break
  fi
  if kill -0 "$nginx_pid" 2>/dev/null; then
    echo "nginx does not answer on port $port:" >&2
    tail -n 20 nginx-stderr.log nginx-error.log >&2
    exit 1
  fi
  forget_pid "$nginx_pid"
  wait "$nginx_pid" || true
  nginx_pid=""
  grep -q 'Address already in use' nginx-stderr.log nginx-error.log || {
    echo "nginx ended at its start:" >&2
    tail -n 20 nginx-stderr.log nginx-error.log >&2
    exit 1
  }
done
[[ -n "$nginx_pid" ]] || {
  echo "nginx found no free port" >&2
  exit 1
}
proxy=http://127.0.0.1:$port
echo "nginx ($("$NGINX" -v 2>&1)) on port $port"

# series N: N requests through nginx over one connection, POST /translate and
# GET /health by turns; a line "BODY STATUS" for each.
series() {
  local args=() i
  for ((i = 0; i < $1; i++)); do
    if ((i > 0)); then args+=(--next); fi
    args+=(-s -w ' %{http_code}\n')
    if ((i % 2 == 0)); then
      args+=(-H 'Content-Type: application/json' --data-binary "$translate_body" "$proxy/translate")
    else
      args+=("$proxy/health")
    fi
  done
  curl "${args[@]}" || true
}

# check_answers NAME FILE N: FILE holds N lines, each an answer of kezd.
check_answers() {
  local lines wrong
  lines=$(wc -l <"$2")
  wrong=$(grep -cvxF -e "$translate_answer 200" -e "$health_answer 200" "$2" || true)
  echo "$1: $lines answers, $wrong not 200 with kezd's answer"
  ((lines == $3)) || fail "$1: $lines answers, not $3"
  if ((wrong > 0)); then
    fail "$1: $wrong answers were not 200 with kezd's answer, as:"
    grep -vxF -e "$translate_answer 200" -e "$health_answer 200" "$2" | sort | uniq -c | head | sed 's/^/  /'
  fi
}

# logged_at_least N: both logs together hold N requests or more;
# a_logged_at_least N: kezd a's does.
logged_at_least() {
  (($(request_lines a.log) + $(request_lines b.log) >= $1))
}
a_logged_at_least() {
  (($(request_lines a.log) >= $1))
}
# answered_at_least N FILE: FILE holds N answers or more.
answered_at_least() {
  (($(wc -l <"$2") >= $1))
}
gone() {
  ! kill -0 "$1" 2>/dev/null
}

# Both up: every request reaches one kezd, and each kezd some. So far kezd
# had 3: the two answers above and the first through nginx.
wait_until 10 logged_at_least 3 || true
a0=$(request_lines a.log) b0=$(request_lines b.log)
series 200 >series1.out
check_answers "200 requests, both kezd up" series1.out 200
wait_until 10 logged_at_least $((a0 + b0 + 200)) || true
a1=$(request_lines a.log) b1=$(request_lines b.log)
echo "kezd a answered $((a1 - a0)), kezd b $((b1 - b0))"
((a1 - a0 + b1 - b0 == 200)) || fail "the kezd logged $((a1 - a0 + b1 - b0)) requests, not 200"
((a1 > a0 && b1 > b0)) || fail "nginx did not use both kezd"

# kezd b killed in the middle of a series of 10 requests a connection: the
# series goes on for 30 connections after the kill.
(
  rounds=0
  while ((rounds < 30)); do
    [[ -e killed ]] && rounds=$((rounds + 1))
    series 10
  done
) >series2.out &
series_pid=$!
remember_pid "$series_pid"
wait_until 60 answered_at_least 60 series2.out || true
kill -KILL "$b_pid"
forget_pid "$b_pid"
wait "$b_pid" 2>/dev/null || true
before_kill=$(wc -l <series2.out)
: >killed
wait "$series_pid" || true
forget_pid "$series_pid"
b2=$(request_lines b.log)
total=$(wc -l <series2.out)
echo "kezd b killed after about $before_kill answers of $total"
check_answers "kezd b killed in the middle" series2.out "$total"
((total >= before_kill + 300)) || fail "only $((total - before_kill)) requests after the kill, not 300 or more"
wait_until 10 a_logged_at_least $((a1 + total - (b2 - b1))) || true
a2=$(request_lines a.log)
echo "kezd a answered $((a2 - a1)), kezd b $((b2 - b1)) (up to the kill)"
((a2 - a1 + b2 - b1 >= total)) ||
  fail "the kezd logged $((a2 - a1 + b2 - b1)) requests, fewer than the $total answered"
echo "nginx's complaints of kezd b: $(grep -c 'upstream' nginx-error.log || true) lines"

# A last request after the series, to kezd a alone.
last=$(curl -s -w ' %{http_code}' "$proxy/health" || true)
[[ "$last" == "$health_answer 200" ]] || fail "GET /health after the kill answered '$last'"

kill -QUIT "$nginx_pid"
if wait_until 20 gone "$nginx_pid"; then
  forget_pid "$nginx_pid"
  status=0
  wait "$nginx_pid" || status=$?
  ((status == 0)) || fail "nginx ended with status $status on SIGQUIT, not 0"
else
  fail "nginx did not stop within 20 s of SIGQUIT"
fi
status=0
kezd_stop "$a_pid" || status=$?
((status == 0)) || fail "kezd a ended with status $status on SIGTERM, not 0"

service_end
