#!/bin/sh
# Installs the dependencies, builds TROXA with its tests and runs the whole suite: a plain
# optimised build, a compile of the engine for ARM64, the same suite under the address and
# undefined-behaviour sanitizers (with the vector loops on plain arrays), and the concurrency
# test under the thread sanitizer.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=pch_defines,time_macros
# Sanitizer builds reuse the plainly built JUCE objects (see CMakeLists.txt).
export CCACHE_IGNOREOPTIONS="-fsanitize=* -fno-sanitize=* -fno-sanitize-recover=* -fno-omit-frame-pointer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

configure() {
    name=$1
    shift
    cmake -G Ninja -S . -B "build/$name" -DCMAKE_BUILD_TYPE=Release "$@"
}

configure release
# Everything, the app included: the window test runs the real program.
cmake --build build/release -j "$jobs" --target all TROXA_Standalone
ctest --test-dir build/release -j "$jobs" --output-on-failure

# The engine's sources for ARM64, where the vector loops take NEON: compiled, not run.
python3 tools/check-engine-arm64.py build/release "$jobs"

configure asan -DTROXA_SANITIZE=address,undefined -DTROXA_BUILD_BENCHMARKS=OFF
cmake --build build/asan -j "$jobs" --target troxa_tests troxa_concurrency_tests
TROXA_LONG_SESSION_SECONDS=60 ctest --test-dir build/asan -j "$jobs" --output-on-failure

configure tsan -DTROXA_SANITIZE=thread -DTROXA_BUILD_BENCHMARKS=OFF
cmake --build build/tsan -j "$jobs" --target troxa_concurrency_tests
ctest --test-dir build/tsan -R Concurrency --output-on-failure
