# Says a bundle's size, and its size gzipped, for the build's log.
#
#   cmake -DFILE=<bundle> -P say-size.cmake
file(SIZE ${FILE} bytes)
execute_process(COMMAND gzip -9c ${FILE} COMMAND wc -c OUTPUT_VARIABLE gzipped
  OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(name ${FILE} NAME)
message(STATUS "${name}: ${bytes} bytes, ${gzipped} gzipped")
