#!/usr/bin/env bash
# The whole test suite built with gcc's AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/, run against its own private Firebird server like scripts/test.sh.
# A memory error, a leak of ours or undefined behaviour fails the test that hit it.
# Arguments go to ctest (e.g. -L unit).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export VELMORA_BUILD_DIR=${VELMORA_BUILD_DIR:-build-asan}
jobs=${VELMORA_JOBS:-$(nproc)}

if [ ! -f "$VELMORA_BUILD_DIR/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # Debug keeps the assertions; the sanitizer option sets its own optimisation level.
  cmake -S . -B "$VELMORA_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ \
    -DVELMORA_SANITIZE=ON "${launcher[@]}"
fi
cmake --build "$VELMORA_BUILD_DIR" --parallel "$jobs"

# libfbclient and the embedded engine it loads (libEngine12, its plugins) are not ours,
# are opened with dlopen and keep their allocations until the process ends: their leaks
# are suppressed by library name, so a leak of our own code still fails the test.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitizer/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

server_env=$(./scripts/fbserver.sh start)
eval "$server_env"
trap './scripts/fbserver.sh stop' EXIT

mkdir -p "$VELMORA_BUILD_DIR/test-tmp"
# The leak check stops every thread at exit to scan memory; while the embedded Firebird
# engine's threads are still winding down its tracer can crash ("Tracer caught signal
# 11" after all tests passed). Unit tests never start the engine and keep the leak
# check; the others run with every other check.
status=0
ctest --test-dir "$VELMORA_BUILD_DIR" -j"$jobs" --output-on-failure -L unit "$@" || status=1
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
  ctest --test-dir "$VELMORA_BUILD_DIR" -j"$jobs" --output-on-failure -LE unit "$@" || status=1
exit $status
