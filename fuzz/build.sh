#!/bin/sh
# Builds the libFuzzer targets with clang into build/fuzz (or $VALMORO_FUZZ_BUILD).
#   fuzz/build.sh [target...]     default: every target
# Needs clang and libclang-rt (the libFuzzer runtime); extra CMake arguments
# go in CMAKE_ARGS. VALMORO_FUZZ_SOURCE=<dir> builds another copy of the tree
# (for instance a `git archive` of one commit) instead of this checkout.
# The schema set is found as by make: the folder named with
# CMAKE_ARGS=-DVALMORO_SCHEMA_DIR=<folder>, else ../shared/fa3-schema, else the
# set downloaded into build/fa3-schema (fetched there when it is not yet).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${VALMORO_FUZZ_BUILD:-$root/build/fuzz}
jobs=${JOBS:-4}
cc=${CC:-clang}
cxx=${CXX:-clang++}
for tool in "$cc" "$cxx"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "fuzz/build.sh: $tool not found (install clang and libclang-rt-dev)" >&2; exit 1; }
done

# shellcheck disable=SC2086
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DVALMORO_FUZZ_SOURCE="${VALMORO_FUZZ_SOURCE:-$root}" \
  -DVALMORO_SCHEMA_DOWNLOAD_DIR="$root/build/fa3-schema" ${CMAKE_ARGS:-} >/dev/null
if [ $# -eq 0 ]; then
  set -- fuzz_all
else
  targets=""
  for t in "$@"; do targets="$targets fuzz_$t"; done
  # shellcheck disable=SC2086
  set -- $targets
fi
cmake --build "$build" -j "$jobs" --target "$@"
echo "fuzz targets in $build/bin"
