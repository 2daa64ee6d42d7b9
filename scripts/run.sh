#!/usr/bin/env bash
# Installs what is missing, builds Release, installs the plug-in and plays a demo through it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh

BUILD_DIR="${BUILD_DIR:-build-release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENMAR_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)"

# Install the bundle where Linux VST3 hosts look for it. The new copy is put beside the old one
# first and swapped in, so a failed copy never leaves a half-installed plug-in behind.
VST3_DIR="$HOME/.vst3"
BUNDLE="Fenmar V.vst3"
mkdir -p "$VST3_DIR"
rm -rf "$VST3_DIR/.$BUNDLE.new" "$VST3_DIR/.$BUNDLE.old"
cp -R "$BUILD_DIR/fenmar/$BUNDLE" "$VST3_DIR/.$BUNDLE.new"
if [ -e "$VST3_DIR/$BUNDLE" ]; then mv "$VST3_DIR/$BUNDLE" "$VST3_DIR/.$BUNDLE.old"; fi
mv "$VST3_DIR/.$BUNDLE.new" "$VST3_DIR/$BUNDLE"
rm -rf "$VST3_DIR/.$BUNDLE.old"
echo "Installed $VST3_DIR/$BUNDLE"

# Play the demo phrase through the installed plug-in, loaded by a VST3 host (JUCE's hosting).
"$BUILD_DIR/tools/fenmar-plugin-render" --plugin "$VST3_DIR/$BUNDLE" --out "$BUILD_DIR/fenmar-demo.wav" \
    --require-sound 1
echo "The demo phrase is in $BUILD_DIR/fenmar-demo.wav"
