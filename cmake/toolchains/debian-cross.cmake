# SPDX-License-Identifier: MIT
# What the cross toolchains share: Debian's cross compiler for cross_triple,
# its libraries and headers under /usr/<triple>, and a static link, so the
# program runs without the target's shared libraries (under qemu or wine).
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
