#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build, run and test. Idempotent;
# quick when everything is already there.
set -euo pipefail

# What the installed programs need to run: the Debian package made by CPack depends on
# these (cmake/VelmoraPackage.cmake) besides the shared libraries it links.
RUNTIME_PACKAGES=(
  libfbclient2 firebird3.0-server-core
  libqt6svg6 libqt6charts6 qt6-qpa-plugins
  qt6-translations-l10n  # Qt's own dialogs and buttons in Portuguese (qtbase_pt_BR.qm)
  fonts-dejavu-core fonts-liberation2
  libnss3-tools  # pk12util and certutil open a PKCS#12 certificate for signing
)
# What building needs on top (compilers, headers, the package tools).
BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  firebird-dev qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
  libpugixml-dev libcurl4-openssl-dev libxlsxwriter-dev libcli11-dev nlohmann-json3-dev
  clang-format-14
  libpoppler-qt6-dev  # poppler's Qt binding signs the PDFs through NSS
  libssl-dev  # OpenSSL reads a signing certificate's key usages
)
# What the tests use: the Firebird server and its tools, PDF and XLSX readers, a virtual
# screen. Fault hunting (scripts/test-sanitized.sh, scripts/fuzz.sh): gcc's ASan and
# UBSan come with build-essential; libFuzzer is in clang's runtime package.
TEST_PACKAGES=(
  firebird3.0-server firebird3.0-utils
  libgtest-dev libgmock-dev googletest
  poppler-utils xvfb xauth unzip
  openssl  # the signing tests make their own certificates
  clang-14 libclang-rt-14-dev
  mmdebstrap  # scripts/check-deb-bare.sh tries the package in a bare Debian 12 root
)
PACKAGES=("${RUNTIME_PACKAGES[@]}" "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}")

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
