#!/usr/bin/env bash
# A libFuzzer session on one fuzz target: scripts/fuzz.sh TARGET [SECONDS]
# TARGET is a folder name in fuzz/corpus/ (cp932, rowfile, wildcard, settings, year, exchange).
#
# Builds the target with clang, libFuzzer, ASan and UBSan in build-fuzz/
# (FUZZ_BUILD_DIR), and fuzzes from the repository's corpus. New inputs go
# to build-fuzz/corpus/TARGET/ and crashes to build-fuzz/findings/TARGET/;
# the repository's corpus stays as it is unless FUZZ_MERGE=1, which adds to
# it (-merge=1) those new inputs that reach code it does not reach yet.
# FUZZ_ARGS passes more libFuzzer options.
set -euo pipefail

VELUNKA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-}
seconds=${2:-60}
seeds=$VELUNKA_ROOT/fuzz/corpus/$target
if [[ -z $target || ! -d $seeds ]]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]; TARGET one of: $(ls "$VELUNKA_ROOT/fuzz/corpus" | tr '\n' ' ')" >&2
  exit 2
fi

# clang is Debian 12's clang 14; libFuzzer's runtime (libclang_rt.fuzzer) is in libclang-rt-14-dev.
PACKAGES_ONLY=1 EXTRA_PACKAGES="clang libclang-rt-14-dev" source "$VELUNKA_ROOT/scripts/setup.sh"

build=${FUZZ_BUILD_DIR:-$VELUNKA_ROOT/build-fuzz}
cmake -S "$VELUNKA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVELUNKA_LIBFUZZER=ON >/dev/null
cmake --build "$build" --target "fuzz_$target" --parallel 2

work=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$work" "$findings"
# The first folder gets the new inputs; the repository's is only read.
read -r -a extra <<<"${FUZZ_ARGS:-}"
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$findings/" "${extra[@]}" "$work" "$seeds"

if [[ ${FUZZ_MERGE:-} == 1 ]]; then
  # Counting edges, not how often each runs, keeps the corpus to tens of files.
  "$build/fuzz/fuzz_$target" -merge=1 -use_counters=0 "$seeds" "$work"
  echo "fuzz/corpus/$target: $(ls "$seeds" | wc -l) files, $(cat "$seeds"/* | wc -c) bytes"
fi
