# SPDX-License-Identifier: MIT
# Writes the page: the template with the program's version, a checkbox for
# each switch of the program's table (src/driver/switches.def), the text of
# its licence and the worker's script (the compiled module, the zip
# writer, then worker.js) inlined in place of their markers, so that the
# page is one file that needs no server and fetches nothing.
#
#   cmake -DTEMPLATE=index.html -DVERSION=1.1 -DSWITCHES=switches.def -DLICENCE=LICENSE -DMODULE=tamsel.js
#         -DZIP=zip.js -DWORKER=worker.js -DOUTPUT=page.html -P make_page.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${TEMPLATE} page)

# Puts TEXT in place of the template's MARKER, which must be there.
function(inline marker text)
  string(FIND "${page}" "${marker}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no marker ${marker}")
  endif()
  string(REPLACE "${marker}" "${text}" replaced "${page}")
  set(page "${replaced}" PARENT_SCOPE)
endfunction()

# As text in HTML.
function(escape_html variable)
  set(text "${${variable}}")
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

inline("{{version}}" "${VERSION}")

# Each row TAMSEL_SWITCH(LETTER, NAME, HELP, PAGE) of the table gives a
# checkbox labelled with its PAGE text.
file(READ ${SWITCHES} table)
# A ; would split CMake's list of rows.
string(FIND "${table}" ";" semicolon)
if(NOT semicolon EQUAL -1)
  message(FATAL_ERROR "${SWITCHES} holds a ; which this script cannot read")
endif()
set(row_pattern "TAMSEL_SWITCH\\(([A-Z]), ([a-z_]+), \"([^\"]*)\",[ \n]*\"([^\"]*)\"\\)")
string(REGEX MATCHALL "${row_pattern}" rows "${table}")
if(NOT rows)
  message(FATAL_ERROR "${SWITCHES} has no row this script can read")
endif()
set(boxes "")
foreach(row ${rows})
  string(REGEX MATCH "${row_pattern}" row "${row}")
  set(label "${CMAKE_MATCH_4}")
  escape_html(label)
  if(boxes)
    string(APPEND boxes "\n")
  endif()
  string(APPEND boxes "    <label><input type=\"checkbox\" name=\"switch\" value=\"/${CMAKE_MATCH_1}\"> "
    "<code>/${CMAKE_MATCH_1}</code> ${label}</label>")
endforeach()
inline("{{switches}}" "${boxes}")
file(READ ${LICENCE} licence)
string(STRIP "${licence}" licence)
escape_html(licence)
inline("{{licence}}" "${licence}")

file(READ ${MODULE} module)
file(READ ${ZIP} zip)
file(READ ${WORKER} worker)
set(script "${module}\n${zip}\n${worker}")
# The script sits in a <script type="text/plain"> element, whose text ends
# at "</script" in any case, and where "<!--" changes how it is parsed.
string(TOLOWER "${script}" lower)
foreach(bad "</script" "<!--")
  string(FIND "${lower}" "${bad}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "the worker's script holds \"${bad}\" and cannot be inlined")
  endif()
endforeach()
inline("/* worker script */" "${script}")
file(WRITE ${OUTPUT} "${page}")
