# Writes the site's service worker (sw.js) from sw.js.in, its cache named
# after the content of the site's files.
#
#   cmake -DSITE=<site folder> -DTEMPLATE=<sw.js.in> -P make-worker.cmake
#
# Every file of the site but the worker itself is kept, and the site's own
# folder ("./", the page's address) stands for index.html, which is not
# fetched twice.
file(GLOB files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(hashes "")
set(listed "'./'")
foreach(name IN LISTS files)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  if(NOT name STREQUAL "index.html")
    string(APPEND listed ", '${name}'")
  endif()
endforeach()
string(SHA256 site_hash "${hashes}")
string(SUBSTRING ${site_hash} 0 16 SITE_HASH)
set(SITE_FILES ${listed})
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
