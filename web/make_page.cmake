# SPDX-License-Identifier: MIT
# Writes the page: the template with the program's version, the text of
# its licence and the worker's script (the compiled module, the zip
# writer, then worker.js) inlined in place of their markers, so that the
# page is one file that needs no server and fetches nothing.
#
#   cmake -DTEMPLATE=index.html -DVERSION=1.1 -DLICENCE=LICENSE -DMODULE=tamsel.js -DZIP=zip.js
#         -DWORKER=worker.js -DOUTPUT=page.html -P make_page.cmake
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

inline("{{version}}" "${VERSION}")
file(READ ${LICENCE} licence)
string(STRIP "${licence}" licence)
# As text in HTML.
string(REPLACE "&" "&amp;" licence "${licence}")
string(REPLACE "<" "&lt;" licence "${licence}")
string(REPLACE ">" "&gt;" licence "${licence}")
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
