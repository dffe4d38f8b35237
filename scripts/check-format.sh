#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says (clang-format-14,
# changing nothing). VELMORA_SKIP_FORMAT_CHECK=1 skips it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${VELMORA_SKIP_FORMAT_CHECK:-0}" = "1" ]; then
  echo "check-format: skipped (VELMORA_SKIP_FORMAT_CHECK=1)"
  exit 0
fi
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
  echo "check-format: $CLANG_FORMAT not found (scripts/setup.sh installs it)" >&2
  exit 1
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 "$CLANG_FORMAT" --dry-run --Werror
echo "check-format: every C++ file is formatted"
