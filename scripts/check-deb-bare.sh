#!/usr/bin/env bash
# Installs the Debian package into a fresh minimal Debian 12 root made by mmdebstrap
# from Debian's registry, and there, as an ordinary account, makes every statement of
# the demo as a PDF and asks the desktop program its version: every library the
# programs need must come from the package's declared dependencies. Slow (it downloads
# a Debian root), so CI does not run it every time.
# Usage: scripts/check-deb-bare.sh [BUILD_DIR]     (as root; DEBIAN_MIRROR overrides the mirror)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${VELMORA_BUILD_DIR:-build}}
MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
deb=$(ls -t "$BUILD_DIR"/velmora_*.deb | head -n1)
work=$(mktemp -d /tmp/velmora-bare-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$deb" "$work/velmora.deb"
echo "== $deb em um Debian 12 mínimo ($MIRROR)"

# Inside the root, as the account "contador": the demo's four statements as one PDF
# (it must start with %PDF) and the desktop program's version.
cat >"$work/dentro.sh" <<'DENTRO'
set -eu
cd /home/contador
velmora-quadros --demo --quadro todos --periodo T1 --formato pdf --saida quadros.pdf
head -c 5 quadros.pdf | grep -q '%PDF-' || { echo "quadros.pdf não é um PDF" >&2; exit 1; }
ls -l quadros.pdf
velmora --version
DENTRO

mmdebstrap --variant=apt --include=passwd,ca-certificates bookworm "$work/root" "$MIRROR" \
  --customize-hook="copy-in $work/velmora.deb $work/dentro.sh /tmp" \
  --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y /tmp/velmora.deb' \
  --customize-hook='chroot "$1" useradd -m contador' \
  --customize-hook='chroot "$1" runuser -u contador -- env HOME=/home/contador sh /tmp/dentro.sh'
echo "== o pacote funciona num Debian 12 mínimo"
