// The judge of a shared link (web/judge.js) under Node.js, on the built game:
// what it refuses by counts before the game runs, what it refuses once the
// game shows the link is not one of this page's, and that every game of
// ordinary play comes back from its link, screen for screen, as the page's
// own line discipline shows it.
//
//   node judge_test.mjs <site folder> <the page's node_modules> <transcripts>
//   (or VORTANOX_SITE, VORTANOX_MODULES and VORTANOX_TRANSCRIPTS set), with
//   VORTANOX_TEXTS naming the game's words (see game_texts.cmake)
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { gameOf, judge, linkTexts, mostWaits } from '../web/judge.js';
import { firstKeyLength, longestLine } from '../web/key-policy.js';
import { linkOf, longestLink, spellWait } from '../web/link-format.js';
import { takeOneKey } from '../web/one-key.js';

// (Or from the environment, as the mutation tool runs it.)
const [site, modules, transcripts] = (process.argv.length > 2 ? process.argv.slice(2)
  : [process.env.VORTANOX_SITE, process.env.VORTANOX_MODULES, process.env.VORTANOX_TRANSCRIPTS])
  .map((path) => resolve(path));
const top = fileURLToPath(new URL('..', import.meta.url));
const pty = createRequire(join(modules, 'x'))('xterm-pty');
const TEXTS = JSON.parse(readFileSync(process.env.VORTANOX_TEXTS, 'utf8'));

// The game's script, given its module settings as the page's worker gives
// them: no run of its own, the compiled WebAssembly, a host for each game.
const compiled = new WebAssembly.Module(readFileSync(join(site, 'vortanox.wasm')));
const Module = await new Promise((resolve) => {
  const settings = {
    noInitialRun: true,
    vortanoxHost: {},
    instantiateWasm(imports, receive) {
      receive(new WebAssembly.Instance(compiled, imports));
      return {};
    },
    onRuntimeInitialized: () => resolve(settings),
  };
  const script = readFileSync(join(site, 'vortanox.js'), 'utf8');
  // eslint-disable-next-line no-new-func
  new Function('Module', 'require', '__dirname', script)(settings, createRequire(join(site, 'x')), site);
});
const game = gameOf(Module);
const origin = 'http://localhost:8000/';

// The texts of a game's waits as a player types `answers` on the page: each
// answer and Enter at the question that waits for it, the next key at each
// pause (Enter, unless `keys` gives others in turn); nothing at a wait whose
// answer was typed ahead. Whether each wait was a pause, too.
async function played(answers, keys = []) {
  const texts = [];
  const pauses = [];
  let typedAhead = '';
  let answered = 0;
  let keyed = 0;
  let ranOut = false;
  await game.play({
    read(capacity) {
      pauses.push(false);
      if (!typedAhead) {
        if (answered === answers.length) {
          texts.push('');
          ranOut = true;
          return new Uint8Array(0);
        }
        texts.push(`${answers[answered]}\r`);
        typedAhead = `${answers[answered++]}\n`;
      } else {
        texts.push('');
      }
      const read = typedAhead.slice(0, capacity);
      typedAhead = typedAhead.slice(read.length);
      return new TextEncoder().encode(read);
    },
    write: () => true,
    isInteractive: () => true,
    takeKey() {
      pauses.push(true);
      const key = keys[keyed++] ?? '';
      texts.push(key);
      // What is typed with the key stays for the questions that follow.
      typedAhead += key.slice(firstKeyLength(key)).replace(/\r/g, '\n');
    },
  });
  return { texts, pauses, ended: !ranOut };
}
const spelling = ({ texts, pauses }) => texts.map((text, at) => spellWait(pauses[at], text)).join('');
const addressOf = (game) => `${origin}#${linkOf(spelling(game))}`;

// The page's line discipline with no flow control, as each game has it: its
// `slave` end, `give` for what is typed, and `shown()`, what reached the screen.
function newLine() {
  const { master, slave } = pty.openpty();
  const settings = slave.ioctl('TCGETS');
  slave.ioctl('TCSETS', new pty.Termios(settings.iflag & ~pty.Flags.IXON, settings.oflag,
    settings.cflag, settings.lflag, settings.cc));
  let shown = '';
  let toLine = () => {};
  const decoder = new TextDecoder();
  master.activate({
    write(bytes, done) {
      shown += decoder.decode(bytes, { stream: true });
      done();
    },
    onData(listener) {
      toLine = listener;
      return { dispose() {} };
    },
    onBinary: () => ({ dispose() {} }),
    onResize: () => ({ dispose() {} }),
  });
  return { slave, give: (text) => toLine(text), shown: () => shown };
}

// What the page's terminal is given for a game typed wait by wait, the whole
// way through the page's line discipline (as the page plays its own games).
async function throughLineDiscipline(texts) {
  const { slave, give, shown } = newLine();
  let wait = 0;
  const next = () => (slave.readable ? slave.read(1)[0] : undefined);
  await game.play({
    read(capacity) {
      const text = texts[wait++];
      if (!slave.readable && text) give(text);
      return Uint8Array.from(slave.read(capacity));
    },
    write(bytes) {
      slave.write(Array.from(bytes));
      return true;
    },
    isInteractive: () => true,
    takeKey() {
      const ordinary = slave.ioctl('TCGETS');
      slave.ioctl('TCSETS', new pty.Termios(ordinary.iflag, ordinary.oflag, ordinary.cflag,
        ordinary.lflag & ~(pty.Flags.ICANON | pty.Flags.ECHO), ordinary.cc));
      const text = texts[wait++];
      if (!slave.readable) give(text || '\r');
      takeOneKey(next(), next);
      slave.ioctl('TCSETS', ordinary);
    },
  });
  return shown();
}

// A game played on the page's line discipline by a player who types each of
// `typed` in turn at a wait that waits for the player, then Enter at a pause,
// and at a question 4 (which ends the battle) and then 2 (no more games); at
// a wait whose input is already there,
// nothing, but `extra` at the wait numbered `at` (keys pressed while the
// page, reading what was typed ahead, lets the browser draw). Its waits'
// texts and the screen it showed.
async function playedOnThePage(typed, at, extra) {
  const { slave, give, shown } = newLine();
  const texts = [];
  const pauses = [];
  const finish = ['4\r', '2\r'];
  const type = (pause, fresh) => {
    assert.ok(texts.length < 1000, 'the game ends');
    const text = slave.readable ? (texts.length === at ? extra : '') : fresh();
    texts.push(text);
    pauses.push(pause);
    if (text) give(text);
  };
  const next = () => (slave.readable ? slave.read(1)[0] : undefined);
  await game.play({
    read(capacity) {
      type(false, () => typed.shift() ?? finish.shift() ?? '');
      return Uint8Array.from(slave.read(capacity));
    },
    write(bytes) {
      slave.write(Array.from(bytes));
      return true;
    },
    isInteractive: () => true,
    takeKey() {
      const ordinary = slave.ioctl('TCGETS');
      slave.ioctl('TCSETS', new pty.Termios(ordinary.iflag, ordinary.oflag, ordinary.cflag,
        ordinary.lflag & ~(pty.Flags.ICANON | pty.Flags.ECHO), ordinary.cc));
      type(true, () => typed.shift() ?? '\r');
      takeOneKey(next(), next);
      slave.ioctl('TCSETS', ordinary);
    },
  });
  return { texts, pauses, shown: shown() };
}

// Judges the link at `address` as the page's worker does.
async function judged(address) {
  const texts = linkTexts(address);
  if (texts === null || typeof texts === 'string') return { played: false, why: texts, before: true };
  return judge(game, pty, texts, address.slice(address.indexOf('#') + 1));
}
const screenOf = ({ steps }) => steps.map(({ shown }) => shown).join('');

const inputOf = (name) => readFileSync(join(transcripts, `${name}.in`), 'latin1');
const ordinaryPlay = readdirSync(transcripts).filter((file) => file.endsWith('.in')).sort()
  .map((file) => file.slice(0, -3))
  .filter((name) => inputOf(name).length < 10240 && /^[0-9+\- \n]*$/.test(inputOf(name)));
const answersOf = (input) => input.split('\n').slice(0, -1);
const healing = (turns) => ['1', '1', ...Array(turns).fill('3'), '4', '2'];
// The same game's waits spelt as a link spells them, without playing it: the
// title's pause, the two menus, two pauses, then for each turn of healing its
// answer and the two pauses that follow it, the unlisted 4, no more games,
// and the closing pause.
function healingSpelt(turns) {
  const [key, answer] = [spellWait(true, ''), (text) => spellWait(false, `${text}\r`)];
  return key + answer(1) + answer(1) + key + key + (answer(3) + key + key).repeat(turns)
    + answer(4) + answer(2) + key;
}

describe('a link judged by the game alone', () => {
  test('every game of ordinary play comes back from its link, as the page showed it', async () => {
    let judgedGames = 0;
    for (const name of ordinaryPlay) {
      const player = await played(answersOf(inputOf(name)));
      if (!player.ended) continue;  // its input ends before its game does
      const verdict = await judged(addressOf(player));
      assert.ok(verdict.played, `${name}: ${verdict.why}`);
      assert.equal(screenOf(verdict), await throughLineDiscipline(player.texts), `${name}: its screen`);
      judgedGames += 1;
    }
    assert.ok(judgedGames >= 20, `most transcripts are games of ordinary play (${judgedGames})`);
  });

  test("doc/web.md's link of the road of one game still plays", async () => {
    const example = /The road of one game is\s+`#([^`]+)`/.exec(readFileSync(`${top}doc/web.md`, 'utf8'));
    assert.ok(example, "doc/web.md gives the road of one game's link");
    assert.ok((await judged(`${origin}#${example[1]}`)).played);
  });

  test('a pause answered by several keys at once (a paste, a phone keyboard\'s word) plays back as given', async () => {
    const answers = healing(2);
    for (const keys of [['x1\r'], ['\x1b[B', '7\r2\r'], ['21\r1\r']]) {
      const player = await played(answers, keys);
      assert.notEqual(spelling(player), spelling(await played(answers)), `${JSON.stringify(keys)} is in the link`);
      const verdict = await judged(addressOf(player));
      assert.ok(verdict.played, `${JSON.stringify(keys)}: ${verdict.why}`);
      assert.equal(screenOf(verdict), await throughLineDiscipline(player.texts), JSON.stringify(keys));
      // What comes with a pause's key is there for the game at once, and is
      // shown to the watcher at once: no pause between its keys.
      verdict.steps.forEach(({ pause }, at) => assert.ok(pause !== 700 || verdict.steps[at + 1].pause !== 110, JSON.stringify(keys)));
    }
  });

  test('keys pressed at a question whose answer is already there play back after it', async () => {
    // What is typed with a pause's key is there when the question after it
    // begins; keys come at that question.
    // (And a pause whose key is there, with nothing of its own.)
    const [title, weapon, opponent] = ['\r', '1\r', '1\r'];
    for (const [typed, at, extra] of [
      [[title, weapon, opponent, '\r', '\r3\r'], 5, '1\r'],
      [[title, weapon, opponent, '\r', '\r3\r3\r'], 5, '2\r4\r'],
      [[title, weapon, opponent, '\r\r'], -1, ''],
    ]) {
      const player = await playedOnThePage(typed, at, extra);
      if (extra) assert.equal(player.texts[at], extra, 'the keys are in the link');
      const verdict = await judged(addressOf(player));
      assert.ok(verdict.played, `${JSON.stringify(typed)}: ${verdict.why}`);
      assert.equal(screenOf(verdict).replace(/\r\n/g, '\n'), player.shown.replace(/\r\n/g, '\n'), JSON.stringify(typed));
    }
    // What could not have been typed there is refused there too.
    const letters = await playedOnThePage([title, weapon, opponent, '\r', '\r3\r'], 5, 'a\r');
    const refused = await judged(addressOf(letters));
    assert.equal(refused.played, false);
    assert.equal(refused.why, 'it types what a player could not have typed');
  });

  test('a link is refused by counts before the game runs, and says why', async () => {
    // One wait past the most a link may hold, in a few characters.
    const turns = (mostWaits - 8) / 3;
    assert.ok(Number.isInteger(turns));
    const most = `${origin}#${linkOf(healingSpelt(turns))}`;
    assert.equal(linkTexts(most).length, mostWaits);
    const past = `${origin}#${linkOf(healingSpelt(turns + 1))}`;
    assert.ok(past.length < origin.length + 60, past);
    assert.equal(linkTexts(past), `it holds ${mostWaits + 3} waits for the player, and a link may hold ${mostWaits}`);
    // A question answered by more spaces than a line holds.
    const spaces = `${origin}#${linkOf(`${'_'.repeat(longestLine + 100)}.,`)}`;
    assert.ok(spaces.length < origin.length + 40, spaces);
    assert.match(linkTexts(spaces), new RegExp(`a line longer than a terminal keeps \\(${longestLine} characters\\)`));
    assert.ok(Array.isArray(linkTexts(`${origin}#${linkOf(`${'_'.repeat(longestLine)}.,`)}`)), 'a full line is no longer than a line');
    // The address's length comes first, before anything is decoded: even a
    // link the page could make is not read past it.
    let digits = '';
    for (let next = 7; digits.length < 2 * longestLink; next = (next * 48271) % 2147483647) digits += String(next % 10);
    const tooLong = `${origin}#${linkOf(`${digits}.,`)}`;
    assert.ok(tooLong.length > longestLink);
    assert.equal(linkTexts(tooLong), 'it is longer than any link of this page');
    assert.equal(linkTexts(origin), null);
    assert.equal(linkTexts(`${origin}#`), null);
  });

  test('a link whose game shows it is not one of this page\'s is refused', async () => {
    const road = await played(answersOf(inputOf('road-of-one-game')));
    const withText = (at, text) => {
      const texts = [...road.texts];
      texts[at] = text;
      return `${origin}#${linkOf(texts.map((each, wait) => spellWait(road.pauses[wait], each)).join(''))}`;
    };
    const question = road.pauses.indexOf(false);
    const cases = [
      ['a letter at a question', withText(question, 'a\r'), /could not have typed/],
      ['Ctrl-C at a question', withText(question, '\x03'), /own end/],
      ['an answer left without its Enter', withText(question, '1'), /still waits/],
      ['cut before its end', `${origin}#${linkOf(road.texts.slice(0, -3).map((text, wait) => spellWait(road.pauses[wait], text)).join(''))}`, /still waits/],
      ['a wait more than its game has', `${origin}#${linkOf(`${spelling(road)}1.,`)}`, /changed or cut short/],
    ];
    for (const [what, address, why] of cases) {
      const verdict = await judged(address);
      assert.equal(verdict.played, false, what);
      assert.match(verdict.why, why, what);
    }
  });

  test('the limits by counts hold at their exact ends', () => {
    // An address of exactly the longest a link may be is read; one a
    // character longer is not.
    let digits = '';
    for (let next = 7; digits.length < longestLink - 200; next = (next * 48271) % 2147483647) {
      digits += digits.length % 50 === 49 ? '.' : String(next % 10);
    }
    const fragment = linkOf(`${digits}.,`);
    const at = (length) => `${origin}${'p'.repeat(length - origin.length - fragment.length - 1)}#${fragment}`;
    assert.equal(at(longestLink).length, longestLink);
    assert.deepEqual(linkTexts(at(longestLink)), [`${digits.replace(/\./g, '\r')}\r`]);
    assert.equal(linkTexts(at(longestLink + 1)), 'it is longer than any link of this page');
    // A line as long as a terminal keeps and the longest key is read; one a
    // character longer is not.
    const line = (length) => linkTexts(`${origin}#${linkOf(`${'_'.repeat(length)}.,`)}`);
    assert.ok(Array.isArray(line(longestLine + 64)), 'a full line and a key');
    assert.match(line(longestLine + 65), /a line longer than a terminal keeps/);
  });

  test("what the game writes is recorded as the page shows it: a letter split between writes whole, a C1 control as U+FFFD", async () => {
    // A game of one pause, passed with Enter, that writes these.
    const writes = [[0x31, 0xe2], [0x82, 0xac, 0x0a], [0xc2, 0x9b], [0x61, 0xc2], [0x85, 0x62]];
    const writer = {
      async play(host) {
        for (const [at, bytes] of writes.entries()) {
          host.write(Uint8Array.from(bytes));
          if (at === 1) host.takeKey();
        }
      },
    };
    const verdict = await judge(writer, pty, [''], linkOf(spellWait(true, '')));
    assert.ok(verdict.played, verdict.why);
    assert.equal(screenOf(verdict), '1\u20ac\r\n\ufffda\ufffdb');
    assert.equal(verdict.steps.map(({ said }) => said).join(''), '1\u20ac\n\ufffda\ufffdb');
    assert.equal(verdict.steps.length, 2);
  });

  test('keys of every kind play back as the page showed them', async () => {
    const road = await played(answersOf(inputOf('road-of-one-game')));
    const question = road.pauses.indexOf(false);
    const twoPauses = road.pauses.findIndex((pause, at) => pause && road.pauses[at + 1]);
    assert.ok(twoPauses >= 0 && road.texts[twoPauses + 1] === '', 'a pause with a pause after it');
    const cases = [
      // [what, the wait, its text]
      ['Ctrl-Z before the answer, which stops nothing on the page', question, '\x1a1\r'],
      ['Ctrl-\\ before the answer, which stops nothing on the page', question, '\x1c1\r'],
      ['a line of more keys than are shown one by one, erased', question, '12345678901234567890\x15 1\r'],
      ['as many keys as are shown one by one, the last Ctrl-Z', question, '123456789012345\x1a1\r'],
      ['a line erased and typed again, more than the terminal is handed at once', question,
        `${'1'.repeat(4000)}\x15${'2'.repeat(4000)}\x15 1\r`],
      ['the key of the next pause typed with a pause\'s key', twoPauses, 'x1'],
    ];
    for (const [what, wait, text] of cases) {
      const texts = [...road.texts];
      texts[wait] = text;
      const address = `${origin}#${linkOf(texts.map((each, wait) => spellWait(road.pauses[wait], each)).join(''))}`;
      const verdict = await judged(address);
      assert.ok(verdict.played, `${what}: ${verdict.why}`);
      assert.equal(screenOf(verdict), await throughLineDiscipline(texts), what);
      // Each pause between keys follows a key the watcher sees.
      assert.ok(verdict.steps.every(({ pause, shown }) => pause !== 110 || shown !== ''), what);
    }
  });

  test('a link the counts let by is still refused when the game shows it is not one of this page\'s', async () => {
    const road = await played(answersOf(inputOf('road-of-one-game')));
    const question = road.pauses.indexOf(false);
    const withText = (text) => road.texts.map((each, wait) => spellWait(road.pauses[wait], wait === question ? text : each)).join('');
    const ranOut = await played(answersOf(inputOf('road-of-one-game')).slice(0, 3));
    assert.equal(ranOut.ended, false);
    const cases = [
      ['a line longer than a terminal keeps', withText(`${'1'.repeat(longestLine + 10)}\r`), /could not have typed/],
      ['input that ran out at a question', spelling(ranOut), /still waits/],
    ];
    for (const [what, spelt, why] of cases) {
      const verdict = await judged(`${origin}#${linkOf(spelt)}`);
      assert.equal(verdict.played, false, what);
      assert.match(verdict.why, why, what);
    }
  });

  test('a battle of 2,000 turns is judged, and its record paced for the watcher', async () => {
    const player = await played(healing(2000));
    const verdict = await judged(addressOf(player));
    assert.ok(verdict.played, verdict.why);
    const pauses = verdict.steps.map(({ pause }) => pause);
    assert.deepEqual([...new Set(pauses)].sort((a, b) => a - b), [0, 110, 600, 700]);
    assert.equal(pauses.filter((pause) => pause >= 600).length, player.texts.length);
    assert.equal(verdict.steps.map(({ said }) => said).join('').split(TEXTS.yourTurn).length - 1, 2001);
  });
});
