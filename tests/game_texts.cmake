# The game's words the tests look for, taken from where the game has them:
# the pause's prompt from the POSIX host's source; the questions, the turns'
# headings and the line that ends a battle from the functions that write them
# (their names are fixed); the rest from the road of one game's script and
# transcript. Tests name them by what they are, so a text changed in the
# source, with `update_transcripts`, is changed for every test too. Included
# from tests/CMakeLists.txt; writes game_texts.h (for the C++ tests) and
# game_texts.json (for the Python and browser tests, whose path they are given
# in VORTANOX_TEXTS, and for run_transcript.cmake, which reads a game's
# outcome with them) into the tests' build folder.
set(road_script ${transcripts}/road-of-one-game.in)
set(road_transcript ${transcripts}/road-of-one-game.out)
set(posix_host ${PROJECT_SOURCE_DIR}/src/console-posix.cpp)
set(game_source ${PROJECT_SOURCE_DIR}/src/Gamev2.cpp)
set(battle_source ${PROJECT_SOURCE_DIR}/src/battle.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${road_script} ${road_transcript} ${posix_host} ${game_source} ${battle_source})

file(READ ${posix_host} source)
if(NOT source MATCHES "const char prompt\\[\\] = \"([^\"]*)\";")
  message(FATAL_ERROR "${posix_host} no longer writes its pause's prompt as `const char prompt[] = \"...\";`")
endif()
set(pause_prompt "${CMAKE_MATCH_1}")

# The body of the function `signature` opens in `file`, up to its closing
# brace at the start of a line.
function(body_of variable file signature)
  file(READ ${file} source)
  string(FIND "${source}" "${signature}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${file} no longer has `${signature}`")
  endif()
  string(SUBSTRING "${source}" ${at} -1 source)
  string(FIND "${source}" "\n}\n" end)
  string(SUBSTRING "${source}" 0 ${end} source)
  set(${variable} "${source}" PARENT_SCOPE)
endfunction()
# The first line a function writes (its first text that is more than a line end).
function(first_line variable body)
  if(NOT body MATCHES "writeText\\(\"([^\"\\\\]+)\\\\n\"\\)")
    message(FATAL_ERROR "no line written in:\n${body}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
# The text written just before `next` (a statement's start).
function(written_before variable body next)
  if(NOT body MATCHES "writeText\\(\"([^\"]*)\"\\);[^;]*${next}")
    message(FATAL_ERROR "no text written before ${next} in:\n${body}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

body_of(player_turn ${battle_source} "TurnOutcome battle(")
first_line(your_turn "${player_turn}")
# The question a turn asks: the text written before the statement that holds
# its answer's read.
written_before(answer_prompt "${player_turn}" "[^;]*;[^;]*readNumber\\(")
written_before(player_health_label "${player_turn}" "\n *writeNumber\\(playerHealth\\)")
written_before(opponent_health_label "${player_turn}" "\n *writeNumber\\(opponentHealth\\)")
body_of(opponent_turn ${battle_source} "TurnOutcome oppT(")
first_line(his_turn "${opponent_turn}")
body_of(replay ${game_source} "bool wantsAnotherGame(")
first_line(battle_end "${replay}")
written_before(replay_prompt "${replay}" "[^;]*;[^;]*readNumber\\(")

file(READ ${road_transcript} road)
# The title and the line under it, the game's first two lines.
string(REGEX MATCH "^([^\n]*)\n([^\n]*)\n" found "${road}")
set(title "${CMAKE_MATCH_1}")
set(first_menu_line "${CMAKE_MATCH_2}")
# The closing words, the last two lines.
string(REGEX MATCH "[^\n]*\n[^\n]*\n$" closing "${road}")
# The line the game writes once both menus are answered, before the first
# battle's first pause.
body_of(one_game ${game_source} "void playGame(")
string(FIND "${one_game}" "readNumber(opponent)" answered)
string(SUBSTRING "${one_game}" ${answered} -1 answered)
first_line(ready_line "${answered}")
# The road's first blow: what the battle's first answer (the third) did, up
# to the blank line after it.
set(rest "${road}")
foreach(question 1 2 3)
  string(FIND "${rest}" "${answer_prompt}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the road of one game no longer asks three questions before its first blow")
  endif()
  string(LENGTH "${answer_prompt}\n" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
# The second question's heading: the line after the first question's prompt.
string(FIND "${road}" "${answer_prompt}\n" at)
string(LENGTH "${answer_prompt}\n" skip)
math(EXPR at "${at} + ${skip}")
string(SUBSTRING "${road}" ${at} -1 after_first)
string(REGEX MATCH "^[^\n]*" second_menu_line "${after_first}")
string(FIND "${rest}" "\n\n" blow_end)
string(SUBSTRING "${rest}" 0 ${blow_end} first_blow)
# The player's health as each of the road's turns shows it, in order.
string(REGEX REPLACE "[][\\^$.|?*+(){}]" "\\\\\\0" label "${player_health_label}")
string(REGEX MATCHALL "\n${label}[^\n]*" player_health_lines "${road}")
list(TRANSFORM player_health_lines REPLACE "^\n" "")
file(STRINGS ${road_script} road_answers)

foreach(text pause_prompt title first_menu_line second_menu_line closing ready_line answer_prompt replay_prompt
    your_turn his_turn battle_end player_health_label opponent_health_label first_blow
    player_health_lines)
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
             "secondMenuLine|second_menu_line"
             "closingWords|closing" "readyLine|ready_line" "answerPrompt|answer_prompt"
             "replayPrompt|replay_prompt" "yourTurn|your_turn" "hisTurn|his_turn"
             "battleEnd|battle_end" "playerHealthLabel|player_health_label"
             "opponentHealthLabel|opponent_health_label" "roadFirstBlow|first_blow")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 variable)
  quoted(literal "${${variable}}")
  string(APPEND header "inline constexpr char ${name}[] = ${literal};\n")
  string(APPEND json "  \"${name}\": ${literal},\n")
endforeach()
# A list of texts as the items of a C++ or JSON array.
function(quoted_list variable)
  set(items "")
  foreach(text IN LISTS ARGN)
    quoted(literal "${text}")
    list(APPEND items "${literal}")
  endforeach()
  string(JOIN ", " items ${items})
  set(${variable} "${items}" PARENT_SCOPE)
endfunction()
quoted_list(answers ${road_answers})
quoted_list(health_lines ${player_health_lines})
string(APPEND header "// The answers of the road of one game, in order.\n")
string(APPEND header "inline constexpr const char* roadAnswers[] = {${answers}};\n")
string(APPEND header "// The player's health line of each of its turns, in order.\n")
string(APPEND header "inline constexpr const char* roadPlayerHealthLines[] = {${health_lines}};\n")
string(APPEND header "\n}  // namespace texts\n\n#endif  // VORTANOX_TESTS_GAME_TEXTS_H_\n")
string(APPEND json "  \"roadAnswers\": [${answers}],\n")
string(APPEND json "  \"roadPlayerHealthLines\": [${health_lines}]\n}\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/game_texts.h CONTENT "${header}" @ONLY)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/game_texts.json CONTENT "${json}" @ONLY)
set(game_texts_json ${CMAKE_CURRENT_BINARY_DIR}/game_texts.json)
