#!/usr/bin/env bash
# Sets up the machine, builds, starts a private Firebird server on 127.0.0.1 for the
# server-mode tests and runs every test (labels unit, db, server, gui, pdf).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# VELMORA_SKIP_FORMAT_CHECK=1 skips it (a quick local run).
VELMORA_SKIP_FORMAT_CHECK=${VELMORA_SKIP_FORMAT_CHECK:-0} ./scripts/check-format.sh
./scripts/build.sh
BUILD_DIR=${VELMORA_BUILD_DIR:-build}

server_env=$(./scripts/fbserver.sh start)
eval "$server_env"
trap './scripts/fbserver.sh stop' EXIT

mkdir -p "$BUILD_DIR/test-tmp"
ctest --test-dir "$BUILD_DIR" -j"$(nproc)" --output-on-failure "$@"

# The Debian package: built and listed (cheap once everything is built).
./scripts/check-deb.sh "$BUILD_DIR"
