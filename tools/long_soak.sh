#!/usr/bin/env bash
# The long soak: random play on every house, seed after seed, several seeds side by side in
# processes of their own, until the frames of all of them reach the total. Each seed plays
# FRAMES frames on every house (pawhouse --headless --soak FRAMES --seed S); a seed that
# stops leaves its log and its shrunk script in the output folder, and the others go on.
# A seed stops when it breaks a rule, crashes (a signal), makes a sanitizer report (ASan,
# UBSan, LSan) or hangs (still playing after SECONDS); each has a line of its own naming
# the seed. A crash, a report or a hang is shrunk, at most SHRINK seconds, from the session
# it was playing (seed-S.script.playing) to seed-S.script, a script that still ends the
# same way (tools/shrink_crash.py). At the end: the frames played (a seed that stopped
# counts the frames it played before the stop), the seeds, the stops, the time, and the seeds
# that stopped with the frame each reached; exit 1 when a seed stopped, 2 for a bad command
# line.
#
#   tools/long_soak.sh [-b BINARY] [-j PROCESSES] [-f FRAMES] [-t TOTAL] [-s FIRST_SEED]
#                      [-o FOLDER] [-T SECONDS] [-m SHRINK]
#
# Defaults: build/fuzz/bin/pawhouse (the optimised sanitizer build, built first when it is
# behind; build/test/bin/pawhouse when there is none), 4 processes, 20000 frames a seed,
# 1000000 frames in all, seeds from 1, output in soak-out/, 1800 seconds a seed, 600 seconds
# of shrinking a stop (0: none).
# Run it niced on a shared machine: nice -n 10 tools/long_soak.sh
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary=
jobs=4 frames=20000 total=1000000 first=1 out=soak-out limit=1800 shrink=600
usage() {
  sed -n '/^#   tools\/long_soak.sh/,/^#$/p' "$0" | sed -e '/^#$/d' -e 's/^# //' >&2
  exit 2
}
number() { [[ $2 =~ ^[0-9]+$ ]] && (($2 > 0)) || { echo "long_soak: -$1 needs a positive whole number" >&2; exit 2; }; }
while getopts "b:j:f:t:s:o:T:m:h" opt; do
  case $opt in
  b) binary=$OPTARG ;;
  j) number j "$OPTARG"; jobs=$OPTARG ;;
  f) number f "$OPTARG"; frames=$OPTARG ;;
  t) number t "$OPTARG"; total=$OPTARG ;;
  s) [[ $OPTARG =~ ^[0-9]+$ ]] || usage; first=$OPTARG ;;
  o) out=$OPTARG ;;
  T) number T "$OPTARG"; limit=$OPTARG ;;
  m) [[ $OPTARG =~ ^[0-9]+$ ]] || usage; shrink=$OPTARG ;;
  *) usage ;;
  esac
done
((OPTIND > $#)) || usage
# The default program is brought up to date first: ./test builds only the fuzz targets in
# build/fuzz, so its pawhouse would otherwise be whatever an earlier build left there.
if [ -z "$binary" ]; then
  binary=$root/build/fuzz/bin/pawhouse
  if [ -f "$root/build/fuzz/build.ninja" ]; then
    cmake --build "$root/build/fuzz" --target pawhouse >&2 || { echo "long_soak: building $binary failed" >&2; exit 2; }
  fi
  [ -x "$binary" ] || binary=$root/build/test/bin/pawhouse
fi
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

# Why a seed stopped, from its log and its exit code: "" when it did not.
stop_reason() {
  local log=$1 rc=$2 why
  ((rc == 0)) && return
  if ((rc == 124)); then
    echo "HANG: still playing after $limit s"
  elif why=$(grep -m1 -oE 'ERROR: (Address|Leak)Sanitizer: [^ ]+( on [^ ]+)?|ERROR: LeakSanitizer' "$log") ||
    why=$(grep -m1 -oE '[^ ]+:[0-9]+:[0-9]+: runtime error: .*' "$log"); then
    echo "SANITIZER: $why"
  elif ((rc > 128)); then
    echo "CRASH: signal $((rc - 128)) ($(kill -l $((rc - 128)) 2>/dev/null || echo '?'))"
  elif why=$(grep -m1 'invariant broken' "$log"); then
    echo "$why"
  else
    echo "exit $rc: $(grep -m1 -v '^rc ' "$log")"
  fi
}

# One seed: its log is seed-S.log, its shrunk script seed-S.script. A crash, a report or a
# hang is shrunk here, from the session it was playing.
play() {
  local s=$1 rc why
  local journal=$out/seed-$s.script.playing
  timeout -k 10 "$limit" "$binary" --headless --soak "$frames" --seed "$s" \
    --failure-script "$out/seed-$s.script" >"$out/seed-$s.log" 2>&1
  rc=$?
  why=$(stop_reason "$out/seed-$s.log" "$rc")
  if [ -z "$why" ]; then
    echo "seed $s: every rule held"
  else
    echo "seed $s: STOP: $why"
    if [[ ! $why =~ invariant ]] && ((shrink > 0)) && [ -s "$journal" ]; then
      local trial=$limit
      [[ $why =~ ^HANG ]] && ((trial > 120)) && trial=120 # a hang costs a whole trial
      python3 "$root/tools/shrink_crash.py" -b "$binary" -t "$trial" -m "$shrink" \
        "$journal" "$out/seed-$s.script" >>"$out/seed-$s.log" 2>&1 &&
        echo "seed $s: shrunk to $out/seed-$s.script"
    fi
  fi
  echo "rc $rc" >>"$out/seed-$s.log"
}
export -f play stop_reason
export binary frames out limit shrink root
seq "$first" $((first + seeds - 1)) | xargs -P "$jobs" -I{} bash -c 'play {}'

# Frames of a seed: the closing line of a clean run, the frames the soak reports for a broken
# rule, or, for a crash, a report or a hang, the frames played when the last action it
# began began (the soak writes them into the session it plays: "# 1234 frames played").
played=0 stops=0 stopped=
for ((s = first; s < first + seeds; s++)); do
  log=$out/seed-$s.log
  n=$(grep -oE '^soak: [0-9]+ frames' "$log" | grep -oE '[0-9]+' | head -1)
  [ -n "$n" ] || n=$(grep -oE '\([0-9]+ frames played in all\)' "$log" | grep -oE '[0-9]+' | head -1)
  [ -n "$n" ] || n=$(grep -oE '^# [0-9]+ frames played$' "$out/seed-$s.script.playing" 2>/dev/null |
    tail -1 | grep -oE '[0-9]+')
  played=$((played + ${n:-0}))
  rc=$(tail -1 "$log" | grep -oE '^rc [0-9]+' | grep -oE '[0-9]+')
  why=$(stop_reason "$log" "${rc:-1}")
  if [ -n "$why" ]; then
    stops=$((stops + 1))
    stopped+="${stopped:+, }seed $s at frame ${n:-0}"
    echo "  stop: seed $s: $why"
    echo "        at frame ${n:-0}"
    [ -s "$out/seed-$s.script" ] && echo "        script: $out/seed-$s.script"
  fi
done
echo "long_soak: $played frames, $seeds seeds, $stops stop(s), $(($(date +%s) - started)) s"
[ -z "$stopped" ] || echo "long_soak: stopped: $stopped"
((stops == 0))
