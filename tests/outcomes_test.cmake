cmake_minimum_required(VERSION 3.21)

# update_transcripts stops a rule change that turns won games into games that
# run out of input; it can only if it reads how each game ended. Every
# transcript of a game must read as one outcome a game, none unreadable, and
# between them the transcripts must show every kind of ending: a reader that
# called every battle won would otherwise pass.
#
#   cmake -DTRANSCRIPTS=<folder> -DTEXTS=<game_texts.json> -P outcomes_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/transcript_outcome.cmake)

file(GLOB scripts ${TRANSCRIPTS}/*.in)
set(faults "")
set(seen "")
foreach(script IN LISTS scripts)
  get_filename_component(name ${script} NAME_WLE)
  file(READ ${TRANSCRIPTS}/${name}.out text)
  transcript_outcomes(outcomes "${text}" ${TEXTS})
  message(STATUS "${name}: ${outcomes}")
  if(outcomes STREQUAL "no game" OR outcomes MATCHES "unreadable")
    string(APPEND faults "${name}: ${outcomes}\n")
  endif()
  string(REPLACE ", " ";" outcomes "${outcomes}")
  list(APPEND seen ${outcomes})
endforeach()
foreach(kind won lost quit "quit or out of input")
  if(NOT kind IN_LIST seen)
    string(APPEND faults "no transcript reads as ${kind}\n")
  endif()
endforeach()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "how the games end could not be read as it should:\n${faults}")
endif()
