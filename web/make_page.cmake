# SPDX-License-Identifier: MIT
# Writes the page: the template with the worker's script (the compiled
# module, the zip writer, then worker.js) inlined in place of its marker,
# so that the page is one file that needs no server and fetches nothing.
#
#   cmake -DTEMPLATE=index.html -DMODULE=tamsel.js -DZIP=zip.js -DWORKER=worker.js -DOUTPUT=page.html -P make_page.cmake
file(READ ${TEMPLATE} page)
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
set(marker "/* worker script */")
string(FIND "${page}" "${marker}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no marker ${marker}")
endif()
string(REPLACE "${marker}" "${script}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
