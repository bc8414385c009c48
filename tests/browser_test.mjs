// The web page in a real browser, as its players have it: Debian's Chromium,
// headless, driven by Playwright with key presses and taps.
//
//   node browser_test.mjs <site folder> <node_modules> <transcripts> <screenshot.png>
//
// Serves the site from 127.0.0.1 under a sub-path (as a static host would),
// then plays:
//  - the road of one game with the keyboard: the title pause holds the game
//    back until a key; pause keys are not echoed; answers are echoed on their
//    prompt's line; the terminal's whole text, less the pause prompts and the
//    echoed answers, equals the Linux transcript byte for byte;
//  - a new game from the page's button, "2 3" typed on one line at the
//    weapon prompt, and Ctrl-C at a prompt, which ends the game at once;
//  - a line of letters, after which the game winds down to its closing words;
//  - a few turns by tapping the keys under the terminal on a phone-sized,
//    touch screen, with nothing wider than the screen.
// Fails on any error or warning in the browser's console, any uncaught error
// and any request to another origin. Prints the page's weight and the time
// from navigation to the title, and saves a screenshot of a battle.
import { createRequire } from 'node:module';
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';

const [site, modules, transcripts, screenshot] = process.argv.slice(2);
const { chromium } = createRequire(join(modules, 'index.js'))('playwright-core');

const PAUSE = 'Press any key to continue . . . ';
const PROMPT = /(Choose:|\(1=Yes or 2=No\):)/;
const PATH = '/games/vortanox/';
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm',
};

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures += 1;
    console.log(`FAILED: ${what}`);
  }
  return condition;
}

// A static file server for the site folder, on the loopback address only.
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  const file = path.startsWith(PATH) ? normalize(join(site, path.slice(PATH.length) || 'index.html')) : null;
  if (!file || !file.startsWith(site) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
    response.writeHead(404).end();
    return;
  }
  const body = readFileSync(file);
  served += body.length;
  response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream' });
  response.end(body);
});
let served = 0;  // bytes of files served since the last page was opened
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// Playwright starts the browser on a new, empty profile folder of its own.
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu'],
});

// A page that reports every fault of its own.
async function openPage(options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') {
      check(false, `browser console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => check(false, `uncaught error: ${error.message}`));
  page.on('request', (request) => {
    const url = new URL(request.url());
    check(url.protocol === 'data:' || url.origin === origin, `request to another origin: ${request.url()}`);
  });
  served = 0;
  await page.goto(origin + PATH);
  // The time is taken in the page, on the first frame that shows the title.
  const shown = await page.waitForFunction(
    (title) => window.vortanoxScreen?.().includes(title) && performance.now(),
    "Tazzle's Vortanox v2.0", { polling: 'raf' });
  page.toTitle = await shown.jsonValue();
  page.weight = served;
  return page;
}

const screen = (page) => page.evaluate(() => window.vortanoxScreen());
const gamesEnded = (page) => page.evaluate(() => Number(document.documentElement.dataset.games || 0));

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

// Plays answers from a script, a key at each pause, until the game ends.
async function playScript(page, answers, press) {
  let text = await screen(page);
  let handled = 0;  // the number of prompts answered so far
  for (let steps = 0; steps < 200; steps += 1) {
    if (await gamesEnded(page)) return text;
    const prompts = [...text.matchAll(new RegExp(`${PAUSE.replace(/\./g, '\\.')}|${PROMPT.source}`, 'g'))];
    if (prompts.length > handled) {
      const prompt = prompts[handled][0];
      handled += 1;
      if (prompt === PAUSE) await press('2');
      else await press(answers.shift() ?? '2', true);
    }
    text = await settled(page, text);
  }
  return text;
}

try {
  // The road of one game, at the keyboard.
  const page = await openPage({ viewport: { width: 900, height: 700 } });
  let text = await screen(page);
  await page.waitForTimeout(500);
  check(await screen(page) === text && text.endsWith(PAUSE), 'the title pause waits for a key');
  check(text.startsWith("Tazzle's Vortanox v2.0\n"), 'the title comes first');
  const answers = readFileSync(join(transcripts, 'road-of-one-game.in'), 'utf8').split('\n').filter(Boolean);
  let screenshotTaken = false;
  text = await playScript(page, answers, async (key, isAnswer) => {
    if (isAnswer) {
      await page.keyboard.type(key);
      const echoed = await settled(page, text);
      check(PROMPT.test(echoed.slice(-key.length - 20)) && echoed.endsWith(key), `answer ${key} echoed on the prompt's line`);
      await page.keyboard.press('Enter');
    } else {
      await page.keyboard.press(key);
      if (!screenshotTaken && (await screen(page)).includes('Opponent is at: 28 health.')) {
        await page.screenshot({ path: screenshot });
        screenshotTaken = true;
      }
    }
  });
  const expected = readFileSync(join(transcripts, 'road-of-one-game.out'), 'utf8');
  check(gameText(text) === expected, 'the road of one game reads as the transcript');
  if (gameText(text) !== expected) console.log(`the screen showed:\n${text}`);
  check(await page.isVisible('#ended'), 'the page says that the game has ended');
  console.log(`page weight: ${page.weight} bytes; title on screen ${page.toTitle.toFixed(0)} ms after navigation`);
  check(page.weight < 1000000, 'the page weighs under 1 MB');
  check(page.toTitle < 1000, 'the title shows within 1 s');

  // A new game: two answers on one line, then Ctrl-C at a prompt.
  await page.click('#again');
  await page.waitForFunction(() => window.vortanoxScreen().endsWith('. . . '));
  check(!(await page.isVisible('#ended')), 'a new game starts from the button');
  check((await screen(page)).startsWith("Tazzle's Vortanox v2.0\n"), 'the new game starts on a clear terminal');
  await page.keyboard.press('x');
  await page.waitForFunction(() => window.vortanoxScreen().endsWith('Choose:'));
  await page.keyboard.type('2 3');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.vortanoxScreen().includes('Get Ready!'));
  text = await screen(page);
  check(/Choose:2 3\n\nChoose your opponent:[^]*\n\nChoose:\nGet Ready!\n/.test(text), '"2 3" answers both menus');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /Your Turn\.[^]*\. \. \. $/.test(window.vortanoxScreen()));
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.vortanoxScreen().endsWith('Choose:'));
  await page.keyboard.type('1');
  await page.keyboard.press('Control+C');
  await page.waitForSelector('#ended', { state: 'visible' });
  text = await settled(page, text);
  check(text.endsWith('Choose:1^C') && !text.includes('Thanks for playing!'),
    'Ctrl-C ends the game at once, as a terminal shows it');

  // A line of letters: every read fails from there, and the game winds down.
  await page.click('#again');
  await page.waitForFunction(() => window.vortanoxScreen().endsWith('. . . '));
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.vortanoxScreen().endsWith('Choose:'));
  await page.keyboard.type('abc');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#ended', { state: 'visible' });
  check((await screen(page)).endsWith("Thanks for playing!\nTazzle's Vortanox v2.0\n"), 'letters wind the game down to its closing words');
  await page.context().close();

  // A phone: a few turns by tapping the keys under the terminal.
  const phone = await openPage({ viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true });
  const tap = async (key) => phone.getByRole('button', { name: key === '\r' ? 'Enter' : key, exact: true }).tap();
  const fits = await phone.evaluate(() => ({
    wide: document.documentElement.scrollWidth,
    columns: window.vortanoxColumns(),
    font: parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize),
    key: document.querySelector('#keys button').getBoundingClientRect().height,
  }));
  check(fits.wide <= 360, `nothing is wider than the phone (${fits.wide} px)`);
  check(fits.columns >= 36, `the game's lines fit the phone's width (${fits.columns} columns)`);
  check(fits.font >= 14, `the text is readable without zooming (${fits.font} px)`);
  check(fits.key >= 44, `the keys are sized for a finger (${fits.key} px)`);
  text = await screen(phone);
  for (const key of ['\r', '2', '\r', '1', '\r', '\r', '\r', '1', '\r', '\r', '\r', '3', '\r']) {
    await tap(key);
    text = await settled(phone, text);
  }
  check(/Choose:2\n[^]*Choose:1\n[^]*You swing at Dask Ulverin!\n10 damage![^]*Choose:3\nYou are surrounded by Holy light!\n7 Health!/.test(text),
    'taps play turns of a battle');
  if (failures) console.log(`the phone showed:\n${text}`);
  await phone.context().close();
} finally {
  await browser.close();
  server.close();
}

console.log(failures ? `${failures} checks failed` : 'every check passed');
process.exit(failures ? 1 : 0);
