cmake_minimum_required(VERSION 3.21)

# The last step of the update_transcripts target: each script has just been
# played (run_transcript.cmake -DUPDATE=ON) and its output kept. Every output
# becomes its transcript, unless a game now ends otherwise than its transcript
# says (won, lost, quit, out of input: see transcript_outcome.cmake). A text
# changed, or a rule that changes how a battle goes but not how it ends, is
# written at once and `git diff` is the review. A game that was won and now
# runs out of input before its battle ends is a rule change that went wrong
# as often as one that was meant: then no transcript is written, the games are
# named, and the step fails, unless VORTANOX_NEW_OUTCOMES=1 says the change is
# meant.
#
#   cmake -DLIST=<file: one "<transcript>|<output>" a line> -DTEXTS=<game_texts.json>
#         -P update_transcripts.cmake
foreach(required LIST TEXTS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "update_transcripts.cmake needs -D${required}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/transcript_outcome.cmake)

file(STRINGS ${LIST} pairs)
set(changed "")
set(rewritten 0)
foreach(pair IN LISTS pairs)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 transcript)
  list(GET pair 1 output)
  get_filename_component(name ${transcript} NAME_WLE)
  file(READ ${output} after_text)
  transcript_outcomes(after "${after_text}" ${TEXTS})
  if(EXISTS ${transcript})
    file(READ ${transcript} before_text)
    if(before_text STREQUAL after_text)
      continue()
    endif()
    transcript_outcomes(before "${before_text}" ${TEXTS})
    if(NOT before STREQUAL after)
      string(APPEND changed "  ${name}: ${before} -> ${after}\n")
    endif()
  endif()
  list(APPEND to_write "${output}|${transcript}")
endforeach()

if(NOT changed STREQUAL "" AND NOT "$ENV{VORTANOX_NEW_OUTCOMES}" STREQUAL "1")
  message(FATAL_ERROR "These games now end otherwise than their transcripts say:\n"
    "${changed}"
    "No transcript was written. If the change is meant to end them so, write them all with\n"
    "  VORTANOX_NEW_OUTCOMES=1 cmake --build <build folder> --target update_transcripts\n"
    "and review `git diff tests/transcripts`; otherwise the change went wrong.")
endif()
foreach(pair IN LISTS to_write)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 output)
  list(GET pair 1 transcript)
  file(COPY_FILE ${output} ${transcript})
  math(EXPR rewritten "${rewritten} + 1")
endforeach()
if(NOT changed STREQUAL "")
  message(STATUS "These games now end otherwise, as VORTANOX_NEW_OUTCOMES=1 allows:\n${changed}")
endif()
list(LENGTH pairs played)
message(STATUS "${rewritten} of ${played} transcripts written anew; the rest are as the game plays them")
