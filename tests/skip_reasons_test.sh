#!/usr/bin/env bash
# The list of skipped tests that ctest prints after its summary
# (skip_reasons.sh): from results in the form ctest writes them, each skipped
# test with the reason it printed, GoogleTest's own lines left out, and
# nothing of the tests that ran or were disabled.
set -euo pipefail
script=$(dirname "$0")/skip_reasons.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/results.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="kez"
	tests="5"
	failures="0"
	disabled="1"
	skipped="3"
	hostname=""
	time="0"
	timestamp="2026-12-25T09:16:17"
	>
	<testcase name="UsersE2eTest.SharedDirectory" classname="UsersE2eTest.SharedDirectory" time="0.003" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = UsersE2eTest.SharedDirectory
[==========] Running 1 test from 1 test suite.
[----------] 1 test from UsersE2eTest
[ RUN      ] UsersE2eTest.SharedDirectory
/src/tests/users_e2e_test.cpp:189: Skipped
not root: the users are made with useradd &amp; &lt;runuser&gt;

[  SKIPPED ] UsersE2eTest.SharedDirectory (0 ms)
[----------] 1 test from UsersE2eTest (0 ms total)
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] UsersE2eTest.SharedDirectory
</system-out>
	</testcase>
	<testcase name="kezcat_cluster" classname="kezcat_cluster" time="0.01" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>parallel on this machine: ok
SKIPPED: several hosts: no sshd
</system-out>
	</testcase>
	<testcase name="quiet_skip" classname="quiet_skip" time="0.01" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
	<testcase name="LookupTest.Finds" classname="LookupTest.Finds" time="0.002" status="run">
		<system-out>[ RUN      ] LookupTest.Finds
SKIPPED: not a skip
[       OK ] LookupTest.Finds (0 ms)
</system-out>
	</testcase>
	<testcase name="off" classname="off" time="0" status="disabled">
		<system-out>Disabled</system-out>
	</testcase>
</testsuite>
XML

expected=$(printf '%s\n' '' 'Why the tests did not run:' \
  $'\tUsersE2eTest.SharedDirectory: not root: the users are made with useradd & <runuser>' \
  $'\tkezcat_cluster: parallel on this machine: ok' \
  $'\t    several hosts: no sshd' \
  $'\tquiet_skip: SKIP_RETURN_CODE=77')
actual=$(bash "$script" "$scratch/results.xml")
if [ "$actual" != "$expected" ]; then
  echo "skip_reasons.sh printed:"
  printf '%s\n' "$actual"
  echo "expected:"
  printf '%s\n' "$expected"
  exit 1
fi
# No results (a run without a test preset): nothing.
[ -z "$(bash "$script" "$scratch/none.xml")" ] || { echo "printed without results"; exit 1; }
echo "ok"
