# SPDX-License-Identifier: MIT
# WebAssembly with Emscripten, through Emscripten's own toolchain file, so
# that the web preset needs no emcmake around cmake. The environment
# variable EMSCRIPTEN names Emscripten's folder; otherwise em-config, on
# PATH with Debian's emscripten and with emsdk, says where it is. Setting
# the variable here also spares the nested configurations of try_compile
# from asking again.
if(NOT DEFINED ENV{EMSCRIPTEN})
  find_program(TAMSEL_EM_CONFIG em-config)
  if(NOT TAMSEL_EM_CONFIG)
    message(FATAL_ERROR "Emscripten's em-config is not on PATH (Debian package emscripten)")
  endif()
  execute_process(COMMAND ${TAMSEL_EM_CONFIG} EMSCRIPTEN_ROOT
    OUTPUT_VARIABLE emscripten_root OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{EMSCRIPTEN} "${emscripten_root}")
endif()
include("$ENV{EMSCRIPTEN}/cmake/Modules/Platform/Emscripten.cmake")
