# Toolchain: Debian's cross compiler, with programs run under qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Every program names its unpacked loader and libraries by their full path, so qemu needs no system root.
find_program(QIM_QEMU qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QIM_QEMU})

set(QIM_DEBIAN_ARCH arm64)
