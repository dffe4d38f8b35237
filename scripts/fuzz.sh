#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers of outside input (packet, INI, session,
# command line, layout file, signature file, SQL script) with clang 14 into build-fuzz/ and runs each
# over its seed corpus and the reproducers of faults once found (fuzz/corpus/<target>/,
# fuzz/reproducers/<target>/).
#
#   scripts/fuzz.sh                 a short fixed number of runs per target (what CI runs)
#   scripts/fuzz.sh --runs N        N runs per target
#   scripts/fuzz.sh --longo         a longer search: 15 minutes per target
#   scripts/fuzz.sh --segundos S    S seconds per target
#   ... [target ...]                only these (datapacket, inifile, sessao, arguments, layout,
#                                   assinaturas, script)
#
# Inputs that reach new code are kept in build-fuzz/corpus/<target>/, so a later run
# starts from there. A crash, a sanitizer report or a broken promise fails the run and
# leaves its input in build-fuzz/crashes/: fix the fault, test it, and add the input to
# fuzz/reproducers/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=2000
seconds=
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --segundos) seconds=$2; shift 2 ;;
    --longo) seconds=900; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(datapacket inifile sessao arguments layout assinaturas script)

./scripts/setup.sh
build=${VELMORA_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${VELMORA_JOBS:-$(nproc)}
if [ ! -f "$build/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_FUZZ=ON "${launcher[@]}"
fi
cmake --build "$build" --target fuzzers --parallel "$jobs"

# Qt's and the C library's caches live until exit and are not leaks of a run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/crashes"

failed=()
for t in "${targets[@]}"; do
  bin="$build/fuzz/fuzz_$t"
  [ -x "$bin" ] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
  mkdir -p "$build/corpus/$t"
  limit=(-runs="$runs")
  [ -z "$seconds" ] || limit=(-max_total_time="$seconds")
  echo "== fuzz $t (${limit[*]})"
  # The reproducers run one by one first: a known fault back is named by its file.
  for r in fuzz/reproducers/"$t"/*; do
    [ -f "$r" ] || continue
    if ! "$bin" -rss_limit_mb=2048 -timeout=20 "$r" >"$build/crashes/$t-last-reproducer.log" 2>&1; then
      cat "$build/crashes/$t-last-reproducer.log"
      echo "fuzz $t: reproducer $r fails again" >&2
      failed+=("$t")
      continue 2
    fi
  done
  # Packets run large; the other files and command lines are short.
  max_len=8192
  [ "$t" != datapacket ] || max_len=65536
  [ "$t" != layout ] || max_len=65536
  if ! "$bin" "${limit[@]}" -rss_limit_mb=2048 -timeout=20 -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$t-" "$build/corpus/$t" "fuzz/corpus/$t" "fuzz/reproducers/$t"; then
    echo "fuzz $t: FAILED; input in $build/crashes/" >&2
    failed+=("$t")
  fi
done

echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: faults found in ${failed[*]}" >&2; exit 1; }
