# Cross build for the terminal: 32-bit ARM Linux (armhf) with Debian's
# arm-linux-gnueabihf compilers, against the armhf -dev packages installed
# side by side with the native ones (multiarch, no separate sysroot).
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# Libraries, headers and CMake packages come from the multiarch directories
# (/usr/lib/arm-linux-gnueabihf, /usr/include/arm-linux-gnueabihf, /usr/include);
# programs run at build time are the host's.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the armhf .pc files (and the architecture-independent ones).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Test programs (and gtest's test discovery) run under user-mode emulation.
# qemu-arm is started plainly: it finds the armhf loader and libraries in
# their multiarch places. Giving it -L /usr/arm-linux-gnueabihf instead makes
# threaded programs crash at start.
# Without qemu-user installed, the plain name makes a missing emulator show
# up as such when the tests are discovered.
find_program(TTUAPP_QEMU_ARM qemu-arm)
if(TTUAPP_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TTUAPP_QEMU_ARM})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
endif()
