// The manual page's rules against the game: every number doc/vortanox.6
// gives for the weapons, the opponents and the actions is the game's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "battle.h"
#include "game_texts.h"
#include "play.h"

namespace vortanox {

namespace {

// A file that cannot be opened gives an empty string, which the first test catches through
// manual.empty().
std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Read once, before any test runs; every pattern below is searched in this one text.
const std::string manual = fileText(VORTANOX_SOURCE "/doc/vortanox.6");

// The numbers the manual gives where `pattern` matches it.
std::smatch said(const char* pattern) {
  // With no match, found stays empty, so its size is 0 and number() gives -1 for every group;
  // callers check the size or that the number is above 0.
  std::smatch found;
  std::regex_search(manual, found, std::regex(pattern));
  return found;
}
// The guard turns a missing group into -1: the brothers' pattern has three groups (size 4), so
// asking for group 4 gives -1 rather than an exception.
int number(const std::smatch& found, std::size_t at) {
  return found.size() > at ? std::stoi(found[at]) : -1;
}

// The number a battle's first screen shows after `label`, or -1.
int firstShown(const std::string& battle, const std::string& label) {
  // Only the first occurrence of the label counts, so this is the value on the battle's first
  // screen; atoi skips leading blanks and stops at the first non-digit.
  const std::size_t at = battle.find(label);
  return at == std::string::npos ? -1 : std::atoi(battle.c_str() + at + label.size());
}

// What an action leaves, its output set aside.
template <typename Call>
int quietly(Call call) {
  // The empty script means any read the call makes finds end of input at once, and the captured
  // output is dropped; only the call's return value is kept.
  int result = 0;
  played("", [&] { result = call(); });
  return result;
}

TEST(Manual, TheWeaponsLandAsItSays) {
  ASSERT_FALSE(manual.empty());
  const std::smatch axeSaid = said(
      R"(Axe\n\.br\n(\d+) damage, but it misses whenever your health and the opponent's add up to an\nodd number)");
  const int axeDamage = number(axeSaid, 1);
  ASSERT_GT(axeDamage, 0) << "the manual no longer says what the axe does";
  // The second and third arguments are the two healths whose sum decides the axe: 50+40=90 is
  // even, so 40 drops by the damage; 50+39=89 is odd, so 39 comes back untouched.
  EXPECT_EQ(quietly([] { return axe(1, 50, 40, 1); }), 40 - axeDamage);  // 90: even
  EXPECT_EQ(quietly([] { return axe(1, 50, 39, 1); }), 39);              // 89: odd, a miss

  const std::smatch swordSaid = said(R"(Sword\n\.br\n(\d+) damage, missing on every third turn)");
  const int swordDamage = number(swordSaid, 1);
  ASSERT_GT(swordDamage, 0) << "the manual no longer says what the sword does";
  // turn % 3 is 0 only on turns 3 and 6, the two misses, where 40 comes back unchanged.
  for (int turn = 1; turn <= 6; ++turn) {
    EXPECT_EQ(quietly([&] { return sword(1, 50, 40, turn); }), turn % 3 ? 40 - swordDamage : 40)
        << "turn " << turn;
  }

  const int bowDamage = number(said(R"(Bow\n\.br\n(\d+) damage, never missing)"), 1);
  ASSERT_GT(bowDamage, 0) << "the manual no longer says what the bow does";
  // The opponent's health changes with the turn (40 to 45), so both parities and every turn of the
  // sword's cycle are tried and the bow must hit through all of them.
  for (int turn = 1; turn <= 6; ++turn) {
    EXPECT_EQ(quietly([&] { return bow(1, 50, 39 + turn, turn); }), 39 + turn - bowDamage);
  }

  const std::smatch brothers =
      said(R"(Against the Halvek Brothers every weapon hits, for (\d+), (\d+) and (\d+))");
  ASSERT_EQ(brothers.size(), 4u) << "the manual no longer says how the weapons strike the brothers";
  // Opponent 0 is the brothers; 50+29=79 is odd and turn 3 is a sword miss elsewhere, so these hit
  // only because the brothers are exempt.
  EXPECT_EQ(quietly([] { return axe(0, 50, 29, 1); }), 29 - number(brothers, 1));
  EXPECT_EQ(quietly([] { return sword(0, 50, 30, 3); }), 30 - number(brothers, 2));
  EXPECT_EQ(quietly([] { return bow(0, 50, 30, 1); }), 30 - number(brothers, 3));
}

TEST(Manual, TheOpponentsAndTheActionsAreAsItSays) {
  const std::smatch brothers = said(R"(sharing (\d+) health; they slash together for (\d+))");
  const std::smatch dask = said(R"(Easy\)\n(\d+) health; slashes for (\d+))");
  const std::smatch jorvi =
      said(R"(Medium\)\n(\d+) health; burns you for (\d+) while strong, slashes for (\d+))");
  const std::smatch wenna =
      said(R"(Hard\)\n(\d+) health; burns you for (\d+) while strong, slashes for (\d+))");
  // Each size is one more than the pattern's groups: two numbers for the brothers and Dask, three
  // for Jorvi and wenna.
  ASSERT_TRUE(brothers.size() == 3 && dask.size() == 3 && jorvi.size() == 4 && wenna.size() == 4)
      << "the manual no longer says what each opponent has and does";
  // These return the player's health after the opponent acts, so 50 falls by the damage the manual
  // gives.
  EXPECT_EQ(quietly([] { return claw0(0, 50, 30); }), 50 - number(brothers, 2));
  EXPECT_EQ(quietly([] { return claw(1, 50, 40); }), 50 - number(dask, 2));
  EXPECT_EQ(quietly([] { return fireO(2, 50, 50); }), 50 - number(jorvi, 2));
  EXPECT_EQ(quietly([] { return claw2(2, 50, 50); }), 50 - number(jorvi, 3));
  EXPECT_EQ(quietly([] { return fireO(3, 50, 60); }), 50 - number(wenna, 2));
  EXPECT_EQ(quietly([] { return claw3(3, 50, 60); }), 50 - number(wenna, 3));

  // Each opponent's health, and the player's, as the battles start.
  const int start = number(said(R"(You start every game at (\d+) health)"), 1);
  // Indexed by opponent number, which also names each transcript battle-bow-against-N.out read
  // below.
  const int healthOf[] = {number(brothers, 1), number(dask, 1), number(jorvi, 1), number(wenna, 1)};
  for (int opponent = 0; opponent <= 3; ++opponent) {
    const std::string battle =
        fileText(VORTANOX_TRANSCRIPTS "/battle-bow-against-" + std::to_string(opponent) + ".out");
    EXPECT_EQ(firstShown(battle, texts::playerHealthLabel), start) << "opponent " << opponent;
    EXPECT_EQ(firstShown(battle, texts::opponentHealthLabel), healthOf[opponent])
        << "opponent " << opponent;
  }

  const std::smatch heals = said(R"(Every opponent heals (\d+) when at (\d+) health or less)");
  ASSERT_EQ(heals.size(), 3u) << "the manual no longer says when an opponent heals";
  EXPECT_EQ(quietly([] { return healO(1, 50, 3); }), 3 + number(heals, 1));
  const int weak = number(heals, 2);
  const TurnOutcome atTheEdge = [&] {
    TurnOutcome outcome{};
    // Opponent 1 against a player at 50, whose slash cannot finish him, so only the health
    // threshold decides: at weak it heals, at weak+1 it does not.
    played("", [&] { outcome = oppT(3, 1, 50, weak, 1); });
    return outcome;
  }();
  EXPECT_EQ(atTheEdge.state.opponentHealth, weak + number(heals, 1)) << "heals at " << weak;
  const TurnOutcome aboveIt = [&] {
    TurnOutcome outcome{};
    played("", [&] { outcome = oppT(3, 1, 50, weak + 1, 1); });
    return outcome;
  }();
  EXPECT_EQ(aboveIt.state.opponentHealth, weak + 1) << "does not heal at " << weak + 1;

  // Who slashes instead of healing when the slash would finish the player,
  // and who heals all the same.
  const std::smatch finishing = said(
      R"(Dask Ulverin, Jorvi Pellick and wenna tolbry \(lol\) first see whether their\nslash would finish you \(at (\d+), (\d+) and (\d+) health or less\): then they slash)");
  ASSERT_EQ(finishing.size(), 4u) << "the manual no longer says when a slash comes before a heal";
  const bool brothersHealAll =
      said(R"(The Halvek Brothers do not: at (\d+) or less they heal, even when)").size() == 2;
  ASSERT_TRUE(brothersHealAll) << "the manual no longer says that the brothers always heal";
  for (int opponent = 0; opponent <= 3; ++opponent) {
    SCOPED_TRACE("opponent " + std::to_string(opponent));
    // The brothers' reach: a player their slash would finish.
    const int reach =
        opponent == 0 ? number(brothers, 2) : number(finishing, static_cast<std::size_t>(opponent));
    TurnOutcome within{}, beyond{};
    played("", [&] {
      within = oppT(3, opponent, reach, weak, 1);
      beyond = oppT(3, opponent, reach + 1, weak, 1);
    });
    if (opponent == 0) {  // heals all the same
      EXPECT_EQ(within.state.opponentHealth, weak + number(heals, 1));
      // The brothers heal even though their slash would have finished the player, whose health
      // stays at reach.
      EXPECT_EQ(within.state.playerHealth, reach);
    } else {
      EXPECT_LE(within.state.playerHealth, 0) << "no finishing slash at " << reach;
      EXPECT_EQ(within.state.opponentHealth, weak);
      EXPECT_EQ(beyond.state.opponentHealth, weak + number(heals, 1)) << "no heal at " << reach + 1;
      EXPECT_EQ(beyond.state.playerHealth, reach + 1);
    }
  }

  const int fireDamage = number(said(R"(Cast Fire!\n(\d+) damage to any opponent)"), 1);
  const int healing = number(said(R"(Cast Heal!\n(\d+) health to yourself)"), 1);
  ASSERT_TRUE(fireDamage > 0 && healing > 0) << "the manual no longer says what fire and heal do";
  for (int opponent = 0; opponent <= 3; ++opponent) {
    // Fire and heal must not depend on the opponent: each of the four gives 40 minus the fire
    // damage and 50 plus the healing.
    EXPECT_EQ(quietly([&] { return fire(opponent, 50, 40); }), 40 - fireDamage);
    EXPECT_EQ(quietly([&] { return heal(opponent, 50, 40); }), 50 + healing);
  }

  const int ending =
      number(said(R"(Choosing (\d+), which the menu does not show, ends the battle at once)"), 1);
  ASSERT_GT(ending, 0) << "the manual no longer names the hidden choice";
  TurnOutcome chosen{};
  // The hidden number ends the battle with the opponent at 0 health.
  played(std::to_string(ending) + "\n", [&] { chosen = battle(3, 1, 50, 40, 0); });
  EXPECT_TRUE(chosen.battleOver);
  EXPECT_EQ(chosen.state.opponentHealth, 0);
  TurnOutcome wasted{};
  // 9 is neither on the menu nor the hidden choice, so both healths stay at 50 and 40.
  played("9\n", [&] { wasted = battle(3, 1, 50, 40, 0); });
  EXPECT_FALSE(wasted.battleOver) << "any other number wastes the turn";
  EXPECT_EQ(wasted.state.opponentHealth, 40);
  EXPECT_EQ(wasted.state.playerHealth, 50);
}

}  // namespace

}  // namespace vortanox
