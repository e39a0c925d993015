# SPDX-License-Identifier: MIT
# Linux on i686, a 32-bit machine (Debian g++-i686-linux-gnu; gcc-multilib
# conflicts with the cross compilers).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(cross_triple i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
