#!/usr/bin/env bash
# Installs every Debian package the editor, its tests and its benchmarks need, when one is missing.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
    build-essential g++ cmake pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libglfw3-dev libglew-dev nlohmann-json3-dev libpng-dev libjpeg62-turbo-dev libimgui-dev
    xvfb xauth libgl1-mesa-dri xdotool imagemagick python3
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
