# Writes the site's service worker (sw.js) from sw.js.in: every file of the
# site but the worker itself, with the SHA-256 of its content (its first 128
# bits, which tell a whole file from a cut or mixed one), and the build's name
# made of them all. The same list goes into build.json, which tells the
# worker of an earlier build what the host serves now.
#
#   cmake -DSITE=<site folder> -DTEMPLATE=<sw.js.in> -P make-worker.cmake
#
# The site's own folder ("./", the page's address) stands for index.html,
# which is not fetched twice.
# The page asks for its style sheets and scripts with their hash in the
# address (page.css?v=...): a browser keeps such files in memory while a tab
# is open, and reuses them past the worker even on a reload, so each build's
# must have addresses of their own. The worker asks for each file at the
# page's address, so that a visit fetches it once.
set(addresses "")
file(READ ${SITE}/index.html page)
foreach(name xterm.css page.css page.js vortanox.js)
  file(SHA256 ${SITE}/${name} hash)
  string(SUBSTRING ${hash} 0 16 version)
  string(REPLACE "." "[.]" pattern ${name})
  string(REGEX REPLACE "\"${pattern}([?]v=[0-9a-f]+)?\"" "\"${name}?v=${version}\"" page "${page}")
  string(FIND "${page}" "\"${name}?v=${version}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "index.html does not ask for ${name}")
  endif()
  if(addresses)
    string(APPEND addresses ", ")
  endif()
  string(APPEND addresses "'${name}': '${name}?v=${version}'")
endforeach()
file(WRITE ${SITE}/index.html "${page}")
set(SITE_ADDRESSES ${addresses})

file(GLOB files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js build.json)
list(SORT files)
set(hashes "")
set(listed "")
set(json "")
foreach(name IN LISTS files)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(SUBSTRING ${hash} 0 32 hash)
  if(name STREQUAL "index.html")
    set(name "./")
  endif()
  if(listed)
    string(APPEND listed ", ")
  endif()
  string(APPEND listed "'${name}': '${hash}'")
  if(json)
    string(APPEND json ",\n")
  endif()
  string(APPEND json "    \"${name}\": \"${hash}\"")
endforeach()
string(SHA256 site_hash "${hashes}")
string(SUBSTRING ${site_hash} 0 16 SITE_HASH)
set(SITE_FILES ${listed})
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
file(WRITE ${SITE}/build.json "{\n  \"build\": \"${SITE_HASH}\",\n  \"files\": {\n${json}\n  }\n}\n")
