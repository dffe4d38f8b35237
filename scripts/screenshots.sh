#!/usr/bin/env bash
# Screenshots of the desktop program for a person to look at: starts the desktop
# program on its demo database through velmora-screenshot-tour (tools/screenshot-tour)
# on a virtual X screen (xvfb-run) and walks through the main window, the statement
# menu, the request form of Quadro 5 (first quarter), the wait form and the preview,
# saving one PNG of each. Also prints how long the preview's first page took.
#
#   scripts/screenshots.sh [OUT_DIR]          (default: build/capturas)
#
# The demo database is made on first use in $VELMORA_DEMO_DIR (default
# ~/.local/share/velmora/demo). Set VELMORA_TOUR_BIN to use another build of the tour.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-$ROOT/build/capturas}"
BIN="${VELMORA_TOUR_BIN:-$ROOT/build/tools/screenshot-tour/velmora-screenshot-tour}"

if [ ! -x "$BIN" ]; then
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C "$ROOT/build" -j2 velmora-screenshot-tour
fi
command -v xvfb-run >/dev/null || { echo "xvfb-run não encontrado: rode scripts/setup.sh" >&2; exit 1; }

mkdir -p "$OUT"
rm -f "$OUT"/*.png
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
xvfb-run -a -s "-screen 0 1440x900x24" env QT_QPA_PLATFORM=xcb "$BIN" "$OUT"
ls -1 "$OUT"/*.png
