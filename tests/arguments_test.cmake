cmake_minimum_required(VERSION 3.21)

# The game's arguments: --help and --version answer on standard output and
# exit 0; anything else gets one line on standard error and status 2, and no
# game starts (the road of one game waits on its input, unread).
#
#   cmake -DGAME=<executable> -DVERSION=<version> -DHELP=<expected help>
#         -DSCRIPT=<a script of answers> [-DEMULATOR="<runner> <args>"]
#         [-DEOL=crlf] -P arguments_test.cmake
foreach(required GAME VERSION HELP SCRIPT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "arguments_test.cmake needs -D${required}=...")
  endif()
endforeach()
separate_arguments(EMULATOR UNIX_COMMAND "${EMULATOR}")
file(READ ${HELP} help)
string(ASCII 27 esc)
string(ASCII 7 bel)
set(see "(see vortanox --help)\n")

set(faults "")
# check(<arguments, "|" between them> <status> <standard output> <standard error>)
function(check arguments wanted_status wanted_out wanted_err)
  string(REPLACE "|" ";" arguments "${arguments}")
  execute_process(
    COMMAND ${EMULATOR} ${GAME} ${arguments}
    INPUT_FILE ${SCRIPT}
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE status
    TIMEOUT 60)
  if(EOL STREQUAL "crlf")
    string(REPLACE "\r\n" "\n" out "${out}")
    string(REPLACE "\r\n" "\n" err "${err}")
  endif()
  if(NOT status STREQUAL wanted_status OR NOT out STREQUAL wanted_out
      OR NOT err STREQUAL wanted_err)
    set(faults "${faults}vortanox ${arguments}\n"
      "  status ${status}, expected ${wanted_status}\n"
      "  standard output:\n${out}\n  expected:\n${wanted_out}\n"
      "  standard error:\n${err}\n  expected:\n${wanted_err}\n" PARENT_SCOPE)
  endif()
endfunction()

check("--version" 0 "vortanox ${VERSION}\n" "")
check("--help" 0 "${help}" "")
foreach(wrong -x -h --HELP "--help|extra" "--version|--help" "play|--help")
  string(REGEX REPLACE ".*[|]" "" named "${wrong}")
  if(wrong STREQUAL "play|--help")
    set(named play)
  endif()
  check("${wrong}" 2 "" "vortanox: unknown argument \"${named}\" ${see}")
endforeach()
# A screen cleared by whoever names the argument: shown, never acted on.
check("${esc}[2J${bel}\"\\" 2 "" "vortanox: unknown argument \"\\x1b[2J\\x07\\\"\\\\\" ${see}")
check("0123456789012345678901234567890123456789X" 2 ""
  "vortanox: unknown argument \"0123456789012345678901234567890123456789...\" ${see}")

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "${faults}")
endif()
