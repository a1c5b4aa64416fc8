#!/usr/bin/env bash
# Portable stage: builds the library with -DZT_PORTABLE=ON in build-portable,
# without any x86-specific code (G.711 and IMA ADPCM take their portable
# paths, G.726 its reference build, as on a processor without AVX2 or of
# another kind), and runs the library's whole suite against it: unit,
# conformance, golden-output, API, hardening and fuzz-corpus tests. The tool
# is not built: it uses the library only through its public header.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
build=build-portable

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_PORTABLE=ON -DZT_WERROR=ON \
  -DZT_BUILD_TOOLS=OFF -DZT_BUILD_BENCH=OFF -DZT_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
