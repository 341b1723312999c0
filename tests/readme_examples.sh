#!/bin/sh
# Runs every `./play --...` line of the README's code blocks with the built binary in
# place of ./play, so the examples cannot drift from the program.
#   readme_examples.sh SOURCE_DIR PAWHOUSE SCRATCH_DIR
# The commands run in a scratch folder that mirrors the source tree (so the paths the
# examples name resolve), and each output file they name must be there afterwards.
set -eu
source_dir=$1 pawhouse=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
for entry in "$source_dir"/*; do
  case $(basename "$entry") in build) continue ;; esac
  ln -s "$entry" "$scratch/$(basename "$entry")"
done
cd "$scratch"

examples=$(awk '/^```/ { block = !block; next } block && /^\.\/play --/' "$source_dir/README.md")
[ -n "$examples" ] || { echo "no ./play examples in README.md" >&2; exit 1; }
echo "$examples" | while IFS= read -r line; do
  command=${line%%#*}
  eval "set -- ${command#./play}"
  echo "README: $line"
  "$pawhouse" "$@" || { echo "README example failed (exit $?): $line" >&2; exit 1; }
  while [ $# -gt 1 ]; do
    case $1 in
      --dump-state|--screenshot)
        [ -s "$2" ] || { echo "README example wrote no $2: $line" >&2; exit 1; } ;;
    esac
    shift
  done
done
