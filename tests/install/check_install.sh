#!/bin/sh
# Installs the built library into a scratch prefix, then builds and runs a
# C99 program that includes every public header, once through pkg-config and
# once through the CMake package.
set -eu
build=$1; src=$2; work=$3
rm -rf "$work"; mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(ls -d "$prefix"/lib*/pkgconfig | head -n 1 | xargs dirname)

# Every public header, included from C99.
{
  for h in "$prefix"/include/ttuapp/*.h; do echo "#include <ttuapp/$(basename "$h")>"; done
  cat "$src/consumer.c"
} > "$work/consumer.c"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/consumer" "$work/consumer.c" \
   $(pkg-config --cflags --libs ttuapp)
LD_LIBRARY_PATH="$libdir" "$work/consumer"

# Only the library's own C names are exported from the shared object.
bad=$(nm -D --defined-only "$libdir/libttuapp.so" | awk '{print $3}' | grep -E '^_Z' | head -n 5 || true)
if [ -n "$bad" ]; then echo "C++ symbols exported: $bad"; exit 1; fi

# find_package(ttuapp) gives ttuapp::ttuapp.
mkdir -p "$work/cmake-consumer"
cp "$work/consumer.c" "$work/cmake-consumer/"
cat > "$work/cmake-consumer/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.16)
project(consumer C)
set(CMAKE_C_STANDARD 99)
find_package(ttuapp REQUIRED)
add_executable(consumer consumer.c)
target_link_libraries(consumer PRIVATE ttuapp::ttuapp)
CM
cmake -S "$work/cmake-consumer" -B "$work/cmake-consumer/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-consumer/build" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake-consumer/build/consumer"
# ttuctl, when the tools were built, runs from the prefix with the library
# installed beside it.
if [ -x "$build/tools/ttuctl/ttuctl" ]; then
  "$prefix/bin/ttuctl" --help | grep -q '^Usage: ttuctl ' || { echo "installed ttuctl does not run"; exit 1; }
  found=$(ldd "$prefix/bin/ttuctl" | awk '/libttuapp/ { print $3 }')
  [ -n "$found" ] && [ "$(readlink -f "$(dirname "$found")")" = "$(readlink -f "$libdir")" ] ||
    { echo "installed ttuctl does not use the installed library ($found)"; exit 1; }
fi
echo "install check passed"
