#!/bin/sh
# Installs the dependencies, builds the TROXA app and starts it.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target TROXA_Standalone
exec build/release/TROXA_artefacts/Release/Standalone/TROXA
