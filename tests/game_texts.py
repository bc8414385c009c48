"""The game's words the tests look for, made by game_texts.cmake from where
the game has them; its JSON file's path is in VORTANOX_TEXTS."""
import json
import os

with open(os.environ["VORTANOX_TEXTS"], encoding="utf-8") as made:
    TEXTS = json.load(made)

PAUSE_PROMPT = TEXTS["pausePrompt"]
TITLE = TEXTS["title"]
FIRST_MENU_LINE = TEXTS["firstMenuLine"]
READY_LINE = TEXTS["readyLine"]
CLOSING_WORDS = TEXTS["closingWords"]
ANSWER_PROMPT = TEXTS["answerPrompt"]
REPLAY_PROMPT = TEXTS["replayPrompt"]
