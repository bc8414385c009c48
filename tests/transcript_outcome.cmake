# How each game of a run ended, read from the game's output: included by
# run_transcript.cmake and update_transcripts.cmake.
#
#   transcript_outcomes(<variable> <output> <game_texts.json>)
#
# sets <variable> to one outcome for each game the output shows, in order,
# joined by ", ". A battle ends on the player's turn or on the opponent's:
#   won                  it ended on the player's turn, after his action wrote
#                        something (a blow, or a heal against an opponent
#                        with no health), or with the opponent at 0 or below
#   lost                 it ended on the opponent's turn: the player fell
#   quit                 it ended on the player's turn with nothing written and
#                        the opponent still standing: the unlisted choice that
#                        ends a battle, and the run went on
#   quit or out of input the same in the run's last game: either that choice,
#                        or an answer that could not be read, as at the end of
#                        input (every read after such an answer fails too, so
#                        only the last game can end so); the output alone
#                        cannot tell which
#   unreadable           no battle could be found in the game's part
# An output with no game at all (the help) gives "no game". The words come
# from game_texts.json, which game_texts.cmake takes from the game's source.
function(transcript_outcomes variable output texts_json)
  file(READ ${texts_json} texts)
  foreach(word battleEnd yourTurn hisTurn answerPrompt opponentHealthLabel)
    string(JSON ${word} GET "${texts}" ${word})
  endforeach()
  set(outcomes "")
  set(rest "${output}")
  set(end_line "\n${battleEnd}\n")
  string(LENGTH "${end_line}" end_length)
  string(FIND "${rest}" "${end_line}" at)
  while(at GREATER_EQUAL 0)
    string(SUBSTRING "${rest}" 0 ${at} game)
    math(EXPR after "${at} + ${end_length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)

    string(FIND "${game}" "\n${yourTurn}\n" mine REVERSE)
    string(FIND "${game}" "\n${hisTurn}\n" his REVERSE)
    if(mine LESS 0)
      list(APPEND outcomes unreadable)
    elseif(his GREATER mine)
      list(APPEND outcomes lost)
    else()
      string(FIND "${game}" "${answerPrompt}" asked REVERSE)
      string(LENGTH "${answerPrompt}" asked_length)
      math(EXPR asked "${asked} + ${asked_length}")
      string(SUBSTRING "${game}" ${asked} -1 action)
      string(STRIP "${action}" action)
      string(SUBSTRING "${game}" ${mine} -1 screen)
      set(standing TRUE)
      string(FIND "${screen}" "${opponentHealthLabel}" shown)
      if(shown GREATER_EQUAL 0)
        string(LENGTH "${opponentHealthLabel}" label_length)
        math(EXPR shown "${shown} + ${label_length}")
        string(SUBSTRING "${screen}" ${shown} 12 health)
        if(health MATCHES "^-" OR health MATCHES "^0[^0-9]")
          set(standing FALSE)
        endif()
      endif()
      if(NOT action STREQUAL "" OR NOT standing)
        list(APPEND outcomes won)
      else()
        list(APPEND outcomes quit)
      endif()
    endif()
    string(FIND "${rest}" "${end_line}" at)
  endwhile()
  list(LENGTH outcomes games)
  if(games EQUAL 0)
    set(${variable} "no game" PARENT_SCOPE)
    return()
  endif()
  math(EXPR last "${games} - 1")
  list(GET outcomes ${last} final)
  if(final STREQUAL "quit")
    list(REMOVE_AT outcomes ${last})
    list(APPEND outcomes "quit or out of input")
  endif()
  string(JOIN ", " outcomes ${outcomes})
  set(${variable} "${outcomes}" PARENT_SCOPE)
endfunction()
