#!/bin/sh
# Installs what is missing, builds the program with its modules (no tests)
# and makes the Debian package build/corvane_<version>_amd64.deb.
# Install it with: apt-get install ./build/corvane_*.deb
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/tools/deps.sh"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target corvane_package_parts
rm -f "$build"/corvane_*.deb
cd "$build"
cpack
ls "$build"/corvane_*.deb
