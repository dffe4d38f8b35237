#!/usr/bin/env bash
# Builds the Debian package from a finished build and lists it: its control data and
# files. Fails when a program, the desktop entry, the icon, a man page or the guide is
# missing, or when the package would pull in a build or test package.
# Usage: scripts/check-deb.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${VELMORA_BUILD_DIR:-build}}

(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
deb=$(ls -t "$BUILD_DIR"/velmora_*.deb | head -n1)
echo "== $deb"
dpkg-deb --field "$deb"
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
echo "$contents"

status=0
for f in ./usr/bin/velmora ./usr/bin/velmora-quadros ./usr/bin/velmora-demo-db ./usr/bin/velmora-manutencao \
         ./usr/share/applications/velmora.desktop ./usr/share/icons/hicolor/scalable/apps/velmora.svg \
         ./usr/share/man/man1/velmora-quadros.1 ./usr/share/man/man1/velmora.1 ./usr/share/man/man1/velmora-manutencao.1 \
         ./usr/share/doc/velmora/guia.md ./usr/share/doc/velmora/VORN.INI.exemplo; do
  grep -qx "$f" <<<"$contents" || { echo "falta no pacote: $f" >&2; status=1; }
done
depends=$(dpkg-deb --field "$deb" Depends)
if grep -Eq -- '-dev\b|googletest|poppler-utils|xvfb|clang|firebird3.0-server([^-]|$)' <<<"$depends"; then
  echo "o pacote depende de pacotes de compilação ou de teste: $depends" >&2
  status=1
fi
exit $status
