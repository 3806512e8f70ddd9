#!/bin/sh
# Installs everything TROXA needs to build, test and run on Debian 12 (as root).
set -e
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to grant real-time limits to the audio group; the tests need no such group.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
apt-get update
apt-get install -y --no-install-recommends \
    build-essential cmake ninja-build pkg-config ccache git python3 \
    g++-aarch64-linux-gnu \
    juce-modules-source juce-tools \
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev \
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev \
    libgtest-dev libgmock-dev libbenchmark-dev \
    xvfb xauth xdotool imagemagick x11-apps openbox jackd2 \
    fonts-dejavu-core fonts-droid-fallback
