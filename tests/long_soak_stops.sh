#!/usr/bin/env bash
# The long soak's report of every way a seed can stop, played by a stand-in for pawhouse
# (tests/fixtures/long_soak/pawhouse): each stop has its own line naming the seed and the
# frame it reached, the frames a stopped seed played count, and a crash, a sanitizer report
# and a hang are shrunk to the one line that still ends the run the same way.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
report=$("$root/tools/long_soak.sh" -b "$root/tests/fixtures/long_soak/pawhouse" -j 3 -f 100 \
  -t 700 -s 1 -T 4 -m 60 -o "$out" 2>&1)
rc=$?
echo "$report"
expect() { # a line the report must have
  grep -qF -- "$1" <<<"$report" || { echo "MISSING: $1"; fail=1; }
}
((rc == 1)) || { echo "long_soak exit $rc, expected 1"; fail=1; }
expect "seed 1: every rule held"
expect "stop: seed 2: soak: invariant broken: doll: \"Mimi\" selected with no finger on her"
expect "stop: seed 3: CRASH: signal 11 (SEGV)"
expect "stop: seed 4: SANITIZER: ERROR: AddressSanitizer: heap-use-after-free on address"
expect "stop: seed 5: SANITIZER: core/Physics.cpp:120:9: runtime error: signed integer overflow"
expect "stop: seed 6: HANG: still playing after 4 s"
expect "stop: seed 7: CRASH: signal 11 (SEGV)"
# The clean seed's frames, the frames the broken rule's seed played before it stopped, and
# those a seed that crashed, made a report or hung had played when its last action began
# (the last "# N frames played" of the session it was playing); one that crashed before
# its first action played none.
expect "long_soak: 280 frames, 7 seeds, 6 stop(s)"
expect "long_soak: stopped: seed 2 at frame 40, seed 3 at frame 35, seed 4 at frame 35, seed 5 at frame 35, seed 6 at frame 35, seed 7 at frame 0"
for s in 2:40 3:35 6:35 7:0; do
  seed=${s%%:*} frame=${s#*:}
  grep -A1 -F "stop: seed $seed:" <<<"$report" | grep -qx "        at frame $frame" ||
    { echo "seed $seed: no line saying it stopped at frame $frame"; fail=1; }
done
# Each shrunk script is the #args line and the one line that ends the run that way.
for s in 3:crash 4:asan 5:ubsan 6:hang; do
  seed=${s%%:*} kind=${s#*:}
  got=$(grep -v '^#' "$out/seed-$seed.script" 2>/dev/null)
  [ "$got" = "call Oops $kind" ] || { echo "seed $seed: shrunk to [$got], expected [call Oops $kind]"; fail=1; }
  grep -q "^#args --seed $seed --check-invariants" "$out/seed-$seed.script" ||
    { echo "seed $seed: no #args line"; fail=1; }
done
# A bad command line shows the usage lines and exits 2.
usage=$("$root/tools/long_soak.sh" -x 2>&1)
rc=$?
((rc == 2)) || { echo "long_soak -x exit $rc, expected 2"; fail=1; }
grep -qF -- "tools/long_soak.sh [-b BINARY]" <<<"$usage" || { echo "usage lines missing: $usage"; fail=1; }
[ ! -e "$out/seed-2.script" ] || { echo "seed 2: a broken rule is the soak's own to shrink"; fail=1; }
((fail == 0)) && echo "long_soak_stops: every stop reported and shrunk"
exit $fail
