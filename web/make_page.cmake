# SPDX-License-Identifier: MIT
# Writes the page: the template with the program's version, a control for
# each switch and option that the program's table labels for the page, the
# text of its licence and the worker's script (the compiled module, the zip
# writer, then worker.js) inlined in place of their markers, so that the
# page is one file that needs no server and fetches nothing.
#
#   cmake -DTEMPLATE=index.html -DVERSION=1.1 -DCONTROLS=page_controls.txt -DLICENCE=LICENSE -DMODULE=tamsel.js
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

# Each line of the controls (web/page_controls.cpp prints them from the
# switch table) gives a control labelled with its row's text: a switch a
# checkbox named "switch", an option a checkbox named "option", and an
# option with an argument a text field named by its word. An argument N
# is a number, for which phones show their digits.
file(READ ${CONTROLS} listed)
# A ; would split CMake's list of lines.
string(FIND "${listed}" ";" semicolon)
if(NOT semicolon EQUAL -1)
  message(FATAL_ERROR "${CONTROLS} holds a ; which this script cannot read")
endif()
string(REGEX REPLACE "\n$" "" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
set(line_pattern "^(switch|option)\t([^\t]+)\t([^\t]*)\t([^\t]+)$")
set(switch_boxes "")
set(option_controls "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "${line_pattern}")
    message(FATAL_ERROR "${CONTROLS} has a line this script cannot read: ${line}")
  endif()
  set(kind "${CMAKE_MATCH_1}")
  set(word "${CMAKE_MATCH_2}")
  set(argument "${CMAKE_MATCH_3}")
  set(label "${CMAKE_MATCH_4}")
  escape_html(label)
  if(kind STREQUAL "switch")
    string(APPEND switch_boxes "\n    <label><input type=\"checkbox\" name=\"switch\" value=\"${word}\"> "
      "<code>${word}</code> ${label}</label>")
  elseif(argument STREQUAL "")
    string(APPEND option_controls "\n    <label><input type=\"checkbox\" name=\"option\" value=\"${word}\"> "
      "<code>${word}</code> ${label}</label>")
  else()
    set(numeric "")
    if(argument STREQUAL "N")
      set(numeric " inputmode=\"numeric\"")
    endif()
    string(APPEND option_controls "\n    <label><input type=\"text\"${numeric} size=\"6\" name=\"${word}\" autocomplete=\"off\"> "
      "<code>${word}=${argument}</code> ${label}</label>")
  endif()
endforeach()
if(NOT switch_boxes OR NOT option_controls)
  message(FATAL_ERROR "${CONTROLS} lists no switch or no option")
endif()
string(SUBSTRING "${switch_boxes}" 1 -1 switch_boxes)
string(SUBSTRING "${option_controls}" 1 -1 option_controls)
inline("{{switches}}" "${switch_boxes}")
inline("{{options}}" "${option_controls}")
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
