#!/usr/bin/env bash
# Builds the product: dist/veltor-dzyudo-setup.exe (the installer, payload inside)
# and dist/veltor-dzyudo.html (the page, the same bytes as in the payload).
# Build parameters may be given as environment variables of the same names:
#   sportName matName dirName fileName buildDate
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

params=()
for p in sportName matName dirName fileName buildDate; do
  # A parameter not given goes back to its default, not to an earlier build's value.
  if [ -n "${!p:-}" ]; then params+=("-D$p=${!p}"); else params+=("-U$p"); fi
done

cmake -S installer -B build/win -DCMAKE_TOOLCHAIN_FILE="$PWD/installer/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel "${params[@]}" >/dev/null
cmake --build build/win -j "$(nproc)" >/dev/null
page=$(cmake -L -N build/win | sed -n 's/^fileName:STRING=//p')
# The page must run in the last browsers of Windows 7 (tools/compat-check.js).
node tools/compat-check.js "build/win/payload/$page"
mkdir -p dist
cp build/win/veltor-dzyudo-setup.exe dist/
cp "build/win/payload/$page" dist/veltor-dzyudo.html
echo "built dist/veltor-dzyudo-setup.exe and dist/veltor-dzyudo.html"
