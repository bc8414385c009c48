# The game's words the tests look for, taken from where the game has them:
# the pause's prompt from the POSIX host's source, the rest from the road of
# one game's script and transcript. Tests name them by what they are, so a
# text changed in the source, with `update_transcripts`, is changed for every
# test too. Included from tests/CMakeLists.txt; writes game_texts.h (for the
# C++ tests) and game_texts.json (for the Python and browser tests, whose
# path they are given in VORTANOX_TEXTS) into the tests' build folder.
set(road_script ${transcripts}/road-of-one-game.in)
set(road_transcript ${transcripts}/road-of-one-game.out)
set(posix_host ${PROJECT_SOURCE_DIR}/src/console-posix.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${road_script} ${road_transcript} ${posix_host})

file(READ ${posix_host} source)
if(NOT source MATCHES "const char prompt\\[\\] = \"([^\"]*)\";")
  message(FATAL_ERROR "${posix_host} no longer writes its pause's prompt as `const char prompt[] = \"...\";`")
endif()
set(pause_prompt "${CMAKE_MATCH_1}")

file(READ ${road_transcript} road)
# The title and the line under it, the game's first two lines.
string(REGEX MATCH "^([^\n]*)\n([^\n]*)\n" found "${road}")
set(title "${CMAKE_MATCH_1}")
set(first_menu_line "${CMAKE_MATCH_2}")
# The closing words, the last two lines.
string(REGEX MATCH "[^\n]*\n[^\n]*\n$" closing "${road}")
# The line the game writes once both menus are answered, before the first
# battle's first pause: the line after the second "Choose:".
string(FIND "${road}" "Choose:\n" first)
math(EXPR after_first "${first} + 8")
string(SUBSTRING "${road}" ${after_first} -1 rest)
string(FIND "${rest}" "Choose:\n" second)
math(EXPR after_second "${second} + 8")
string(SUBSTRING "${rest}" ${after_second} -1 rest)
string(REGEX MATCH "^[^\n]*" ready_line "${rest}")
file(STRINGS ${road_script} road_answers)

foreach(text pause_prompt title first_menu_line closing ready_line)
  if("${${text}}" STREQUAL "")
    message(FATAL_ERROR "the game's ${text} could not be found for the tests")
  endif()
endforeach()

# A text as a C++ or JSON string literal (the two escape alike here).
function(quoted variable text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${variable} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(header "// Made by tests/game_texts.cmake: the game's words, as the tests look for them.\n")
string(APPEND header "#ifndef VORTANOX_TESTS_GAME_TEXTS_H_\n#define VORTANOX_TESTS_GAME_TEXTS_H_\n\n")
string(APPEND header "namespace texts {\n\n")
set(json "{\n")
foreach(pair "pausePrompt|pause_prompt" "title|title" "firstMenuLine|first_menu_line"
             "closingWords|closing" "readyLine|ready_line")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 variable)
  quoted(literal "${${variable}}")
  string(APPEND header "inline constexpr char ${name}[] = ${literal};\n")
  string(APPEND json "  \"${name}\": ${literal},\n")
endforeach()
set(answers "")
foreach(answer IN LISTS road_answers)
  quoted(literal "${answer}")
  list(APPEND answers "${literal}")
endforeach()
string(JOIN ", " answers ${answers})
string(APPEND header "// The answers of the road of one game, in order.\n")
string(APPEND header "inline constexpr const char* roadAnswers[] = {${answers}};\n")
string(APPEND header "\n}  // namespace texts\n\n#endif  // VORTANOX_TESTS_GAME_TEXTS_H_\n")
string(APPEND json "  \"roadAnswers\": [${answers}]\n}\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/game_texts.h CONTENT "${header}" @ONLY)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/game_texts.json CONTENT "${json}" @ONLY)
set(game_texts_json ${CMAKE_CURRENT_BINARY_DIR}/game_texts.json)
