#!/bin/sh
# Renders the reference pictures (tests/references/*.png) again after a drawing change that is
# meant: builds the tests in build/release and runs the reference test in its writing mode.
# Then look at the new pictures and at `git diff --stat tests/references` before committing.
set -e
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=pch_defines,time_macros
cmake -G Ninja -S . -B build/release -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j 4 --target troxa_tests
TROXA_UPDATE_REFERENCES=1 build/release/tests/troxa_tests --gtest_filter='*ReferencePicture*' --gtest_brief=1
git status --short tests/references
