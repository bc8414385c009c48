# Cross-compiles for 64-bit ARM Linux with Debian's toolchain (package
# g++-aarch64-linux-gnu). The game is linked statically (VORTANOX_STATIC), so
# its tests run it under qemu's user-mode emulator with no ARM libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(VORTANOX_STATIC ON CACHE BOOL "")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
