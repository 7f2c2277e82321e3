#!/bin/sh
# Installs the Debian packages the build and the tests need, when some are missing.
set -e
packages="build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev libncurses-dev \
libcairo2-dev libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libx11-dev xvfb kbd console-setup-linux openbox \
scdoc dpkg-dev file lintian desktop-file-utils appstream man-db groff \
libcups2-dev cups printer-driver-cups-pdf poppler-utils fonts-dejavu-core"
# The FHIR export: libcurl and OpenSSL; its tests run an independent FHIR implementation on
# Node.js (a Node.js of another origin that brings its own npm is kept as it is).
packages="$packages libcurl4-openssl-dev openssl"
# make test runs clang-tidy over the program's sources.
packages="$packages clang-tidy"
# Whole-run figures of the benchmarks: /usr/bin/time.
packages="$packages time"
command -v node >/dev/null 2>&1 || packages="$packages nodejs"
command -v npm >/dev/null 2>&1 || packages="$packages npm"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  apt-get -o DPkg::Lock::Timeout=600 update -qq && DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq $missing
else
  sudo apt-get -o DPkg::Lock::Timeout=600 update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq $missing
fi
