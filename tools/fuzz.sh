#!/usr/bin/env bash
# Builds every libFuzzer target with clang in a build folder of its own and
# runs each for the given number of seconds on a copy of its corpus (the
# corpora in the source tree are what the tests replay; add a finding there
# by hand). Usage: bash tools/fuzz.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash tools/fuzz.sh SECONDS" >&2
  exit 2
fi
seconds=$1
command -v clang++ >/dev/null || { echo "clang is not installed (bash tools/install-deps.sh)" >&2; exit 1; }
build=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DWELKA_FUZZ=ON -DWELKA_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Target, then its corpus.
targets=(
  mdraw_file_fuzz tests/platform/mdraw/corpus
  mdraw_wmf_fuzz tests/platform/mdraw/wmf-corpus
  exchange_file_fuzz tests/vehicles/exchange-corpus
  user_settings_fuzz tests/shell/data/settings-corpus
  jet_answer_fuzz tests/platform/jet/answer-corpus
)
names=()
for ((i = 0; i < ${#targets[@]}; i += 2)); do names+=("${targets[i]}"); done
cmake --build "$build" --parallel "${JOBS:-${FUZZ_JOBS:-$(nproc)}}" --target "${names[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  name=${targets[i]}
  corpus=$work/$name
  cp -r "${targets[i + 1]}" "$corpus"
  program=$(find "$build" -type f -name "$name" -perm -u+x | head -n 1)
  echo "== $name, $seconds s"
  # The settings fuzzer writes its file on every run: keep that in memory.
  if ! TMPDIR=/dev/shm "$program" -max_total_time="$seconds" -print_final_stats=0 \
      -artifact_prefix="$work/$name-" "$corpus" >"$work/$name.log" 2>&1; then
    echo "$name found a fault:" >&2
    tail -n 40 "$work/$name.log" >&2
    mkdir -p fuzz-findings && cp "$work/$name"-* fuzz-findings/ 2>/dev/null || true
    status=1
  fi
done
[ $status -eq 0 ] && echo "no faults"
[ $status -ne 0 ] && echo "the inputs that failed are in fuzz-findings/" >&2
exit $status
