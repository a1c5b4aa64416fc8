#!/usr/bin/env bash
# Cross stage: builds the library and its tests for aarch64 and for s390x, a
# big-endian processor, with Debian's cross compilers and GoogleTest built
# from its sources (/usr/src/googletest), in build-aarch64 and build-s390x,
# and runs the whole library suite under qemu-user: the conformance vectors,
# the golden hashes (frame bytes are little-endian on every host) and the
# rest. Both are portable builds, as on any processor but x86-64. The tool,
# the benchmarks and the examples are not built.
#   ZT_CROSS_TARGETS="s390x" scripts/test.d/60-cross.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
targets="${ZT_CROSS_TARGETS:-aarch64 s390x}"

for arch in $targets; do
  build="build-$arch"
  echo "$arch: build in $build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$arch-linux-gnu.cmake" \
    -DZT_GTEST_SOURCE_DIR=/usr/src/googletest -DZT_WERROR=ON \
    -DZT_BUILD_TOOLS=OFF -DZT_BUILD_BENCH=OFF -DZT_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)"
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
done
