# Writes the site's LICENSES.txt: the copyright and permission notice of the
# game and of everything its site bundles, each taken whole from its own
# licence file at build time.
#
#   cmake -DOUTPUT=<LICENSES.txt> -DGAME_LICENSE=<LICENSE> -DPACKAGES=<package.json>
#         -DMODULES=<node_modules> -DEMSCRIPTEN_ROOT=<emscripten> -P make-notices.cmake
#
# The site holds what the page's build takes from the packages; every package
# the page depends on at run time (package.json's "dependencies") gets its
# notice here, and one with no licence file stops the build.
string(CONCAT notices
  "Tazzle's Vortanox v2.0 on the web: the copyright and permission notices of\n"
  "the game and of the software its site bundles.\n")

function(add_notice title file)
  file(READ ${file} text)
  string(STRIP "${text}" text)
  string(APPEND notices "\n\n== ${title}\n\n${text}\n")
  set(notices "${notices}" PARENT_SCOPE)
endfunction()

add_notice("Tazzle's Vortanox v2.0: the game (vortanox.wasm) and its page" ${GAME_LICENSE})

file(READ ${PACKAGES} manifest)
string(JSON count LENGTH "${manifest}" dependencies)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name MEMBER "${manifest}" dependencies ${index})
  set(found "")
  foreach(candidate LICENSE LICENSE.txt LICENSE.md LICENCE)
    if(NOT found AND EXISTS ${MODULES}/${name}/${candidate})
      set(found ${MODULES}/${name}/${candidate})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${name} is bundled into the site but has no licence file to take its notice from")
  endif()
  file(READ ${MODULES}/${name}/package.json package)
  string(JSON version GET "${package}" version)
  add_notice("${name} ${version}" ${found})
endforeach()

# Emscripten's runtime is the game's own script (vortanox.js). Emscripten as
# its makers ship it has a LICENSE; Debian's package keeps the notice in its
# copyright file, whose paragraph for the whole of Emscripten and whose text of
# the MIT (Expat) licence are taken.
set(runtime "Emscripten's runtime (vortanox.js)")
if(EXISTS ${EMSCRIPTEN_ROOT}/LICENSE)
  add_notice("${runtime}" ${EMSCRIPTEN_ROOT}/LICENSE)
elseif(EXISTS /usr/share/doc/emscripten/copyright)
  file(READ /usr/share/doc/emscripten/copyright text)
  set(paragraphs "")
  foreach(start "\nFiles:\n *\n" "\n\nLicense: Expat\n")
    string(FIND "${text}" "${start}" at)
    if(at LESS 0)
      message(FATAL_ERROR "Emscripten's copyright file has no paragraph starting ${start}")
    endif()
    string(SUBSTRING "${text}" ${at} -1 rest)
    string(STRIP "${rest}" rest)
    string(FIND "${rest}" "\n\n" end)
    string(SUBSTRING "${rest}" 0 ${end} paragraph)
    string(APPEND paragraphs "${paragraph}\n\n")
  endforeach()
  file(WRITE ${OUTPUT}.emscripten "${paragraphs}")
  add_notice("${runtime}, from Debian's copyright file for Emscripten" ${OUTPUT}.emscripten)
  file(REMOVE ${OUTPUT}.emscripten)
else()
  message(FATAL_ERROR "no licence notice found for Emscripten's runtime (looked in ${EMSCRIPTEN_ROOT})")
endif()

file(WRITE ${OUTPUT} "${notices}")
