#!/usr/bin/env bash
# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST): lists each test of
# the run that was skipped, with the reason it gave, which ctest's own
# summary leaves out. It reads the results ctest writes in JUnit form ($1,
# the test presets' outputJUnitFile) and prints nothing when there are none,
# as in a run without a preset. A passed test's output is not shown.
#
# The reason is what the test printed: for GoogleTest (GTEST_SKIP() << why),
# the lines of the test itself, without the location line GTEST_SKIP() adds
# and without GoogleTest's own lines; for a script, its lines, less a leading
# "SKIPPED: ".
results=${1:?usage: skip_reasons.sh RESULTS.xml}
[ -f "$results" ] || exit 0
awk '
  function text(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
    gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  function flush(   i, shown, line, from, to) {
    if (skipped) {
      if (!header++) print "\nWhy the tests did not run:"
      # GoogleTest: the lines between its "[ RUN      ]" and "[  SKIPPED ]".
      from = 1; to = n
      for (i = 1; i <= n; i++) {
        if (lines[i] ~ /^\[ RUN      \] /) from = i + 1
        if (lines[i] ~ /^\[  SKIPPED \] /) { to = i - 1; break }
      }
      shown = 0
      for (i = from; i <= to; i++) {
        line = lines[i]
        if (line ~ /^[ \t]*$/ || line ~ /^[^ ]+:[0-9]+: Skipped$/) continue
        sub(/^SKIPPED: /, "", line)
        printf "\t%s%s\n", (shown++ ? "    " : name ": "), line
      }
      if (!shown) printf "\t%s: %s\n", name, message
    }
    skipped = 0; n = 0; message = ""
  }
  inside {
    if (sub(/<\/system-out>.*/, "")) inside = 0
    if ($0 != "" || inside) lines[++n] = text($0)
    next
  }
  /^[ \t]*<testcase / {
    name = $0; sub(/^[^"]*"/, "", name); sub(/".*/, "", name); name = text(name)
    skipped = $0 ~ / status="notrun"/
    next
  }
  /^[ \t]*<skipped / {
    message = $0; sub(/^[^"]*"/, "", message); sub(/".*/, "", message)
    message = text(message)
    next
  }
  /^[ \t]*<system-out>/ {
    sub(/^[ \t]*<system-out>/, "")
    inside = 1
    if (sub(/<\/system-out>.*/, "")) inside = 0
    if ($0 != "") lines[++n] = text($0)
    next
  }
  /^[ \t]*<\/testcase>/ { flush() }
' "$results"
exit 0
