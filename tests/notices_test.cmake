# The site's LICENSES.txt holds a copyright notice for the game, for
# Emscripten's runtime and for every package the page depends on
# (package.json's "dependencies"), of which the site holds what the page's
# build takes.
#
#   cmake -DNOTICES=<site>/LICENSES.txt -DPACKAGES=<package.json> -P notices_test.cmake
file(READ ${NOTICES} notices)
file(READ ${PACKAGES} manifest)
set(bundled "Tazzle's Vortanox v2.0" "Emscripten's runtime")
string(JSON count LENGTH "${manifest}" dependencies)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name MEMBER "${manifest}" dependencies ${index})
  list(APPEND bundled ${name})
endforeach()
string(REPLACE ";" "," notices "${notices}")  # a list's separator, not a notice's
string(REPLACE "\n== " ";" sections "${notices}")
foreach(name IN LISTS bundled)
  set(noticed FALSE)
  foreach(section IN LISTS sections)
    string(FIND "${section}" "${name}" at)
    if(at EQUAL 0 AND section MATCHES "Copyright[^A-Za-z]*[A-Za-z]" AND section MATCHES "Permission is hereby granted")
      set(noticed TRUE)
    endif()
  endforeach()
  if(NOT noticed)
    message(FATAL_ERROR "the page depends on ${name}, but LICENSES.txt has no copyright and permission notice for it")
  endif()
  message(STATUS "notice for ${name}")
endforeach()
