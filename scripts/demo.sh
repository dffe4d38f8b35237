#!/usr/bin/env bash
# Sets up the machine, builds, and runs the main job on the demo database: the four
# statements of the first quarter, printed as text and written as PDF files.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD_DIR=${VELMORA_BUILD_DIR:-build}
OUT=${VELMORA_DEMO_OUT:-$PWD/demo-saida}
mkdir -p "$OUT"

"$BUILD_DIR/tools/quadros/velmora-quadros" --demo --quadro todos --periodo T1 --formato texto
"$BUILD_DIR/tools/quadros/velmora-quadros" --demo --quadro todos --periodo T1 --formato pdf --saida "$OUT"
echo
echo "PDF dos quadros gravados em $OUT:"
ls -1 "$OUT"
