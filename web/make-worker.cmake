# Writes the site's service worker (sw.js) from sw.js.in: every file of the
# site but the worker itself, with the SHA-256 of its content (its first 128
# bits, which tell a whole file from a cut or mixed one), and the build's name
# made of them all.
#
#   cmake -DSITE=<site folder> -DTEMPLATE=<sw.js.in> -P make-worker.cmake
#
# The site's own folder ("./", the page's address) stands for index.html,
# which is not fetched twice.
file(GLOB files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(hashes "")
set(listed "")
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
endforeach()
string(SHA256 site_hash "${hashes}")
string(SUBSTRING ${site_hash} 0 16 SITE_HASH)
set(SITE_FILES ${listed})
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
