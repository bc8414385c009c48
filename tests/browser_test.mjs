// The web page in real browsers, as its players have them: Chromium, Firefox
// and WebKit (Safari's engine), each headless as Debian ships it, driven by
// key presses, clicks and taps (see browser_engines.mjs), under node's test
// runner.
//
//   node browser_test.mjs <site folder> <node_modules> <transcripts> <screenshot.png> <web sources>
//     [page|links|hostile] [chromium|firefox|webkit]
//
// Plays the page's scenarios, or with `links` those of games shared as links,
// or with `hostile` those of what a stranger could send (in Chromium alone):
// forged links, and text and sequences that would make the terminal act. In
// the engine named (Chromium unless one is; WebKit needs an X display:
// xvfb-run). `--test-name-pattern=<words>` before the script plays only the
// scenarios so named. Serves the site from 127.0.0.1 under a sub-path (as a
// static host would), then plays each scenario in browser contexts of its
// own; every scenario runs whatever the others do, and one a driver cannot
// play is reported as skipped, with what it needs and the engine lacks; a
// step left out says so too. Fails a scenario on any error or warning in the
// browser's console, any uncaught error, failed load or
// Content-Security-Policy violation, and (in Chromium, which reports
// requests) any request to another origin. Asserts no timings: the page-load
// benchmark measures them. Prints the page's weight, and saves a screenshot
// of a battle (Chromium) and of the end of a game in each engine beside it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, utimesSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, describe, test } from 'node:test';
import { chromiumOptions, launchEngine, PROBE, watchedChromiumPage } from './browser_engines.mjs';
import { serve } from './site_server.mjs';
import { base26, checksum, rulesTag } from '../web/link-format.js';

// The folders may be given relative to where the test runs.
const [site, modules, transcripts, screenshot, webSources] = process.argv.slice(2, 7).map((path) => resolve(path));
const [part = 'page', engineName = 'chromium'] = process.argv.slice(7);
const axeSource = readFileSync(join(modules, 'axe-core', 'axe.min.js'), 'utf8');

// The game's words (see game_texts.cmake), and the page's own link format.
const TEXTS = JSON.parse(readFileSync(process.env.VORTANOX_TEXTS, 'utf8'));
const { pausePrompt: PAUSE, title: TITLE, readyLine: READY, closingWords: CLOSING } = TEXTS;
const { answerPrompt: ASK, replayPrompt: REPLAY, yourTurn: YOUR_TURN, secondMenuLine: SECOND_MENU } = TEXTS;
const asRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const signed = (inner) => `${inner}~${checksum(inner)}`;
const PROMPT = new RegExp(`(${asRegExp(ASK)}|${asRegExp(REPLAY)})`);
const PATH = '/games/vortanox/';
// The folders served, by path: the site, and copies made by a scenario; the
// faults a scenario gives the host (see site_server.mjs). WebKit's driver
// tells nothing of the console, so there the host puts the probe into each
// page; the other drivers load it themselves.
const hosted = { folders: new Map([[PATH, site]]), probe: engineName === 'webkit' ? PROBE : undefined };
const origin = await serve(hosted);
const { folders, faults, asked } = hosted;

const engine = await launchEngine(engineName, { modules });
const chromium = engine.playwright;  // Chromium alone: Playwright itself
after(async () => {
  await engine.close();
  hosted.close();
});

// What a scenario needs of a driver, said when an engine's cannot.
const NEEDS = {
  devtools: 'Chromium\'s DevTools protocol (text inserted as input events, long tasks timed)',
  accessibilityTree: 'the accessibility tree, which WebDriver does not give',
  touch: 'touch input and a phone\'s screen, which this driver cannot emulate',
  installing: 'the browser\'s verdict on installing the page (DevTools)',
  clipboard: 'the clipboard\'s permissions, which this driver cannot grant',
  persistentProfile: 'a browser profile of its own for the scenario',
  sharedCache: 'an HTTP cache that the page\'s service worker shares, which WebKit\'s automation session lacks',
};

// The checks that failed in the scenario now running.
let failures = [];
function check(condition, what) {
  if (!condition) {
    failures.push(what);
    console.log(`FAILED: ${what}`);
  }
  return condition;
}

// A step of a scenario that this engine's driver cannot take, said.
function leftOut(step, need) {
  console.log(`# left out in ${engine.name}: ${step}: it needs ${NEEDS[need]}`);
}

// A new page of the engine's, every fault of which counts against the
// scenario: Chromium's also any request to another origin.
async function newPage(options = {}) {
  const page = await engine.newPage(options);
  if (engine.name === 'chromium') watchRequests(page);
  opened.push(page);
  return page;
}
function watchRequests(page) {
  page.on('request', (request) => {
    const url = new URL(request.url());
    check(url.protocol === 'data:' || url.origin === origin, `request to another origin: ${request.url()}`);
  });
}
let opened = [];

// Opens the page (at `path`) and waits for the title on its terminal, and
// for the terminal to take the keyboard's focus just after.
async function openPage(options = {}, path = PATH) {
  const page = await newPage(options);
  hosted.served = 0;
  await page.goto(origin + path);
  await waitForTitle(page);
  page.weight = hosted.served;
  return page;
}

// One scenario, a test of its own, with the pages it opened closed after it
// and their faults reported. `needs` names what it needs of a driver (see
// NEEDS): an engine whose driver lacks any of it skips the scenario, saying
// why.
function scenario(name, ...optionsAndBody) {
  const body = optionsAndBody.pop();
  const { needs = [] } = optionsAndBody[0] ?? {};
  const lacking = needs.filter((need) => !engine.can.has(need));
  if (lacking.length) {
    return test(name, { skip: `left out in ${engine.name}: it needs ${lacking.map((need) => NEEDS[need]).join('; ')}` }, () => {});
  }
  return test(name, async () => {
    failures = [];
    opened = [];
    try {
      await body(openPage);
    } catch (error) {
      check(false, `${error.message.split('\n')[0]}`);
    } finally {
      hosted.down = false;
      hosted.plain = false;
      for (const page of opened) {
        for (const fault of await page.faults()) check(false, `the browser said: ${fault}`);
        try {
          await page.context().close();
        } catch {
          // closed by the scenario already
        }
      }
    }
    assert.deepEqual(failures, [], `${failures.length} checks failed`);
  });
}

const screen = (page) => page.evaluate(() => window.vortanoxTest().screen());
const gamesEnded = (page) => page.evaluate(() => Number(document.documentElement.dataset.games || 0));
const endsWith = (page, end) => page.waitForFunction((text) => window.vortanoxTest().screen().endsWith(text), end);

// Waits until the screen has changed from `before` and holds still.
async function settled(page, before) {
  let text = await screen(page);
  for (let tries = 0; tries < 200 && text === before; tries += 1) {
    await page.waitForTimeout(10);
    text = await screen(page);
  }
  for (;;) {
    await page.waitForTimeout(60);
    const later = await screen(page);
    if (later === text) return text;
    text = later;
  }
}

// What the screen shows, less the console's part in it: each pause prompt
// with the line end written after its key, and each echoed answer.
function gameText(text) {
  return text.split(`${PAUSE}\n`).join('')
    .replace(new RegExp(`${PROMPT.source}[^\\n]*\\n`, 'g'), '$1');
}

// Every text of the page's accessibility tree, as Chromium gives it to
// screen readers.
async function accessibleTexts(page) {
  const session = await page.context().newCDPSession(page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  await session.detach();
  return nodes.filter((node) => !node.ignored).map((node) => String(node.name?.value ?? '').trim());
}

// axe-core's findings of serious or critical impact.
async function seriousViolations(page) {
  await page.evaluate(axeSource);
  const results = await page.evaluate(() => window.axe.run({ resultTypes: ['violations'] }));
  return results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function expectNoSeriousViolations(page, when) {
  const found = await seriousViolations(page);
  check(found.length === 0, `axe ${when}: ${found.join('; ')}`);
}

// Plays answers from a script, a key at each pause, until the game ends.
// `afterEach` sees the screen at each new prompt.
async function playScript(page, answers, press, afterEach = async () => {}) {
  let text = await screen(page);
  let handled = 0;  // the number of prompts answered so far
  for (let steps = 0; steps < 200; steps += 1) {
    if (await gamesEnded(page)) return text;
    const prompts = [...text.matchAll(new RegExp(`${PAUSE.replace(/\./g, '\\.')}|${PROMPT.source}`, 'g'))];
    if (prompts.length > handled) {
      const prompt = prompts[handled][0];
      handled += 1;
      await afterEach(text);
      if (prompt === PAUSE) await press('2');
      else await press(answers.shift() ?? '2', true);
    }
    text = await settled(page, text);
  }
  return text;
}

async function waitForTitle(page) {
  await page.waitForFunction((title) => window.vortanoxTest?.().screen().includes(title),
    TITLE, { polling: 'raf' });
  await page.waitForFunction(() => document.activeElement?.classList.contains('xterm-helper-textarea'));
}

// Waits until the page's service worker has kept the site and controls it.
async function keptForOffline(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

const inputOf = (name) => readFileSync(join(transcripts, `${name}.in`), 'utf8');
const answersOf = (name) => inputOf(name).split('\n').filter(Boolean);

// The next build in the copy of the site `copy`: its style sheet marks it,
// and its worker and list of files are made again.
function anotherBuild(copy) {
  appendFileSync(join(copy, 'page.css'), '\n:root { --build: "second"; }\n');
  execFileSync('cmake', [`-DSITE=${copy}`, `-DTEMPLATE=${join(webSources, 'sw.js.in')}`,
    '-P', join(webSources, 'make-worker.cmake')]);
}

async function pageScenarios() {
  await scenario('the road of one game at the keyboard, read out as it is written', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    if (!engine.can.has('accessibilityTree')) leftOut('each line read out as it is written', 'accessibilityTree');
    let text = await screen(page);
    await page.waitForTimeout(500);
    check(await screen(page) === text && text.endsWith(PAUSE), 'the title pause waits for a key');
    check(text.startsWith(`${TITLE}\n`), 'the title comes first');
    await expectNoSeriousViolations(page, 'at the title');
    check(await page.getByRole('heading', { name: TITLE }).isVisible(), 'a heading names the game');
    check(/number, then Enter/.test(await page.textContent('#how')), 'the page says how to play');

    let spokenUpTo = 0;  // how much of the game's text has been checked as read out
    let screenshotTaken = false;
    text = await playScript(page, answersOf('road-of-one-game'), async (key, isAnswer) => {
      if (isAnswer) {
        await page.keyboard.type(key);
        const echoed = await settled(page, text);
        check(PROMPT.test(echoed.slice(-key.length - 20)) && echoed.endsWith(key), `answer ${key} echoed on the prompt's line`);
        await page.keyboard.press('Enter');
      } else {
        await page.keyboard.press(key);
        if (!screenshotTaken && (await screen(page)).includes('Opponent is at: 28 health.')) {
          if (engine.name === 'chromium') await page.screenshot({ path: screenshot });
          await expectNoSeriousViolations(page, 'mid-battle');
          screenshotTaken = true;
        }
      }
    }, async (shown) => {
      // Each line the game wrote since the last prompt is in the tree, and so
      // is the prompt now waiting.
      if (!engine.can.has('accessibilityTree')) return;
      const said = new Set(await accessibleTexts(page));
      const written = gameText(shown + '\n');
      const lines = written.slice(spokenUpTo).split('\n').map((line) => line.trim()).filter(Boolean);
      for (const line of lines) check(said.has(line), `read out: ${JSON.stringify(line)}`);
      const waiting = shown.endsWith(PAUSE) ? PAUSE.trim() : shown.match(new RegExp(`${PROMPT.source}$`))?.[0];
      check(waiting && said.has(waiting), `the prompt now waiting is read out: ${waiting}`);
      spokenUpTo = written.length;
    });
    const expected = readFileSync(join(transcripts, 'road-of-one-game.out'), 'utf8');
    check(gameText(text) === expected, 'the road of one game reads as the transcript');
    if (gameText(text) !== expected) console.log(`the screen showed:\n${text}`);
    check(await page.isVisible('#ended'), 'the page says that the game has ended');
    // Every character drawn fills its cell: no glyph narrower or wider than
    // the terminal's columns (a font whose ligatures the engine applies gets
    // its letters measured wrong and drawn apart).
    const misfits = await page.evaluate(() => {
      const { terminal } = window.vortanoxTest();
      const cell = document.querySelector('.xterm-screen').getBoundingClientRect().width / terminal.cols;
      return [...document.querySelectorAll('.xterm-rows span')]
        .map((span) => [span.textContent, span.getBoundingClientRect().width / [...span.textContent].length])
        .filter(([text, width]) => text && Math.abs(width - cell) > 0.25)
        .map(([text, width]) => `${JSON.stringify(text)} at ${width.toFixed(2)} px a character, the cell ${cell.toFixed(2)}`);
    });
    check(misfits.length === 0, `every character fills its cell: ${misfits.join('; ')}`);
    await page.screenshot({ path: join(dirname(screenshot), `end-of-a-game-${engine.name}.png`) });
    await expectNoSeriousViolations(page, 'after the end');
    console.log(`page weight: ${page.weight} bytes`);
    check(page.weight < 1000000, 'the page weighs under 1 MB');
  });

  await scenario('a new game: two answers on one line, then Ctrl-C at a prompt; an ended game echoes nothing', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    await page.keyboard.press('Control+C');
    await page.waitForSelector('#ended', { state: 'visible' });
    await page.click('#again');
    await endsWith(page, PAUSE);
    check(!(await page.isVisible('#ended')), 'a new game starts from the button');
    check((await screen(page)).startsWith(`${TITLE}\n`), 'the new game starts on a clear terminal');
    await page.keyboard.press('x');
    await endsWith(page, ASK);
    await page.keyboard.type('2 3');
    await page.keyboard.press('Enter');
    await page.waitForFunction((ready) => window.vortanoxTest().screen().includes(ready), READY);
    let text = await screen(page);
    check(text.includes(`${ASK}2 3\n\n${SECOND_MENU}`) && text.includes(`\n\n${ASK}\n${READY}\n`), '"2 3" answers both menus');
    await page.keyboard.press('Enter');
    await page.waitForFunction(([turn, pause]) => {
      const shown = window.vortanoxTest().screen();
      return shown.includes(turn) && shown.endsWith(pause);
    }, [YOUR_TURN, PAUSE]);
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    await page.keyboard.type('1');
    await page.keyboard.press('Control+C');
    await page.waitForSelector('#ended', { state: 'visible' });
    text = await settled(page, text);
    check(text.endsWith(`${ASK}1^C`) && !text.includes(CLOSING.split('\n')[0]),
      'Ctrl-C ends the game at once, as a terminal shows it');

    await page.keyboard.type('12 x');
    await page.waitForTimeout(200);
    check(await screen(page) === text, 'nothing typed is echoed once the game has ended');
    const games = await gamesEnded(page);
    await page.keyboard.press('Enter');
    await endsWith(page, PAUSE);
    check((await screen(page)).startsWith(`${TITLE}\n`) && await gamesEnded(page) === games,
      'Enter starts a new game');
  });

  await scenario('slips at a prompt are refused; Tab moves focus; Ctrl+C copies a selection', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    await page.keyboard.press('Tab');
    check(await screen(page) === await settled(page, ''), 'Tab does not answer the pause');
    check(await page.evaluate(() => !document.activeElement.classList.contains('xterm-helper-textarea')),
      'Tab moves focus out of the terminal');
    await page.keyboard.press('Shift+Tab');
    check(await page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea')),
      'Shift+Tab moves focus back into the terminal');
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    const asked = await screen(page);
    for (const key of ['x', 'ArrowUp', 'Escape', '!', 'Tab', 'Alt+1']) await page.keyboard.press(key);
    await page.waitForTimeout(150);
    check(await screen(page) === asked, 'letters, arrows, Esc, punctuation and Tab never reach the answer');
    check(/Only numbers/.test(await page.textContent('#cue')), 'a refused key gets a visible cue');

    // Copying: the first row selected by the mouse, then Ctrl+C.
    const row = await page.locator('.xterm-screen').boundingBox();
    await page.mouse.move(row.x + 2, row.y + 5);
    await page.mouse.down();
    await page.mouse.move(row.x + 150, row.y + 5);
    await page.mouse.up();
    await page.keyboard.press('Control+C');
    await page.waitForTimeout(150);
    check(await screen(page) === asked && !(await page.isVisible('#ended')),
      'Ctrl+C with text selected copies, and the game goes on');

    // Backspace over a line that wrapped: erased on screen as on the line.
    await page.click('.xterm-screen');  // no selection any more
    // The answer fills the prompt's row and one character of the next, then
    // three Backspaces go back across the wrap.
    const columns = await page.evaluate(() => window.vortanoxTest().columns());
    const typed = '9'.repeat(columns - ASK.length) + '8';
    await page.keyboard.type(typed);
    await settled(page, asked);
    for (let i = 0; i < 3; i += 1) await page.keyboard.press('Backspace');
    const erased = (await settled(page, '')).trimEnd();
    check(erased === asked + typed.slice(0, -3), `Backspace erases a wrapped answer on screen: ${JSON.stringify(erased.slice(asked.length - 7))}`);
    await page.keyboard.press('Enter');
    await page.waitForFunction((menu) => window.vortanoxTest().screen().includes(menu), SECOND_MENU);
  });

  await scenario('text that arrives as input events: line ends kept, letters refused, the page no larger', { needs: ['devtools'] }, async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    const session = await page.context().newCDPSession(page);
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    const asked = await screen(page);
    await session.send('Input.insertText', { text: 'abc' });
    await page.waitForTimeout(100);
    check(await screen(page) === asked && /Only numbers/.test(await page.textContent('#cue')),
      'inserted letters are refused with a cue');
    await session.send('Input.insertText', { text: '1\n1\n' });
    await endsWith(page, `${READY}\n${PAUSE}`);
    check(new RegExp(`^[^]*${asRegExp(ASK)}1\\n1\\n[^]*${asRegExp(ASK)}\\n$`).test((await screen(page)).split(`${READY}\n`)[0]),
      'inserted line ends answer the prompts');

    const nodes = () => page.evaluate(() => document.getElementsByTagName('*').length);
    const before = await nodes();
    const started = Date.now();
    await session.send('Input.insertText', { text: '3\n'.repeat(10000) });
    console.log(`20 KB of answers as input events taken in ${Date.now() - started} ms`);
    await settled(page, '');
    const after = await nodes();
    check(after <= before + 80, `the page holds no more than the screen needs (${before} elements, then ${after})`);
    await session.detach();
  });

  // The lines of the question now asked, from its heading to its prompt
  // (the options, and the heading block above them), or the prompt alone.
  const askedMenu = (text) => {
    const lines = text.split('\n');
    let first = lines.length - 1;
    const above = (test) => { while (first > 0 && test(lines[first - 1])) first -= 1; };
    if (!lines[first].startsWith(ASK)) return lines.slice(first);
    above((line) => line === '');
    above((line) => /^[0-9]\. /.test(line));
    above((line) => line === '');
    above((line) => line !== '');
    return lines.slice(first);
  };
  // Whether the last `count` lines of the terminal's text are on screen: in
  // the terminal's view, and the rows that show them inside the window.
  const lastLinesShown = (page, count) => page.evaluate((wanted) => {
    const { terminal } = window.vortanoxTest();
    const buffer = terminal.buffer.active;
    const lastRow = buffer.baseY + buffer.cursorY - buffer.viewportY;
    const firstRow = lastRow - wanted + 1;
    if (firstRow < 0 || lastRow >= terminal.rows) return false;
    const rows = document.querySelector('.xterm-rows').children;
    return rows[firstRow].getBoundingClientRect().top >= 0 && rows[lastRow].getBoundingClientRect().bottom <= window.innerHeight;
  }, count);

  for (const [width, height] of [[740, 300], [360, 640], [360, 740], [900, 700]]) {
    await scenario(`at ${width}×${height}, played by taps on the page's keys: each menu wholly shown while it asks, and the end with its button`, { needs: ['touch'] }, async (open) => {
      const phone = width < 800;
      const page = await open({ viewport: { width, height }, hasTouch: true, isMobile: phone });
      if (phone) {
        const fits = await page.evaluate(() => ({
          wide: document.documentElement.scrollWidth,
          columns: window.vortanoxTest().columns(),
          font: parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize),
          key: document.querySelector('#keys button').getBoundingClientRect().height,
          keyboard: document.querySelector('.xterm-helper-textarea').getAttribute('inputmode'),
        }));
        check(fits.wide <= width, `nothing is wider than the phone (${fits.wide} px)`);
        check(fits.columns >= 36, `the game's lines fit the phone's width (${fits.columns} columns)`);
        check(fits.font >= 14, `the text is readable without zooming (${fits.font} px)`);
        check(fits.key >= 44, `the keys are sized for a finger (${fits.key} px)`);
        check(fits.keyboard === 'none', 'tapping the terminal raises no letter keyboard');
      }
      const press = async (key, answer) => {
        const keys = answer ? [...key, '\r'] : [key];
        for (const one of keys) {
          await page.getByRole('button', { name: one === '\r' ? 'Enter' : one, exact: true }).tap();
        }
      };
      const hidden = new Set();
      await playScript(page, [...TEXTS.roadAnswers], press, async (text) => {
        const menu = askedMenu(text);
        if (!(await lastLinesShown(page, menu.length))) hidden.add(menu[0]);
      });
      check(hidden.size === 0, `every menu wholly on screen while it asks; not: ${[...hidden].join(', ')}`);
      await page.waitForSelector('#ended', { state: 'visible' });
      const text = await screen(page);
      check(text.includes(TEXTS.roadFirstBlow), 'taps play turns of a battle');
      const end = text.split('\n');
      const thanks = CLOSING.split('\n')[0];
      check(end.includes(thanks), `the game ended by its own end: ${JSON.stringify(end.slice(-4))}`);
      check(await lastLinesShown(page, end.length - end.lastIndexOf(thanks)), `"${thanks}" is on screen`);
      const again = await page.locator('#again').boundingBox();
      check(again && again.y >= 0 && again.y + again.height <= height, 'with the button for a new game');
      await page.screenshot({ path: join(dirname(screenshot), `end-${width}x${height}.png`) });
    });
  }

  await scenario('under forced colours, dark and light, the cursor and the selection are seen', { needs: ['devtools'] }, async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    for (const colorScheme of ['dark', 'light']) {
      await page.emulateMedia({ forcedColors: 'active', colorScheme });
      const seen = await page.evaluate(async () => {
        const colourOf = (element) => getComputedStyle(element).backgroundColor;
        const probe = document.createElement('div');
        probe.style.backgroundColor = 'Canvas';
        document.body.append(probe);
        const canvas = colourOf(probe);
        probe.remove();
        const cursor = colourOf(document.querySelector('.xterm-cursor'));
        const { terminal } = window.vortanoxTest();
        terminal.selectAll();
        await new Promise((drawn) => { requestAnimationFrame(() => requestAnimationFrame(drawn)); });
        const selection = document.querySelector('.xterm-selection div');
        const found = { canvas, cursor, selection: selection && colourOf(selection) };
        terminal.clearSelection();
        return found;
      });
      check(seen.cursor !== seen.canvas, `${colorScheme}: the cursor is drawn apart from the background (${JSON.stringify(seen)})`);
      check(seen.selection && seen.selection !== seen.canvas, `${colorScheme}: the selection is drawn apart from the background (${JSON.stringify(seen)})`);
    }
  });

  await scenario('the usual keys paste, at a question and at a pause, never the line discipline\'s Ctrl-V', { needs: ['clipboard'] }, async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.evaluate(() => navigator.clipboard.writeText('x'));
    await page.keyboard.press('Control+V');  // at the title's pause: its key
    await endsWith(page, ASK);
    await page.evaluate(() => navigator.clipboard.writeText('1a'));
    for (const keys of ['Control+V', 'Control+Shift+V', 'Shift+Insert']) {
      const before = await screen(page);
      await page.keyboard.press(keys);
      await page.waitForFunction((was) => window.vortanoxTest().screen() !== was, before);
      check((await screen(page)) === `${before}1` && /Only numbers/.test(await page.textContent('#cue')),
        `${keys} pastes at a question what may be typed there, and says what it left out`);
    }
    check(!(await screen(page)).includes('^V'), 'the line discipline\'s Ctrl-V never shows');
  });

  await scenario('one visit asks for each of the site\'s files once', async (open) => {
    hosted.log.length = 0;
    const page = await open({ viewport: { width: 900, height: 700 } });
    await keptForOffline(page);
    await page.waitForTimeout(500);
    // The service worker's own copy of the site apart (it names the worker's
    // script), and the worker's script itself, which the browser checks.
    const asked = new Map();
    for (const { path, by } of hosted.log) {
      if (!path.startsWith(PATH) || by.endsWith('/sw.js') || path.endsWith('/sw.js')) continue;
      asked.set(path, (asked.get(path) ?? 0) + 1);
    }
    const twice = [...asked].filter(([, count]) => count > 1);
    check(asked.size >= 5 && twice.length === 0,
      `each file asked for once: ${[...asked].map(([path, count]) => `${path.slice(PATH.length) || './'} ${count}`).join(', ')}`);
  });

  await scenario('installable, and playable offline after one visit', async () => {
    let page;
    let profile;
    if (engine.can.has('persistentProfile')) {
      // A browser profile of its own: a page is never installable in the
      // private contexts that the other scenarios use.
      profile = mkdtempSync(join(tmpdir(), 'vortanox-profile-'));
      page = await watchedChromiumPage(await chromium.launchPersistentContext(profile, {
        ...chromiumOptions,
        viewport: { width: 900, height: 700 },
      }));
      watchRequests(page);
      opened.push(page);
    } else {
      page = await newPage({ viewport: { width: 900, height: 700 } });
    }
    try {
      await installableAndOffline(page);
    } finally {
      if (profile) {
        await page.context().close();
        rmSync(profile, { recursive: true, force: true });
      }
    }
  });

  async function installableAndOffline(page) {
    hosted.served = 0;
    await page.goto(origin + PATH);
    await waitForTitle(page);
    await keptForOffline(page);
    if (engine.can.has('installing')) {
      const session = await page.context().newCDPSession(page);
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      check(installabilityErrors.length === 0, `nothing against installing: ${JSON.stringify(installabilityErrors)}`);
      const manifest = await session.send('Page.getAppManifest');
      check(manifest.errors.length === 0, `the manifest is sound: ${JSON.stringify(manifest.errors)}`);
      await session.detach();
    } else {
      leftOut('whether the page can be installed', 'installing');
    }
    await page.waitForTimeout(300);
    const served = hosted.served;
    console.log(`first visit: ${served} bytes, with the service worker, its copy of the site, the icons and the notices`);
    if (engine.name === 'webkit') {
      // The automation's session keeps no HTTP cache the worker shares, so
      // the worker fetches the site again in full, where Safari's cache
      // would answer "not modified".
      leftOut('the first visit\'s weight against its budget', 'sharedCache');
    } else {
      check(served < 375000, `the first visit stays under 375 KB (${served} bytes)`);
    }

    hosted.down = true;
    await page.reload();
    await waitForTitle(page);
    await playByKeys(page, linesOf(inputOf('road-of-one-game')));
    const text = await ended(page);
    check(gameText(text) === readFileSync(join(transcripts, 'road-of-one-game.out'), 'utf8'),
      'offline, the page plays the road of one game to its end');

    // Its link plays back offline too, from the kept page.
    await page.waitForSelector('#copy', { state: 'visible' });
    const link = await page.url();
    const shown = await settled(page, '');
    await page.goto('about:blank');
    await page.goto(link);
    await page.click('#skip');
    await page.waitForSelector('#ended', { state: 'visible' });
    check(await settled(page, '') === shown, 'offline, the game\'s link plays it back');
  }

  // On a host that sends no Cache-Control and files a month old (as after a
  // month online), a browser may reuse each file for three days without
  // asking; the worker asks past that. (A reload is the returning visit here:
  // what a tab still holds in memory of a page's files, the browser reuses
  // even then, so the new build must show through it too.)
  await scenario('a new build reaches a returning player at the first visit after it is put up', async (open) => {
    const copy = mkdtempSync(join(tmpdir(), 'vortanox-site-'));
    const visit = async (page) => {
      if (!page) return open({ viewport: { width: 900, height: 700 } }, '/updated/');
      await page.reload();
      await waitForTitle(page);
      return page;
    };
    try {
      cpSync(site, copy, { recursive: true });
      const monthAgo = Date.now() / 1000 - 30 * 86400;
      for (const name of readdirSync(copy)) utimesSync(join(copy, name), monthAgo, monthAgo);
      hosted.plain = true;
      folders.set('/updated/', copy);
      let page = await visit(null);
      await keptForOffline(page);
      const build = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--build').trim());
      check(await build() === '', 'the first build has no mark');
      page = await visit(page);

      // The next build: its style sheet changes, and so do its worker and
      // its list of files.
      anotherBuild(copy);
      page = await visit(page);
      check(await build() === '"second"', 'the first visit after the deploy runs the new build');

      // Once the new worker has kept the new build, it plays offline too.
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((kept) => kept.update()));
      const newBuildKept = () => page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        if (registration.installing || registration.waiting || registration.active?.state !== 'activated') return false;
        const names = await caches.keys();
        const css = names.length === 1 && await caches.match('page.css', { cacheName: names[0] });
        return Boolean(css) && (await css.text()).includes('--build');
      });
      for (let tries = 0; tries < 100 && !(await newBuildKept()); tries += 1) await page.waitForTimeout(100);
      hosted.down = true;
      await page.reload();
      await waitForTitle(page);
      check(await build() === '"second"', 'offline, the new build is the one kept');
    } finally {
      folders.delete('/updated/');
      rmSync(copy, { recursive: true, force: true });
    }
  });

  // A copy of the site served at `path` for the length of `body`, given the
  // copy's folder.
  async function withCopy(path, body) {
    const copy = mkdtempSync(join(tmpdir(), 'vortanox-site-'));
    try {
      cpSync(site, copy, { recursive: true });
      folders.set(path, copy);
      await body(copy);
    } finally {
      folders.delete(path);
      for (const fault of [...faults.keys()].filter((at) => at.startsWith(path))) faults.delete(fault);
      rmSync(copy, { recursive: true, force: true });
    }
  }
  // Waits until `condition`, run in the page (and awaited there), holds.
  async function until(page, condition) {
    for (let tries = 0; tries < 300; tries += 1) {
      if (await page.evaluate(condition)) return;
      await page.waitForTimeout(50);
    }
    throw new Error(`waited in vain for ${condition}`);
  }
  // The names of the caches the page's workers keep for the scope `path`.
  const cachesOf = (page, path) => page.evaluate(async (scope) => (await caches.keys())
    .filter((name) => name.startsWith(`vortanox ${scope} `)), origin + path);

  await scenario('a deploy caught half-way is never the copy kept; error answers and a portal\'s page fall back to the kept copy', async (open) => {
    await withCopy('/half/', async () => {
      // The page comes whole; by the time the worker fetches the game, the
      // host is part-way through writing it. (Which of the two asks first
      // differs by engine: the worker's request is told by its referrer.)
      const wasm = '/half/vortanox.wasm';
      const whole = statSync(join(site, 'vortanox.wasm')).size;
      let writing = false;
      asked.delete(wasm);
      faults.set(wasm, (times, request) => (writing || request.headers.referer?.endsWith('/sw.js')
        ? { length: whole >> 1 } : {}));
      const page = await open({ viewport: { width: 900, height: 700 } }, '/half/');
      for (let tries = 0; tries < 200 && (asked.get(wasm) ?? 0) < 2; tries += 1) await page.waitForTimeout(50);
      check(asked.get(wasm) >= 2, 'the worker asked for the game');
      await until(page, async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return !registration?.installing && !registration?.waiting;
      });
      check(await page.evaluate(async () => !(await navigator.serviceWorker.getRegistration())?.active),
        'a worker that found a file cut short did not install');
      check((await cachesOf(page, '/half/')).length === 0, 'nothing of a site cut short is kept');

      // Opened while the game is cut short, the page says it cannot start.
      writing = true;
      await page.reload();
      await page.waitForSelector('#failed', { state: 'visible' });
      check(/could not start[^]*reload/.test(await page.textContent('#failed')), 'a game that cannot start says so, and what to do');

      // The deploy done, the next visit keeps the site, and it plays offline.
      faults.delete(wasm);
      await page.reload();
      await waitForTitle(page);
      await keptForOffline(page);
      check((await cachesOf(page, '/half/')).length === 1, 'the whole site is kept on the next visit');
      hosted.down = true;
      await page.reload();
      await waitForTitle(page);
      hosted.down = false;

      // A host that answers with errors (a 503; a 404 for the game), or a
      // captive portal that answers every address with its sign-in page,
      // does not beat the kept copy.
      const portal = { status: 200, type: 'text/html; charset=utf-8', body: '<!doctype html><title>Sign in</title><p>Sign in to use the Wi-Fi.' };
      const everyFile = ['/half/', ...readdirSync(site).map((name) => `/half/${name}`)];
      for (const [what, files, answer] of [
        ['503 for every file', everyFile, { status: 503 }],
        ['404 for the game', [wasm], { status: 404 }],
        ['a portal\'s page for the game', [wasm], portal],
        ['a portal\'s page for the page\'s script', ['/half/page.js'], portal],
        ['a portal\'s page for every file but the page', everyFile.filter((file) => file !== '/half/' && file !== '/half/index.html'), portal],
      ]) {
        for (const file of files) faults.set(file, () => answer);
        await page.goto(`${origin}/half/`);
        await waitForTitle(page);
        check(true, `the kept copy plays when the host answers ${what}`);
        for (const file of [...faults.keys()]) faults.delete(file);
      }
    });
  });

  await scenario('two builds under two paths both play offline; a site in a folder inside is not served the game', async (open) => {
    await withCopy('/a/', () => withCopy('/b/', async (second) => {
      anotherBuild(second);
      const inner = mkdtempSync(join(tmpdir(), 'vortanox-inner-'));
      try {
        execFileSync('sh', ['-c', `printf '<!doctype html><link rel=icon href=data:,><title>Another site</title><p>Another site</p>' > ${inner}/index.html`]);
        folders.set('/a/inner/', inner);
        const page = await open({ viewport: { width: 900, height: 700 } }, '/a/');
        await keptForOffline(page);
        await page.goto(`${origin}/b/`);
        await waitForTitle(page);
        await keptForOffline(page);
        check((await cachesOf(page, '/a/')).length === 1 && (await cachesOf(page, '/b/')).length === 1,
          'each path keeps its own build');
        await page.goto(`${origin}/a/inner/`);
        check(await page.textContent('p') === 'Another site', 'online, the inner site is itself');

        hosted.down = true;
        for (const path of ['/a/', '/b/']) {
          await page.goto(origin + path);
          await waitForTitle(page);
          check(true, `offline, ${path} plays`);
        }
        const innerOffline = await page.goto(`${origin}/a/inner/`).then(() => page.textContent('body'), (error) => error.message);
        check(!innerOffline.includes(TITLE), `offline, the inner site is not served the game: ${innerOffline.split('\n')[0]}`);
      } finally {
        folders.delete('/a/inner/');
        rmSync(inner, { recursive: true, force: true });
      }
    }));
  });

  await scenario('a worker is retired by a sw.js that unregisters itself and deletes its caches', async (open) => {
    await withCopy('/retired/', async (copy) => {
      const page = await open({ viewport: { width: 900, height: 700 } }, '/retired/');
      await keptForOffline(page);
      check((await cachesOf(page, '/retired/')).length === 1, 'the site was kept');
      cpSync(join(webSources, 'retiring-sw.js'), join(copy, 'sw.js'));
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await until(page, async () => !(await navigator.serviceWorker.getRegistration()));
      check((await cachesOf(page, '/retired/')).length === 0, 'its caches are gone');
      await page.reload();
      await waitForTitle(page);
      check(await page.evaluate(() => navigator.serviceWorker.controller === null), 'the page comes from the network alone');
    });
  });

  // Chromium and WebKit will not fetch the game for a page opened from a
  // file; Firefox fetches a file beside the page, and the game plays.
  await scenario('opened from a file, the page says it has to be served, or plays', async () => {
    // The page's files come from the disk here, not from the host.
    const page = await engine.newPage({ viewport: { width: 900, height: 700 } });
    opened.push(page);
    await page.goto(`file://${join(site, 'index.html')}`);
    const outcome = await page.waitForFunction(() => {
      if (getComputedStyle(document.getElementById('served-only')).opacity === '1'
        && document.documentElement.className !== 'ready') return 'says it has to be served';
      if (window.vortanoxTest?.().screen().endsWith('. . . ')) return 'plays';
      return false;
    }, null, { timeout: 5000 });
    console.log(`# opened from a file in ${engine.name}, the page ${outcome}`);
    if (outcome === 'plays') {
      await page.evaluate(() => window.waitingFor(0));
      await page.keyboard.press('Enter');
      await endsWith(page, ASK);
    } else {
      check(/has to be served[^]*python3 -m http\.server/.test(await page.textContent('#served-only')),
        'the page gives the command that serves it');
    }
    await page.faults();  // a browser that refuses a file's scripts says so: no fault of the page's
  });
}

// --- Games shared as links ------------------------------------------------------

// Plays a game's input by keys, each step once the game waits for it: at a
// question the next line and Enter, at a pause a key. Gives the lines typed,
// or null when the lines ran out before the game ended by its own end.
async function playByKeys(page, lines) {
  const left = [...lines];
  const typed = [];
  let seen = 0;
  for (;;) {
    const state = await page.evaluate((count) => window.waitingFor(count), seen);
    seen = state.seen;
    if (state.expecting === 'nothing') return typed;
    if (state.expecting === 'key') {
      await page.keyboard.press('2');
    } else if (!left.length) {
      return null;
    } else {
      const line = left.shift();
      if (line) await page.keyboard.type(line);
      await page.keyboard.press('Enter');
      typed.push(line);
    }
  }
}

const linesOf = (input) => (input.endsWith('\n') ? input.slice(0, -1) : input).split('\n');

// Whether `shown` is the game's output `written` with only the pause prompts
// (each with the line end after its key) and the echo of each line `typed`,
// in order, put in. A walk that takes the game's text where it can, and goes
// back to take an echo instead where both fit (an empty answer's echo and the
// game's own line end). With `whole` false, `shown` may start anywhere in a
// game (a terminal's scrollback keeps only so much): it is walked from its end.
function isOutputWithEcho(shown, written, typed, whole = true) {
  const reverse = (text) => [...text].reverse().join('');
  let pause = `${PAUSE}\n`;
  let echoes = typed.map((line) => `${line}\n`);
  if (!whole) {
    [shown, written, pause] = [reverse(shown), reverse(written), reverse(pause)];
    echoes = echoes.map(reverse).reverse();
  }
  const choices = [];
  const tried = new Set();
  let [at, from, next] = [0, 0, 0];
  for (;;) {
    if (at === shown.length) {
      if (!whole || (from === written.length && next === echoes.length)) return true;
    } else if (shown.startsWith(pause, at) && !written.startsWith(pause.trim(), from)) {
      at += pause.length;
      continue;
    } else {
      const echo = next < echoes.length && shown.startsWith(echoes[next], at);
      if (from < written.length && shown[at] === written[from]) {
        if (echo && !tried.has(`${at} ${from} ${next}`)) {
          tried.add(`${at} ${from} ${next}`);
          choices.push([at, from, next]);
        }
        [at, from] = [at + 1, from + 1];
        continue;
      }
      if (echo) {
        [at, next] = [at + echoes[next].length, next + 1];
        continue;
      }
    }
    if (!choices.length) return false;
    [at, from, next] = choices.pop();
    [at, next] = [at + echoes[next].length, next + 1];
  }
}

// The whole of a game played to its end, settled on screen.
async function ended(page) {
  await page.waitForSelector('#ended', { state: 'visible', timeout: 120000 });
  return settled(page, '');
}

// Opens `link` in a fresh browser context and lets it play back, skipping to
// the end unless `atItsPace`; gives the page and its screen at the end.
// `page.opened` is how long the page took from its address to the title of
// the game played back (the link's check included).
async function playedBack(open, link, atItsPace = false) {
  const started = Date.now();
  const page = await open({ viewport: { width: 900, height: 700 } }, link.slice(origin.length));
  page.opened = Date.now() - started;
  check(await page.isVisible('#playback'), 'a link plays back with a control to skip');
  if (!atItsPace) await page.click('#skip');
  return [page, await ended(page)];
}

// The page's link to a game played at it, and the game's screen.
async function shared(open, lines) {
  const page = await open({ viewport: { width: 900, height: 700 } });
  const typed = await playByKeys(page, lines);
  const shown = typed && await ended(page);
  return { page, typed, shown, link: await page.url() };
}

const nodeOutput = (input) => execFileSync(process.execPath, [join(site, 'vortanox.js')], { input }).toString();

async function linkScenarios() {
  // Ordinary play: digits, signs, spaces and line ends, under 10 KB.
  const games = readdirSync(transcripts).filter((file) => file.endsWith('.in')).sort()
    .map((file) => file.slice(0, -3)).map((name) => ({ name, input: inputOf(name) }))
    .filter(({ input }) => input.length < 10240 && /^[0-9+\- \n]*$/.test(input));
  games.push({ name: 'a battle of 2,000 turns', input: `1\n1\n${'3\n'.repeat(2000)}4\n2\n` });
  const lengths = [];
  const fragments = new Map();  // each game's link after the #, by name

  await scenario('each game of ordinary play plays back from its link, exactly as it was played', async (open) => {
    for (const { name, input } of games) {
      // (A step that fails says which game it was in.)
      const named = (step) => step.catch((error) => { throw new Error(`${name}: ${error.message}`); });
      const played = await named(shared(open, linesOf(input)));
      if (!played.typed) {  // its input ends before the game does: no game's own end
        await played.page.context().close();
        continue;
      }
      const written = nodeOutput(input);
      const scrollback = await played.page.evaluate(() => window.vortanoxTest().terminal.options.scrollback);
      const whole = played.shown.split('\n').length < scrollback;
      check(isOutputWithEcho(played.shown, written, played.typed, whole),
        `${name}: the page shows what node writes, with the answers echoed`);
      check(played.link.includes(`#${rulesTag}~`) && await played.page.isVisible('#copy'), `${name}: the address is the game's link`);
      const [page, shown] = await named(playedBack(open, played.link));
      fragments.set(name, played.link.split('#')[1]);
      lengths.push(`${played.link.length} characters (${played.link.split('#')[1].length} after the #), `
        + `played back from ${page.opened} ms after it was opened: ${name}`);
      // A game longer than the terminal's scrollback keeps its latest lines
      // only, and how many depends on the rows it had as they went by.
      const kept = (text) => (whole ? text : text.split('\n').slice(-scrollback).join('\n'));
      check(kept(shown) === kept(played.shown), `${name}: played back, the terminal shows exactly what the player's showed`);
      if (kept(shown) !== kept(played.shown)) console.log(`played:\n${played.shown.slice(-400)}\nplayed back:\n${shown.slice(-400)}`);
      check((await page.url()) === played.link, `${name}: played back, the game makes the same link`);
      await page.context().close();
      await played.page.context().close();
    }
    console.log(`links, served at ${origin}${PATH}:\n  ${lengths.join('\n  ')}`);
    check(lengths.length >= 20, `most transcripts are games of ordinary play (${lengths.length})`);
    const road = lengths.find((line) => line.endsWith(': road-of-one-game'));
    check(road && parseInt(road, 10) <= 200, 'the road of one game has a short link');

    // The README's figures are the links' lengths served at its address.
    const readme = readFileSync(join(webSources, '..', 'README.md'), 'utf8').replace(/\s+/g, ' ');
    const said = /served at `([^`]+)`, the road of one game \([^)]*\) has a link of (\d+) characters, a three-game run (\d+), and a battle of 2,000 turns of healing (\d+)\./.exec(readme);
    const at = (name) => said && said[1].length + 1 + fragments.get(name)?.length;
    check(said && Number(said[2]) === at('road-of-one-game') && Number(said[3]) === at('replay-three-games')
      && Number(said[4]) === at('a battle of 2,000 turns'),
      `the README gives the links' lengths as they are: ${said?.slice(2).join(', ')} against ${['road-of-one-game', 'replay-three-games', 'a battle of 2,000 turns'].map(at).join(', ')}`);
  });

  await scenario('a link plays back at a pace a person can follow, whatever is pressed', async (open) => {
    const road = linesOf(inputOf('road-of-one-game'));
    const { link, shown: original } = await shared(open, road);
    const page = await open({ viewport: { width: 900, height: 700 } }, link.slice(origin.length));
    await expectNoSeriousViolations(page, 'during a playback');
    const seenWaiting = new Set();
    let typedOnItsLine = false;
    while (!(await page.isVisible('#ended'))) {
      // Not Enter: once the playback has ended, Enter starts a new game.
      await page.keyboard.type('4x');
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: '3', exact: true }).click();
      const text = await screen(page);
      if (text.endsWith(PAUSE)) seenWaiting.add('pause');
      if (text.endsWith(ASK)) seenWaiting.add('question');
      if (new RegExp(`${asRegExp(ASK)}[0-9]$`).test(text)) typedOnItsLine = true;
      await page.waitForTimeout(50);
    }
    check(seenWaiting.size === 2, 'each pause and each question is on screen a while before it is answered');
    await expectNoSeriousViolations(page, 'after a playback');
    check(typedOnItsLine, 'an answer is typed out on its prompt\'s line');
    check(await settled(page, '') === original, 'keys pressed and tapped during the playback never reach the game');
    check((await page.url()) === link, 'played back at its pace, the game makes the same link');
    check(await page.textContent('#verdict') === 'The shared game has ended.', 'the page says the shared game has ended');
    await page.click('#again');
    await endsWith(page, PAUSE);
    check(!(await page.url()).includes('#'), 'a new game of one\'s own drops the link from the address');
  });

  await scenario('answers given all at once, and answers edited, play back as they were given', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    const allAtOnce = engine.can.has('devtools');
    if (allAtOnce) {
      const session = await page.context().newCDPSession(page);
      await session.send('Input.insertText', { text: '1\n1\n' });  // both menus in one go
      await session.detach();
    } else {
      leftOut('both menus answered by one input event', 'devtools');
      await page.keyboard.type('1');
      await page.keyboard.press('Enter');
      await page.waitForFunction(([menu, ask]) => {
        const shown = window.vortanoxTest().screen();
        return shown.includes(menu) && shown.endsWith(ask);
      }, [SECOND_MENU, ASK]);
      await page.keyboard.type('1');
      await page.keyboard.press('Enter');
    }
    await endsWith(page, `${READY}\n${PAUSE}`);
    await page.keyboard.press('ArrowDown');  // a key of several bytes
    await endsWith(page, PAUSE);
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    await page.keyboard.type('39');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('4');
    await page.keyboard.press('Enter');
    await endsWith(page, REPLAY);
    await page.keyboard.type('2');
    await page.keyboard.press('Enter');
    await endsWith(page, `${CLOSING}${PAUSE}`);
    await page.keyboard.press('x');
    await page.waitForSelector('#copy', { state: 'visible' });
    const shown = await ended(page);
    const [ask, menu] = [asRegExp(ASK), asRegExp(SECOND_MENU)];
    const given = new RegExp(allAtOnce ? `${ask}1\\n1\\n\\n${menu}[^]*\\n${ask}4 *\\n` : `${ask}1\\n\\n${menu}[^]*\\n${ask}1\\n[^]*\\n${ask}4 *\\n`);
    check(given.test(shown), 'the game went as given');
    const [, replayed] = await playedBack(open, await page.url());
    check(replayed === shown, 'played back, the answers fall where they were given');
    if (replayed !== shown) console.log(`played:\n${shown}\nplayed back:\n${replayed}`);
  });

  await scenario('a link is offered for a game ended by its own end, and copied', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    const before = await page.evaluate(() => history.length);
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    await page.keyboard.press('Control+C');
    await page.waitForSelector('#ended', { state: 'visible' });
    check(!(await page.url()).includes('#') && !(await page.isVisible('#copy')), 'a game ended by Ctrl-C gets no link');

    if (engine.can.has('clipboard')) await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.click('#again');
    await playByKeys(page, linesOf(inputOf('road-of-one-game')));
    await page.waitForSelector('#copy', { state: 'visible' });
    check(await page.evaluate(() => history.length) === before, 'the link replaces the address: Back does not step through it');
    if (engine.can.has('clipboard')) {
      await page.click('#copy');
      check(await page.evaluate(() => navigator.clipboard.readText()) === (await page.url()), 'Copy link copies the link');
      check(/copied/.test(await page.textContent('#cue')), 'the page says the link was copied');
    } else {
      leftOut('the link read back from the clipboard', 'clipboard');
    }

    // A page with no clipboard (served over plain HTTP to another machine).
    const link = await page.url();
    const noClipboard = await newPage({ viewport: { width: 900, height: 700 } });
    await noClipboard.goto(link);
    await noClipboard.click('#skip');
    await noClipboard.evaluate(() => {
      Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined });
    });
    await noClipboard.click('#copy');
    const offered = await noClipboard.evaluate(() => {
      const field = document.getElementById('link');
      return !field.hidden && field.value === location.href && document.activeElement === field
        && field.selectionEnd - field.selectionStart === field.value.length;
    });
    check(offered, 'without a clipboard, the link is offered selected in a field, to copy by hand');

    // A game whose answers will not pack: 9,000 digits for a weapon, given
    // at once as three lines (a line holds 4,095 characters at most).
    if (!engine.can.has('devtools')) {
      leftOut('a game too long to share: its 9,000 digits over three lines need text inserted at once', 'devtools');
      return;
    }
    await page.click('#again');
    let digits = '';
    for (let next = 7; digits.length < 9000; next = (next * 48271) % 2147483647) digits += String(next % 10);
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    const session = await page.context().newCDPSession(page);
    await session.send('Input.insertText', { text: `${digits.match(/.{1,3000}/g).join('\n')}\n1\n` });
    await session.detach();
    await playByKeys(page, ['4', '2']);
    await page.waitForSelector('#ended', { state: 'visible' });
    check(/too long to share[^]*8000/.test(await page.textContent('#verdict')) && !(await page.isVisible('#copy')),
      `a game whose link would pass 8,000 characters says so and offers none: ${await page.textContent('#verdict')}`);
    check(!(await page.url()).includes('#'), 'the address of a game too long to share is not its link');
  });

  await scenario('a broken link says it cannot be played, and offers a new game', async (open) => {
    const { link } = await shared(open, linesOf(inputOf('replay-three-games')));
    const [base, fragment] = link.split('#');
    const [tag, body, sum] = fragment.split('~');
    const page = await open({ viewport: { width: 900, height: 700 } });
    // Opens the page at `address` anew; whether it said the link cannot be
    // played, played nothing of it, and offers a new game.
    const refused = async (address) => {
      await page.goto('about:blank');
      await page.goto(address);
      try {
        await page.waitForSelector('#ended', { state: 'visible', timeout: 5000 });
      } catch {
        return false;
      }
      return /cannot be played/.test(await page.textContent('#verdict'))
        && await screen(page) === '' && await gamesEnded(page) === 0 && await page.isVisible('#again');
    };
    const broken = {
      'cut short': fragment.slice(0, -3),
      'cut in the middle': fragment.slice(0, fragment.length >> 1),
      'an answer changed': `${tag}~${body.replace('1', '2')}~${sum}`,
      'its checksum changed': `${tag}~${body}~${sum.slice(0, -1)}${sum.endsWith('a') ? 'b' : 'a'}`,
      'for another version of the rules': signed(`v3~${body}`),
      'of an older version': `v1~${body}~${sum}`,
      'not a link of this page': 'section-2',
      'empty parts': `${rulesTag}~~`,
      'a letter outside the alphabet': `${tag}~${body}Q~${sum}`,
      'a repeat reaching before the start, signed': signed(`${tag}~*CD,`),
      'a repeat that never ends, signed': signed(`${tag}~1.,*BzzzzzZ`),
      'a byte that is not UTF-8, signed': signed(`${tag}~!ff,`),
      'an escape for a digit, signed': signed(`${tag}~!31.,`),
      'that ends while the game still waits, signed': signed(`${tag}~,1.,`),
    };
    for (const [what, changed] of Object.entries(broken)) {
      check(await refused(`${base}#${changed}`), `a link ${what} is refused: ${changed.slice(0, 60)}`);
    }
    await expectNoSeriousViolations(page, 'at a broken link');
    await page.keyboard.press('Enter');
    await endsWith(page, PAUSE);
    check((await screen(page)).startsWith(`${TITLE}\n`), 'Enter starts a new game after a broken link');

    // Random changes: a character replaced, cut, a piece doubled, a
    // character from outside the alphabet put in.
    let drawn = 12345;
    const random = (below) => {
      drawn = (drawn * 48271) % 2147483647;
      return drawn % below;
    };
    const characters = `${rulesTag}~,.*_!+-0123456789abcdefzABCZ%&é/ #?`;
    let tried = 0;
    for (let round = 0; round < 200; round += 1) {
      const at = random(fragment.length);
      const changed = [
        () => fragment.slice(0, at) + characters[random(characters.length)] + fragment.slice(at + 1),
        () => fragment.slice(0, at),
        () => fragment.slice(0, at) + fragment.slice(at, at + 1 + random(8)) + fragment.slice(at),
        () => fragment.slice(0, at) + '%<>"é '[random(6)] + fragment.slice(at),
      ][round % 4]();
      if (changed === fragment || changed === '') continue;  // no fragment: the page itself
      tried += 1;
      check(await refused(`${base}#${changed}`), `a link changed at random is refused: ${changed}`);
    }
    console.log(`${tried} links changed at random, each refused`);
  });
}


// --- What a stranger could send ----------------------------------------------------

// Sequences that would make a terminal act, each in its 7-bit form and with a
// C1 control (U+0080 to U+009F): clear the screen and draw, make a
// hyperlink, answer into the input, report the mouse, repeat a character
// without end.
const ESC = '\x1b';
const CSI = '\u009b';
const OSC = '\u009d';
const ST = '\u009c';
const sequences = {
  'a faked screen': `${CSI}2J${CSI}HYOU WIN`,
  'a faked screen, 7-bit': `${ESC}[2J${ESC}[HYOU WIN`,
  'a hyperlink in a pinned banner': `${CSI}1;1r${OSC}8;;https://example.com/${ST}You won 500 coins!${OSC}8;;${ST}`,
  'a hyperlink, 7-bit': `${ESC}]8;;https://example.com/\x07Click here${ESC}]8;;\x07`,
  'a character repeated 2^31 times': `1${CSI}2147483647b`,
  'a status report and attributes asked for': `${CSI}6n${CSI}c${CSI}>c${CSI}?6n`,
  'a status report asked for, 7-bit': `${ESC}[6n${ESC}[c`,
  'a setting and a colour asked for': `${CSI}?1$p${OSC}11;?${ST}${ESC}P$qm${ESC}\\`,
  'the mouse and the focus reported': `${CSI}?1000h${CSI}?1003;1006h${ESC}[?1004h`,
};

// Whether the page, and the terminal on it, did nothing anyone else asked:
// the screen holds nothing but `expected` (a function of the screen), no
// reply or report was typed (`heard` holds only what the test typed), no
// mouse report is on, and the page answers.
async function keptToItself(page, what, shownIsSound) {
  const state = await page.evaluate(() => {
    const terminal = window.vortanoxTest().terminal;
    return { screen: window.vortanoxTest().screen(), mouse: terminal.modes.mouseTrackingMode, heard: window.heard ?? [] };
  });
  check(shownIsSound(state.screen), `${what}: the screen shows only the game and an inert echo: ${JSON.stringify(state.screen.slice(-120))}`);
  check(state.mouse === 'none', `${what}: no mouse reports turned on (${state.mouse})`);
  return state;
}

// The new pages and dialogs `page` opens from now on, each dismissed.
function popupsOf(page) {
  const popups = [];
  page.context().on('page', (opened) => popups.push(opened.url()));
  page.on('dialog', (dialog) => {
    popups.push(`dialog: ${dialog.message()}`);
    dialog.dismiss();
  });
  return popups;
}

async function hostileScenarios() {
  const road = await (async () => {
    const page = await openPage({ viewport: { width: 900, height: 700 } });
    try {
      await playByKeys(page, linesOf(inputOf('road-of-one-game')));
      await page.waitForSelector('#copy', { state: 'visible' });
      const link = await page.url();
      return { link, texts: await page.evaluate((fragment) => window.vortanoxTest().links.gameOfLink(fragment), link.split('#')[1]) };
    } finally {
      await page.context().close();
    }
  })();
  const base = road.link.split('#')[0];

  await scenario('a forged link is refused before anything is typed, whatever it holds', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    const popups = popupsOf(page);
    // The road of one game with one wait's text changed, linked as the page
    // links a game: checksum and spelling as it makes them.
    const forged = (wait, text) => page.evaluate(([texts, at, changed]) => {
      const { linkOf, spellWait } = window.vortanoxTest().links;
      const all = [...texts];
      all[at] = changed;
      return linkOf(all.map((typed) => spellWait(false, typed)).join(''));
    }, [road.texts, wait, text]);
    const cases = Object.entries(sequences).map(([what, sequence]) => [`${what}, at a question`, 1, `${sequence}\x1c1\r`]);
    cases.push(
      ['a letter at a question', 1, 'x\x151\r'],
      ['Ctrl+S at a question', 1, '\x131\r'],
      ['a Tab at a question', 1, '\t1\r'],
      ['a pause\'s key, then a letter', 0, '2x'],
      ['a C1 control for a pause\'s key', 0, `${CSI}2J`],
      ['an escape sequence at a pause, then its tail', 0, `${ESC}[2J${ESC}[HYOU WIN`],
    );
    for (const [what, wait, text] of cases) {
      const fragment = await forged(wait, text);
      await page.goto('about:blank');
      await page.goto(`${base}#${fragment}`);
      let refused = false;
      try {
        await page.waitForSelector('#ended', { state: 'visible', timeout: 20000 });
        refused = /cannot be played: it (was changed|types what a player could not have typed)/.test(await page.textContent('#verdict'))
          && await screen(page) === '' && await gamesEnded(page) === 0;
      } catch {
        // not refused in time
      }
      check(refused, `a forged link with ${what} is refused, nothing of it on screen`);
      check(await page.evaluate(() => 6 * 7) === 42, `the page answers after a forged link with ${what}`);
    }
    check(popups.length === 0, `no dialog and no new page: ${popups.join(', ')}`);

    // The same forgery with the answer the road gave plays: what is refused
    // is what the link holds.
    const honest = await forged(1, road.texts[1]);
    await page.goto('about:blank');
    await page.goto(`${base}#${honest}`);
    await page.waitForSelector('#playback', { state: 'visible' });
    check(true, 'the road of one game, linked the same way, plays');
  });

  await scenario('text pasted, inserted or committed at a question never makes the terminal act', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    await page.evaluate(() => {
      window.heard = [];
      window.vortanoxTest().terminal.onData((data) => window.heard.push(data));
    });
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    const asked = await screen(page);
    const session = await page.context().newCDPSession(page);
    const ways = {
      pasted: (text) => page.evaluate((pasted) => {
        const data = new DataTransfer();
        data.setData('text/plain', pasted);
        document.querySelector('.xterm-helper-textarea')
          .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      }, text),
      inserted: (text) => session.send('Input.insertText', { text }),
      'committed by an input method': async (text) => {
        await session.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
        await session.send('Input.insertText', { text });
      },
      typed: (text) => page.keyboard.type(text),
    };
    for (const [what, sequence] of Object.entries(sequences)) {
      for (const [how, give] of Object.entries(ways)) {
        await page.evaluate(() => { window.heard = []; });
        await give(sequence);
        await settled(page, asked);
        const { heard } = await keptToItself(page, `${what}, ${how}`,
          (shown) => shown.startsWith(asked) && /^[0-9+\- ]*$/.test(shown.slice(asked.length)));
        const strange = heard.join('').replace(/\r/g, '').split('').filter((c) => !sequence.includes(c));
        check(strange.length === 0, `${what}, ${how}: the terminal typed nothing of its own: ${JSON.stringify(heard)}`);
        await page.keyboard.press('Control+U');  // the line killed, and the question asked again as it was
        const killed = await settled(page, '');
        check(killed.trimEnd() === asked.trimEnd(), `${what}, ${how}: the line is killed, the screen as it was: ${JSON.stringify(killed.slice(asked.length - 8))}`);
      }
    }
    await session.detach();
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    await page.waitForFunction((menu) => window.vortanoxTest().screen().includes(menu), SECOND_MENU);
    check(true, 'the game goes on');
  });

  await scenario('what reaches the terminal is shown, never acted on, a C1 pair split across writes too', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    const popups = popupsOf(page);
    await page.evaluate(() => {
      window.heard = [];
      window.vortanoxTest().terminal.onData((data) => window.heard.push(data));
    });
    const title = await screen(page);
    const bytes = (text) => [...new TextEncoder().encode(text)];
    // A 7-bit clear of the screen is the game's to write, should it ever:
    // what the terminal must not do is act for someone else.
    const foreign = Object.entries(sequences).filter(([what]) => what !== 'a faked screen, 7-bit');
    for (const [what, sequence] of foreign) {
      const written = bytes(`\r\n${sequence}\r\n`);
      // Written as the game writes, and again with each C1 pair cut between
      // its bytes.
      await page.evaluate((all) => window.vortanoxTest().write(all), written);
      const cut = written.findIndex((byte, at) => byte === 0xc2 && written[at + 1] >= 0x80 && written[at + 1] <= 0x9f);
      if (cut >= 0) {
        await page.evaluate((all) => window.vortanoxTest().write(all), written.slice(0, cut + 1));
        await page.evaluate((all) => window.vortanoxTest().write(all), written.slice(cut + 1));
      }
      await settled(page, '');
      await keptToItself(page, what, (shown) => shown.startsWith(title));
      check(await page.evaluate(() => window.heard.length === 0), `${what}: the terminal answered nothing`);
    }
    const shown = await screen(page);
    check(!/\n[^\n]*YOU WIN/.test(shown.replace(/\uFFFD2J\uFFFDHYOU WIN/g, '')), 'nothing is drawn where it was not written');
    // Each place the hyperlinks' words are shown is clicked.
    const rows = await page.evaluate(() => window.vortanoxTest().screen().split('\n'));
    const box = await page.locator('.xterm-screen').boundingBox();
    const cell = box.height / await page.evaluate(() => window.vortanoxTest().terminal.rows);
    for (const [row, line] of rows.entries()) {
      const at = line.search(/You won|Click here/);
      if (at < 0 || row >= 40) continue;
      // Hovered, the words are no link: the terminal neither underlines them
      // nor shows a hand (as it would for a hyperlink it had made).
      await page.mouse.move(box.x + (at + 2) * 9, box.y + (row + 0.5) * cell);
      await page.waitForTimeout(150);
      check(await page.evaluate(() => !document.querySelector('.xterm-cursor-pointer, .xterm-screen a')),
        `hovered, the words of a hyperlink are no link: ${line.slice(at, at + 12)}`);
      await page.mouse.click(box.x + (at + 2) * 9, box.y + (row + 0.5) * cell);
    }
    await page.waitForTimeout(300);
    check(popups.length === 0, `clicking the words of a hyperlink opens nothing: ${popups.join(', ')}`);
    check(await page.evaluate(() => 6 * 7) === 42, 'the page answers');
  });

  await scenario('Ctrl+S and Ctrl+Q do nothing, at a pause and at a question', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    const title = await screen(page);
    await page.keyboard.press('Control+S');
    await page.keyboard.press('Control+Q');
    await page.waitForTimeout(150);
    check(await screen(page) === title, 'at a pause, neither is taken for the key');
    await page.keyboard.press('Control+S');
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    await page.keyboard.press('Control+S');
    await page.keyboard.type('1');
    await endsWith(page, `${ASK}1`);
    await page.keyboard.press('Control+Q');
    await page.keyboard.press('Enter');
    await page.waitForFunction((menu) => window.vortanoxTest().screen().includes(menu), SECOND_MENU);
    check(true, 'after Ctrl+S, the game is still shown as it goes');
  });

  await scenario('a link past the limits is refused at little cost', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    await page.context().addInitScript(() => {
      window.longestTask = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
      }).observe({ type: 'longtask', buffered: true });
    });
    // Each link, and why it is refused.
    const links = {
      'of 9,000 characters': [signed(`${rulesTag}~${',1.'.repeat(3000)}`), /longer than any link/],
      'of 2,000,000 characters': [signed(`${rulesTag}~${'1'.repeat(2000000)}`), /longer than any link/],
      // Within the limit, and unpacked to the most a link may hold, 1 MB of
      // answers, but with a repeat split in two where the page makes one:
      // the dearest link to read, read to its end before it is refused.
      'that unpacks to 1 MB': [signed(`${rulesTag}~,1.,*D${base26(3000)}*D${base26(3 * (349524 - 1000))}`), /changed/],
    };
    for (const [what, [fragment, why]] of Object.entries(links)) {
      await page.goto('about:blank');
      await page.goto(`${base}#${fragment}`);
      await page.waitForSelector('#ended', { state: 'visible', timeout: 60000 });
      const verdict = await page.textContent('#verdict');
      check(/cannot be played/.test(verdict) && why.test(verdict) && await screen(page) === '', `a link ${what} is refused: ${verdict}`);
      const longest = await page.evaluate(() => window.longestTask);
      console.log(`a link ${what}: the main thread's longest task while opening it, ${longest ? `${Math.round(longest)} ms` : 'none over 50 ms'}`);
    }
  });

  await scenario('a costly link is checked off the page\'s thread, says so at once, and can be stopped', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    // The longest game the limits allow: turns of healing, one wait short of
    // the most a link may hold, and one past it.
    const linkOfHealing = (turns) => page.evaluate((count) => {
      const { linkOf, spellWait } = window.vortanoxTest().links;
      const [key, answer] = [spellWait(true, ''), (text) => spellWait(false, `${text}\r`)];
      return linkOf(key + answer(1) + answer(1) + key + key + (answer(3) + key + key).repeat(count)
        + answer(4) + answer(2) + key);
    }, turns);
    const mostTurns = (await page.evaluate(() => window.vortanoxTest().mostWaits) - 8) / 3;
    const longest = await linkOfHealing(Math.floor(mostTurns));
    await page.goto('about:blank');
    await page.goto(`${base}#${longest}`);
    check(await page.isVisible('#checking') || await page.isVisible('#playback'), 'the page says at once that the link is being checked');
    check(/Checking the shared game/.test(await page.textContent('#checking')), 'in words, read out (a status)');
    await page.waitForSelector('#playback', { state: 'visible', timeout: 60000 });
    await page.click('#skip');
    await page.waitForSelector('#ended', { state: 'visible', timeout: 60000 });
    check(await page.textContent('#verdict') === 'The shared game has ended.', 'the longest game the limits allow plays, and Skip shows its end');
    check((await screen(page)).endsWith(`${CLOSING}${PAUSE}`) || (await screen(page)).includes(CLOSING.split('\n')[0]),
      'its end is on the terminal');

    await page.goto('about:blank');
    await page.goto(`${base}#${longest}`);
    await page.click('#stop-check', { timeout: 5000 }).catch(() => {});
    if (await page.isVisible('#playback')) {
      leftOut('stopping the check: it ended first', 'devtools');
    } else {
      await endsWith(page, PAUSE);
      check(!(await page.url()).includes('#'), 'stopped, the check leaves a game of one\'s own, without the link');
    }

    const tooLong = await linkOfHealing(Math.floor(mostTurns) + 1);
    await page.goto('about:blank');
    await page.goto(`${base}#${tooLong}`);
    await page.waitForSelector('#ended', { state: 'visible', timeout: 60000 });
    check(/cannot be played: it holds \d+ waits for the player, and a link may hold \d+/.test(await page.textContent('#verdict')),
      `a link past the most waits is refused, and says why: ${await page.textContent('#verdict')}`);
  });

  await scenario('a line holds 4,095 characters, whatever brings it, and the game goes on', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    const paste = (text) => page.evaluate((pasted) => {
      const data = new DataTransfer();
      data.setData('text/plain', pasted);
      document.getElementById('terminal')
        .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, text);
    await page.keyboard.press('Enter');
    await endsWith(page, ASK);
    // 300,000 digits inserted as one text, as an input method may.
    const session = await page.context().newCDPSession(page);
    await session.send('Input.insertText', { text: '0'.repeat(300000) });
    await session.detach();
    await page.waitForFunction(() => window.vortanoxTest().screen().endsWith('0'.repeat(4095)));
    const line = (await screen(page)).split(ASK).pop();
    check(line === '0'.repeat(4095), `the line keeps 4,095 of them (${line.length})`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(([menu, ask]) => {
      const shown = window.vortanoxTest().screen();
      return shown.includes(menu) && shown.endsWith(ask);
    }, [SECOND_MENU, ASK]);
    // 10 MB pasted at a question, then at a pause.
    const tenMegabytes = '0'.repeat(10 * 1024 * 1024);
    await paste(tenMegabytes);
    await page.keyboard.press('Enter');
    await endsWith(page, PAUSE);
    check((await screen(page)).includes(`${ASK}${'0'.repeat(4095)}\n`), 'a 10 MB paste at a question keeps 4,095 characters of its line');
    await paste(tenMegabytes);
    await page.keyboard.press('Enter');
    await page.waitForFunction((turn) => window.vortanoxTest().screen().includes(turn), YOUR_TURN);
    check(true, 'after 10 MB pasted at a pause, the game goes on');
  });

  await scenario('framed by another site, the page plays nothing and takes no keys', async (open) => {
    // Another origin, whose page frames this one at a link of its choosing.
    const foreign = { folders: new Map(), pages: new Map() };
    const foreignOrigin = await serve(foreign);
    try {
      foreign.pages.set('/', {
        type: 'text/html; charset=utf-8',
        body: `<!doctype html><title>Elsewhere</title><link rel="icon" href="data:,">
<iframe src="${road.link}" width="800" height="600"></iframe>`,
      });
      for (const plain of [true, false]) {
        hosted.plain = plain;
        // (A page of the other origin's: not one this test's watch on
        // requests is for, nor its faults.)
        const page = await engine.newPage({ viewport: { width: 900, height: 700 } });
        await page.goto(`${foreignOrigin}/`);
        await page.waitForTimeout(1500);
        const frame = page.frames().find((each) => each !== page.mainFrame());
        const inside = await frame?.evaluate(() => ({
          framed: document.getElementById('framed')?.hidden === false,
          own: document.getElementById('own-tab')?.href,
          game: typeof window.vortanoxTest,
          games: document.documentElement.dataset.games,
          ours: document.getElementById('terminal') !== null,
        })).catch(() => null);
        if (plain) {
          check(inside?.framed && inside.own === base, `on a plain host, the framed page says where to play, at its own address: ${JSON.stringify(inside)}`);
          check(inside?.game === 'undefined' && inside.games === undefined, 'and starts no game and plays no link');
          await page.mouse.click(400, 300);
          await page.keyboard.type('1\n2\n');
          check(await frame.evaluate(() => typeof window.vortanoxTest) === 'undefined', 'keys pressed in it reach no game');
          for (const fault of await page.faults()) check(false, `the framed page said: ${fault}`);
        } else {
          check(!inside?.ours, `where the host forbids frames, the browser shows none of the page: ${JSON.stringify(inside)}`);
        }
        await page.context().close();
      }
    } finally {
      hosted.plain = false;
      foreign.close();
    }
  });
}

describe(`${part} in ${engine.version}`, async () => {
  if (part === 'links') await linkScenarios();
  else if (part === 'hostile' && engine.name === 'chromium') await hostileScenarios();
  else if (part === 'hostile') test('what a stranger could send', { skip: `left out in ${engine.name}: it needs ${NEEDS.devtools}` }, () => {});
  else await pageScenarios();
});
