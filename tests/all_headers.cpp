// SPDX-License-Identifier: MIT
// Every header of src/ in one translation unit: it compiles only while no
// two headers define the same name. The list is made from the source tree
// when the build is configured (tests/CMakeLists.txt), which also compiles
// each header on its own, so that each includes what it uses.
#include "src_headers.inc"
