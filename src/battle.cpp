// The battle: turn loop, player turn, player actions, opponent tactics.
#include "battle.h"

#include <climits>

#include "console.h"

namespace vortanox {

namespace {

// The range matches the opponent menu; outside it, the weapons and fire write nothing and return
// the health unchanged.
bool isKnownOpponent(int opponent) { return opponent >= 0 && opponent <= 3; }

// The bit test gives the right parity for negative health too: -3 & 1 is 1, where -3 % 2 would be
// -1.
bool isOdd(int value) { return (value & 1) != 0; }

// The parity of a sum, from the lowest bits alone: the sum is never formed.
bool sumIsEven(int a, int b) { return isOdd(a) == isOdd(b); }

void writeSwingAt(int opponent) {
  switch (opponent) {
    case 0: writeText("You swing at The Halvek Brothers!\n"); break;
    case 1: writeText("You swing at Dask Ulverin!\n"); break;
    case 2: writeText("You swing at Jorvi Pellick!\n"); break;
    case 3: writeText("You swing at wenna tolbry (lol)!\n"); break;
  }
}

void writeFireUpon(int opponent) {
  switch (opponent) {
    case 0: writeText("You fire upon The Halvek Brothers!\n"); break;
    case 1: writeText("You fire upon Dask Ulverin!\n"); break;
    case 2: writeText("You fire upon Jorvi Pellick!\n"); break;
    case 3: writeText("You fire upon wenna tolbry (lol)!\n"); break;
  }
}

void writeSummonFireUpon(int opponent) {
  switch (opponent) {
    case 0: writeText("You summon fire upon both Halvek Brothers!\n"); break;
    case 1: writeText("You summon fire upon Dask Ulverin!\n"); break;
    case 2: writeText("You summon fire upon Jorvi Pellick!\n"); break;
    case 3: writeText("You summon fire upon wenna tolbry (lol)!\n"); break;
  }
}

// Which of the two brothers a weapon struck; it changes nothing else.
void writeBrotherStruck(int turn) {
  // The first player turn is 1, so Ilvo is hit first and Brannic on turn 2.
  if (isOdd(turn)) {
    writeText("You hit Ilvo!\n");
  } else {
    writeText("You hit Brannic!\n");
  }
}

// A blow that lands: its damage line, and the target's health after it.
int landed(int health, const char* damageLine, int damage) {
  // Damage goes through changedHealth, so a health already near INT_MIN is held there: INT_MIN + 3
  // less 10 stays INT_MIN.
  writeText(damageLine);
  return changedHealth(health, -damage);
}

// An opponent's slash, framed by blank lines. Returns the player's health.
int slashed(int playerHealth, const char* slash, const char* damageLine, int damage) {
  writeText("\n");
  writeText(slash);
  const int health = landed(playerHealth, damageLine, damage);
  writeText("\n");
  return health;
}

}  // namespace

// --- Arithmetic at the limits ----------------------------------------------

int changedHealth(int health, int change) {
  // The sum is formed in long long, where two ints cannot overflow; INT_MAX plus a heal of 7 is
  // held at INT_MAX.
  const long long changed = static_cast<long long>(health) + change;
  if (changed > INT_MAX) return INT_MAX;
  if (changed < INT_MIN) return INT_MIN;
  return static_cast<int>(changed);
}

// 2147483646 is a multiple of 6, so turn 1 after it has the same parity and remainder by 3 that
// 2147483647 would have, and the counter never reaches INT_MAX.
int nextTurn(int turn) { return turn >= 2147483646 ? 1 : turn + 1; }

// --- The player's actions --------------------------------------------------

int axe(int opponent, int playerHealth, int opponentHealth, int turn) {
  // This check comes first, so an unknown opponent gets not even the blank line.
  if (!isKnownOpponent(opponent)) return opponentHealth;
  int health = opponentHealth;
  writeText("\n");
  writeSwingAt(opponent);
  if (opponent == 0) {
    writeBrotherStruck(turn);
    health = landed(opponentHealth, "10 damage!\n", 10);
  } else if (sumIsEven(playerHealth, opponentHealth)) {
    health = landed(opponentHealth, "12 damage!\n", 12);
  } else {
    writeText("Miss!\n");
  }
  writeText("\n");
  return health;
}

int sword(int opponent, int playerHealth, int opponentHealth, int turn) {
  (void)playerHealth;
  if (!isKnownOpponent(opponent)) return opponentHealth;
  int health = opponentHealth;
  writeText("\n");
  writeSwingAt(opponent);
  if (opponent == 0) {
    writeBrotherStruck(turn);
    health = landed(opponentHealth, "7 damage!\n", 7);
  } else if (turn % 3 != 0) {
    health = landed(opponentHealth, "10 damage!\n", 10);
  } else {
    writeText("Miss!\n");
  }
  writeText("\n");
  return health;
}

int bow(int opponent, int playerHealth, int opponentHealth, int turn) {
  (void)playerHealth;
  if (!isKnownOpponent(opponent)) return opponentHealth;
  int health = opponentHealth;
  writeText("\n");
  writeFireUpon(opponent);
  if (opponent == 0) {
    writeBrotherStruck(turn);
    health = landed(opponentHealth, "6 damage!\n", 6);
  } else {
    health = landed(opponentHealth, "7 damage!\n", 7);
  }
  writeText("\n");
  return health;
}

int fire(int opponent, int playerHealth, int opponentHealth) {
  (void)playerHealth;
  if (!isKnownOpponent(opponent)) return opponentHealth;
  writeText("\n");
  writeSummonFireUpon(opponent);
  const int health = landed(opponentHealth, "5 damage!\n", 5);
  writeText("\n");
  return health;
}

int heal(int opponent, int playerHealth, int opponentHealth) {
  (void)opponent;
  (void)opponentHealth;
  // Heal works against any opponent, known or not, and has no blank lines around it.
  writeText("You are surrounded by Holy light!\n");
  writeText("7 Health!\n");
  return changedHealth(playerHealth, 7);
}

// --- The opponents' actions ------------------------------------------------

int claw0(int opponent, int playerHealth, int opponentHealth) {
  (void)opponent;
  (void)opponentHealth;
  return slashed(playerHealth, "The Halvek Brothers slash at you in sync.\n", "6 damage!\n", 6);
}

int claw(int opponent, int playerHealth, int opponentHealth) {
  (void)opponent;
  (void)opponentHealth;
  return slashed(playerHealth, "Dask Ulverin slashes at you!\n", "5 damage!\n", 5);
}

int claw2(int opponent, int playerHealth, int opponentHealth) {
  (void)opponent;
  (void)opponentHealth;
  return slashed(playerHealth, "Jorvi Pellick slashes at you!\n", "10 damage!\n", 10);
}

int claw3(int opponent, int playerHealth, int opponentHealth) {
  (void)opponent;
  (void)opponentHealth;
  return slashed(playerHealth, "wenna tolbry (lol) slashes at you!\n", "14 damage!\n", 14);
}

int fireO(int opponent, int playerHealth, int opponentHealth) {
  (void)opponent;
  (void)opponentHealth;
  writeText("You are surrounded by Fire!\n");
  // Unlike the slashes, fire is not framed by blank lines.
  return landed(playerHealth, "5 damage!\n", 5);
}

int healO(int opponent, int playerHealth, int opponentHealth) {
  (void)opponent;
  (void)playerHealth;
  writeText("He is surrounded by Holy light!\n");
  writeText("5 Health!\n");
  return changedHealth(opponentHealth, 5);
}

// --- The turns -------------------------------------------------------------

TurnOutcome battle(int weapon, int opponent, int playerHealth, int opponentHealth, int turn) {
  // The turn is counted before anything else, so a battle started at 0 plays turn 1 first, and
  // each weapon sees the new count.
  turn = nextTurn(turn);
  writeText("\n");
  writeText("Your Turn.\n");
  writeText("You are at: ");
  writeNumber(playerHealth);
  writeText(" health.\n");
  writeText("Opponent is at: ");
  writeNumber(opponentHealth);
  writeText(" health.\n");
  pauseForKey();
  writeText("\n");
  writeText("1. Attack!\n");
  writeText("2. Cast Fire!\n");
  writeText("3. Cast Heal!\n");
  writeText("\n");
  writeText("Choose:");
  int choice = 0;  // no action, when no number can be read
  // A failed read leaves choice at 0, which matches no case, and choiceRead then ends the battle
  // below.
  const bool choiceRead = readNumber(choice);

  switch (choice) {
    case 1:
      // A weapon outside 1 to 3 matches no case: the attack writes nothing and the health is
      // unchanged.
      switch (weapon) {
        case 1: opponentHealth = axe(opponent, playerHealth, opponentHealth, turn); break;
        case 2: opponentHealth = sword(opponent, playerHealth, opponentHealth, turn); break;
        case 3: opponentHealth = bow(opponent, playerHealth, opponentHealth, turn); break;
      }
      break;
    case 2: opponentHealth = fire(opponent, playerHealth, opponentHealth); break;
    case 3: playerHealth = heal(opponent, playerHealth, opponentHealth); break;
    case 4: opponentHealth = 0; break;  // unlisted: ends the battle at once
  }

  // The end is judged on the health after the action, so a heal or a do-nothing choice against an
  // opponent already at 0 or below also ends the battle.
  return {{weapon, opponent, playerHealth, opponentHealth, turn},
          opponentHealth <= 0 || !choiceRead};
}

TurnOutcome oppT(int weapon, int opponent, int playerHealth, int opponentHealth, int turn) {
  writeText("\n");
  writeText("His Turn.\n");
  pauseForKey();

  // Every rule is tried in order, each on the state the earlier ones left;
  // the budget lets only one of them act. The finishing blows (the second to
  // fourth rules) come before the budget is looked at.
  int budget = 1;
  // The first four rules skip the budget but each needs a different opponent, so at most one of
  // them acts. For example, Jorvi Pellick at 45 with the player at 8 slashes for 10, and the fire
  // rule then finds no budget.
  if (opponent == 0 && opponentHealth > 7) {
    playerHealth = claw0(opponent, playerHealth, opponentHealth);
    --budget;
  }
  if (opponent == 1 && playerHealth <= 5) {
    playerHealth = claw(opponent, playerHealth, opponentHealth);
    --budget;
  }
  if (opponent == 2 && playerHealth <= 10) {
    playerHealth = claw2(opponent, playerHealth, opponentHealth);
    --budget;
  }
  if (opponent == 3 && playerHealth <= 14) {
    playerHealth = claw3(opponent, playerHealth, opponentHealth);
    --budget;
  }
  // The brothers slash only above 7, so at 7 or below they always heal. A heal spends the budget,
  // so a wounded heavy opponent neither burns nor slashes that turn.
  if (opponentHealth <= 7 && budget > 0) {
    opponentHealth = healO(opponent, playerHealth, opponentHealth);
    --budget;
  }
  if (opponent == 1 && budget > 0) {
    playerHealth = claw(opponent, playerHealth, opponentHealth);
    --budget;
  }
  const bool heavy = opponent == 2 || opponent == 3;
  // At exactly 40 both bounds hold. Fire comes first and spends the budget, so the slash acts only
  // from 39 down: Jorvi at 50 or 40 burns, and at 33 he slashes.
  if (heavy && budget > 0 && opponentHealth > 39) {
    playerHealth = fireO(opponent, playerHealth, opponentHealth);
    --budget;
  }
  if (heavy && budget > 0 && opponentHealth <= 40) {
    if (opponent == 2) {
      playerHealth = claw2(opponent, playerHealth, opponentHealth);
    } else {
      playerHealth = claw3(opponent, playerHealth, opponentHealth);
    }
    --budget;
    // The heavy slash alone waits for a second key before the player's turn.
    pauseForKey();
  }

  // The turn passes through unchanged; only the player's turn counts it.
  return {{weapon, opponent, playerHealth, opponentHealth, turn}, playerHealth <= 0};
}

void runBattle(int weapon, int opponent, int playerHealth, int opponentHealth, int turn) {
  BattleState state{weapon, opponent, playerHealth, opponentHealth, turn};
  // The loop carries the state by value from turn to turn, so a battle of any length keeps to
  // constant memory.
  for (;;) {
    const TurnOutcome mine =
        battle(state.weapon, state.opponent, state.playerHealth, state.opponentHealth, state.turn);
    // The check comes before oppT, so a fallen opponent never acts, and a run whose input has
    // ended stops without another "His Turn.".
    if (mine.battleOver) return;
    const TurnOutcome his = oppT(mine.state.weapon, mine.state.opponent, mine.state.playerHealth,
                                 mine.state.opponentHealth, mine.state.turn);
    if (his.battleOver) return;
    // Only his.state is kept: the player turn's result reaches the next round through oppT, which
    // returns it with the new player health.
    state = his.state;
  }
}

}  // namespace vortanox
