#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build, run and test. Idempotent;
# quick when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-server firebird3.0-utils
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins
  libpugixml-dev libcurl4-openssl-dev libxlsxwriter-dev libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest
  poppler-utils xvfb xauth unzip fonts-dejavu-core fonts-liberation2
  clang-format-14
)
# Signed statement PDFs: poppler's Qt binding signs through NSS; pk12util and certutil
# (libnss3-tools) open a PKCS#12 certificate at run time and make the tests' certificates.
PACKAGES+=(libpoppler-qt6-dev libnss3-tools openssl)
# Fault hunting (scripts/test-sanitized.sh, scripts/fuzz.sh): gcc's ASan and UBSan come
# with build-essential; libFuzzer is in clang's runtime package.
PACKAGES+=(clang-14 libclang-rt-14-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=()
  [ "$(id -u)" -eq 0 ] || SUDO=(sudo -E)
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update
  "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
