#!/usr/bin/env bash
# Fetches the three typefaces compiled into TROXA from their npm packages and
# writes them, with their SIL Open Font Licence texts, to resources/fonts/.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
out="$repo/resources/fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$work"
npm pack --silent @expo-google-fonts/poppins @expo-google-fonts/montserrat > /dev/null
mkdir poppins montserrat
tar xzf expo-google-fonts-poppins-*.tgz -C poppins
tar xzf expo-google-fonts-montserrat-*.tgz -C montserrat

mkdir -p "$out"
cp poppins/package/700Bold/Poppins_700Bold.ttf "$out/Poppins-Bold.ttf"
cp montserrat/package/500Medium/Montserrat_500Medium.ttf "$out/Montserrat-Medium.ttf"
cp montserrat/package/600SemiBold/Montserrat_600SemiBold.ttf "$out/Montserrat-SemiBold.ttf"
cp poppins/package/LICENSE_FONT "$out/OFL-Poppins.txt"
cp montserrat/package/LICENSE_FONT "$out/OFL-Montserrat.txt"
echo "fonts written to $out"
