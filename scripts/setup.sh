#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those still missing.
# Usage: scripts/setup.sh [extra packages...]
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config python3
    libicu-dev libgtest-dev libbenchmark-dev valgrind strace
    qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev libxcb1-dev
    fonts-dejavu-core
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Instaluję brakujące pakiety / installing missing packages: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
