#!/usr/bin/env bash
# The long soak: random play on every house, seed after seed, several seeds side by side in
# processes of their own, until the frames of all of them reach the total. Each seed plays
# FRAMES frames on every house (pawhouse --headless --soak FRAMES --seed S); a seed that
# breaks a rule leaves its log and its shrunk script in the output folder, and the others
# go on. At the end: the frames played, the seeds, the stops (each with its broken rule),
# the time; exit 1 when a rule broke, 2 for a bad command line.
#
#   tools/long_soak.sh [-b BINARY] [-j PROCESSES] [-f FRAMES] [-t TOTAL] [-s FIRST_SEED]
#                      [-o FOLDER]
#
# Defaults: build/fuzz/bin/pawhouse (the optimised sanitizer build; build/test/bin/pawhouse
# when there is none), 4 processes, 20000 frames a seed, 1000000 frames in all, seeds from
# 1, output in soak-out/. Run it niced on a shared machine: nice -n 10 tools/long_soak.sh
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary=$root/build/fuzz/bin/pawhouse
[ -x "$binary" ] || binary=$root/build/test/bin/pawhouse
jobs=4 frames=20000 total=1000000 first=1 out=soak-out
usage() {
  sed -n '9,10p' "$0" | sed 's/^# //' >&2
  exit 2
}
number() { [[ $2 =~ ^[0-9]+$ ]] && (($2 > 0)) || { echo "long_soak: -$1 needs a positive whole number" >&2; exit 2; }; }
while getopts "b:j:f:t:s:o:h" opt; do
  case $opt in
  b) binary=$OPTARG ;;
  j) number j "$OPTARG"; jobs=$OPTARG ;;
  f) number f "$OPTARG"; frames=$OPTARG ;;
  t) number t "$OPTARG"; total=$OPTARG ;;
  s) [[ $OPTARG =~ ^[0-9]+$ ]] || usage; first=$OPTARG ;;
  o) out=$OPTARG ;;
  *) usage ;;
  esac
done
((OPTIND > $#)) || usage
[ -x "$binary" ] || { echo "long_soak: $binary: no such program (build it with ./test)" >&2; exit 2; }
mkdir -p "$out" || exit 2

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# Every house plays FRAMES frames of each seed, so the seeds needed follow from the total.
houses=$(grep -o '"[^"]*"' "$root/content/houses.json" | grep -vc '"houses"')
((houses > 0)) || houses=1
seeds=$(((total + frames * houses - 1) / (frames * houses)))
started=$(date +%s)
echo "long_soak: seeds $first..$((first + seeds - 1)), $frames frames on each of $houses house(s), $jobs at once, logs in $out/"

# One seed: its log is seed-S.log, its shrunk script seed-S.script (when a rule broke).
play() {
  local s=$1 rc
  "$binary" --headless --soak "$frames" --seed "$s" --failure-script "$out/seed-$s.script" \
    >"$out/seed-$s.log" 2>&1
  rc=$?
  echo "rc $rc" >>"$out/seed-$s.log"
  if ((rc == 0)); then echo "seed $s: every rule held"; else echo "seed $s: STOP (exit $rc)"; fi
}
export -f play
export binary frames out
seq "$first" $((first + seeds - 1)) | xargs -P "$jobs" -I{} bash -c 'play {}'

# Frames of a seed: the closing line of a clean run, or the frames played before the stop.
played=0 stops=0
for ((s = first; s < first + seeds; s++)); do
  log=$out/seed-$s.log
  n=$(grep -oE '^soak: [0-9]+ frames' "$log" | grep -oE '[0-9]+' | head -1)
  [ -n "$n" ] || n=$(grep -oE '\([0-9]+ frames played in all\)' "$log" | grep -oE '[0-9]+' | head -1)
  played=$((played + ${n:-0}))
  if [ "$(tail -1 "$log")" != "rc 0" ]; then
    stops=$((stops + 1))
    why=$(grep -m1 -E 'invariant broken|ERROR|runtime error' "$log")
    echo "  stop: seed $s: ${why:-exit $(tail -1 "$log")}"
  fi
done
echo "long_soak: $played frames, $seeds seeds, $stops stop(s), $(($(date +%s) - started)) s"
((stops == 0))
