// The web page in a real browser, as its players have it: Debian's Chromium,
// headless, driven by Playwright with key presses and taps.
//
//   node browser_test.mjs <site folder> <node_modules> <transcripts> <screenshot.png> <web sources>
//
// Serves the site from 127.0.0.1 under a sub-path (as a static host would),
// then plays each scenario below in browser contexts of its own; a scenario
// that fails is reported and the others still run. Fails on any error or
// warning in the browser's console, any uncaught error and any request to
// another origin. Asserts no timings: the page-load benchmark measures them.
// Prints the page's weight, and saves a screenshot of a battle.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

const [site, modules, transcripts, screenshot, webSources] = process.argv.slice(2);
const { chromium } = createRequire(join(modules, 'index.js'))('playwright-core');
const axeSource = readFileSync(join(modules, 'axe-core', 'axe.min.js'), 'utf8');

const PAUSE = 'Press any key to continue . . . ';
const PROMPT = /(Choose:|\(1=Yes or 2=No\):)/;
const PATH = '/games/vortanox/';
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// The folders served, by path: the site, and copies made by a scenario.
const folders = new Map([[PATH, site]]);

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures += 1;
    console.log(`FAILED: ${what}`);
  }
  return condition;
}

// A static file server for the site folders, on the loopback address only,
// which answers "not modified" to a request for a file the browser has, as
// static hosts do.
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  const prefix = [...folders.keys()].find((start) => path.startsWith(start));
  const root = folders.get(prefix);
  const file = root ? normalize(join(root, path.slice(prefix.length) || 'index.html')) : null;
  const found = file && file.startsWith(root) ? statSync(file, { throwIfNoEntry: false }) : null;
  if (!found?.isFile()) {
    response.writeHead(404).end();
    return;
  }
  const tag = `"${found.size}-${found.mtimeMs}"`;  // finer than Last-Modified's seconds
  if (request.headers['if-none-match'] === tag) {
    response.writeHead(304).end();
    return;
  }
  const body = readFileSync(file);
  served += body.length;
  response.writeHead(200, {
    'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
    ETag: tag,
  });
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

// A browser context for one scenario, which reports every fault of its pages.
async function newContext(options = {}) {
  return watch(await browser.newContext(options));
}

function watch(context) {
  context.on('page', (page) => {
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
  });
  return context;
}

// Opens the page (at `path`) and waits for the title on its terminal.
async function openPage(options = {}, path = PATH) {
  const context = await newContext(options);
  const page = await context.newPage();
  served = 0;
  await page.goto(origin + path);
  await page.waitForFunction((title) => window.vortanoxScreen?.().includes(title),
    "Tazzle's Vortanox v2.0", { polling: 'raf' });
  page.weight = served;
  return page;
}

// Runs one scenario; whatever it throws is a failure of that scenario alone.
async function scenario(name, body) {
  const before = failures;
  const opened = [];
  try {
    await body(async (options, path) => {
      const page = await openPage(options, path);
      opened.push(page.context());
      return page;
    });
  } catch (error) {
    check(false, `${name}: ${error.message.split('\n')[0]}`);
  } finally {
    for (const context of opened) await context.close();
  }
  console.log(`${failures === before ? 'passed' : 'FAILED'}: ${name}`);
}

const screen = (page) => page.evaluate(() => window.vortanoxScreen());
const gamesEnded = (page) => page.evaluate(() => Number(document.documentElement.dataset.games || 0));
const endsWith = (page, end) => page.waitForFunction((text) => window.vortanoxScreen().endsWith(text), end);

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

// Presses a key at a pause, and types an answer and Enter at a question.
const atTheKeyboard = (page) => async (key, isAnswer) => {
  if (isAnswer) {
    await page.keyboard.type(key);
    await page.keyboard.press('Enter');
  } else {
    await page.keyboard.press(key);
  }
};

const waitForTitle = (page) => page.waitForFunction(
  (title) => window.vortanoxScreen?.().includes(title), "Tazzle's Vortanox v2.0", { polling: 'raf' });

// Waits until the page's service worker has kept the site and controls it.
async function keptForOffline(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

const answersOf = (name) => readFileSync(join(transcripts, `${name}.in`), 'utf8').split('\n').filter(Boolean);

try {
  await scenario('the road of one game at the keyboard, read out as it is written', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    let text = await screen(page);
    await page.waitForTimeout(500);
    check(await screen(page) === text && text.endsWith(PAUSE), 'the title pause waits for a key');
    check(text.startsWith("Tazzle's Vortanox v2.0\n"), 'the title comes first');
    await expectNoSeriousViolations(page, 'at the title');
    check(await page.getByRole('heading', { name: "Tazzle's Vortanox v2.0" }).isVisible(), 'a heading names the game');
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
          await page.screenshot({ path: screenshot });
          await expectNoSeriousViolations(page, 'mid-battle');
          screenshotTaken = true;
        }
      }
    }, async (shown) => {
      // Each line the game wrote since the last prompt is in the tree, and so
      // is the prompt now waiting.
      const said = new Set(await accessibleTexts(page));
      const written = gameText(shown + '\n');
      const lines = written.slice(spokenUpTo).split('\n').map((line) => line.trim()).filter(Boolean);
      for (const line of lines) check(said.has(line), `read out: ${JSON.stringify(line)}`);
      const waiting = shown.endsWith(PAUSE) ? PAUSE.trim() : shown.match(/(Choose:|\(1=Yes or 2=No\):)$/)?.[0];
      check(waiting && said.has(waiting), `the prompt now waiting is read out: ${waiting}`);
      spokenUpTo = written.length;
    });
    const expected = readFileSync(join(transcripts, 'road-of-one-game.out'), 'utf8');
    check(gameText(text) === expected, 'the road of one game reads as the transcript');
    if (gameText(text) !== expected) console.log(`the screen showed:\n${text}`);
    check(await page.isVisible('#ended'), 'the page says that the game has ended');
    await expectNoSeriousViolations(page, 'after the end');
    console.log(`page weight: ${page.weight} bytes`);
    check(page.weight < 1000000, 'the page weighs under 1 MB');
  });

  await scenario('a new game: two answers on one line, then Ctrl-C at a prompt; an ended game echoes nothing', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    await page.keyboard.press('Enter');
    await endsWith(page, 'Choose:');
    await page.keyboard.press('Control+C');
    await page.waitForSelector('#ended', { state: 'visible' });
    await page.click('#again');
    await endsWith(page, '. . . ');
    check(!(await page.isVisible('#ended')), 'a new game starts from the button');
    check((await screen(page)).startsWith("Tazzle's Vortanox v2.0\n"), 'the new game starts on a clear terminal');
    await page.keyboard.press('x');
    await endsWith(page, 'Choose:');
    await page.keyboard.type('2 3');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vortanoxScreen().includes('Get Ready!'));
    let text = await screen(page);
    check(/Choose:2 3\n\nChoose your opponent:[^]*\n\nChoose:\nGet Ready!\n/.test(text), '"2 3" answers both menus');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /Your Turn\.[^]*\. \. \. $/.test(window.vortanoxScreen()));
    await page.keyboard.press('Enter');
    await endsWith(page, 'Choose:');
    await page.keyboard.type('1');
    await page.keyboard.press('Control+C');
    await page.waitForSelector('#ended', { state: 'visible' });
    text = await settled(page, text);
    check(text.endsWith('Choose:1^C') && !text.includes('Thanks for playing!'),
      'Ctrl-C ends the game at once, as a terminal shows it');

    await page.keyboard.type('12 x');
    await page.waitForTimeout(200);
    check(await screen(page) === text, 'nothing typed is echoed once the game has ended');
    const games = await gamesEnded(page);
    await page.keyboard.press('Enter');
    await endsWith(page, PAUSE);
    check((await screen(page)).startsWith("Tazzle's Vortanox v2.0\n") && await gamesEnded(page) === games,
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
    await endsWith(page, 'Choose:');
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
    const columns = await page.evaluate(() => window.vortanoxColumns());
    const typed = '9'.repeat(columns - 'Choose:'.length) + '8';
    await page.keyboard.type(typed);
    await settled(page, asked);
    for (let i = 0; i < 3; i += 1) await page.keyboard.press('Backspace');
    const erased = (await settled(page, '')).trimEnd();
    check(erased === asked + typed.slice(0, -3), `Backspace erases a wrapped answer on screen: ${JSON.stringify(erased.slice(asked.length - 7))}`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vortanoxScreen().includes('Choose your opponent:'));
  });

  await scenario('text that arrives as input events: line ends kept, letters refused, the page no larger', async (open) => {
    const page = await open({ viewport: { width: 900, height: 700 } });
    const session = await page.context().newCDPSession(page);
    await page.keyboard.press('Enter');
    await endsWith(page, 'Choose:');
    const asked = await screen(page);
    await session.send('Input.insertText', { text: 'abc' });
    await page.waitForTimeout(100);
    check(await screen(page) === asked && /Only numbers/.test(await page.textContent('#cue')),
      'inserted letters are refused with a cue');
    await session.send('Input.insertText', { text: '1\n1\n' });
    await endsWith(page, `Get Ready!\n${PAUSE}`);
    check(/Choose:1\n1\n[^]*Choose:\nGet Ready!/.test(await screen(page)), 'inserted line ends answer the prompts');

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

  await scenario('a phone: turns played by tapping the keys, no letter keyboard', async (open) => {
    const phone = await open({ viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true });
    const tap = async (key) => phone.getByRole('button', { name: key === '\r' ? 'Enter' : key, exact: true }).tap();
    const fits = await phone.evaluate(() => ({
      wide: document.documentElement.scrollWidth,
      columns: window.vortanoxColumns(),
      font: parseFloat(getComputedStyle(document.querySelector('.xterm-rows')).fontSize),
      key: document.querySelector('#keys button').getBoundingClientRect().height,
      keyboard: document.querySelector('.xterm-helper-textarea').getAttribute('inputmode'),
    }));
    check(fits.wide <= 360, `nothing is wider than the phone (${fits.wide} px)`);
    check(fits.columns >= 36, `the game's lines fit the phone's width (${fits.columns} columns)`);
    check(fits.font >= 14, `the text is readable without zooming (${fits.font} px)`);
    check(fits.key >= 44, `the keys are sized for a finger (${fits.key} px)`);
    check(fits.keyboard === 'none', 'tapping the terminal raises no letter keyboard');
    let text = await screen(phone);
    for (const key of ['\r', '2', '\r', '1', '\r', '\r', '\r', '1', '\r', '\r', '\r', '3', '\r']) {
      await tap(key);
      text = await settled(phone, text);
    }
    check(/Choose:2\n[^]*Choose:1\n[^]*You swing at Dask Ulverin!\n10 damage![^]*Choose:3\nYou are surrounded by Holy light!\n7 Health!/.test(text),
      'taps play turns of a battle');
    if (failures) console.log(`the phone showed:\n${text}`);
  });

  await scenario('installable, and playable offline after one visit', async () => {
    // A browser profile of its own: a page is never installable in the
    // private contexts that the other scenarios use.
    const profile = mkdtempSync(join(tmpdir(), 'vortanox-profile-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      args: ['--headless', '--no-sandbox', '--disable-gpu'],
      viewport: { width: 900, height: 700 },
    });
    try {
      await installableAndOffline(context);
    } finally {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });

  async function installableAndOffline(context) {
    watch(context);
    const page = await context.newPage();
    served = 0;
    await page.goto(origin + PATH);
    await waitForTitle(page);
    await keptForOffline(page);
    const session = await page.context().newCDPSession(page);
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0, `nothing against installing: ${JSON.stringify(installabilityErrors)}`);
    const manifest = await session.send('Page.getAppManifest');
    check(manifest.errors.length === 0, `the manifest is sound: ${JSON.stringify(manifest.errors)}`);
    await session.detach();
    await page.waitForTimeout(300);
    console.log(`first visit: ${served} bytes, with the service worker, its copy of the site, and the icons`);
    check(served < 360000, `the first visit stays under 360 KB (${served} bytes)`);

    await page.context().setOffline(true);
    await page.reload();
    await waitForTitle(page);
    const text = await playScript(page, answersOf('road-of-one-game'), atTheKeyboard(page));
    check(gameText(text) === readFileSync(join(transcripts, 'road-of-one-game.out'), 'utf8'),
      'offline, the page plays the road of one game to its end');
  }

  await scenario('a new build reaches a returning player', async (open) => {
    const copy = mkdtempSync(join(tmpdir(), 'vortanox-site-'));
    try {
      cpSync(site, copy, { recursive: true });
      folders.set('/updated/', copy);
      const page = await open({ viewport: { width: 900, height: 700 } }, '/updated/');
      await keptForOffline(page);
      const build = () => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--build').trim());
      check(await build() === '', 'the first build has no mark');

      // The next build: its style sheet changes, and so does its worker.
      appendFileSync(join(copy, 'page.css'), '\n:root { --build: "second"; }\n');
      execFileSync('cmake', [`-DSITE=${copy}`, `-DTEMPLATE=${join(webSources, 'sw.js.in')}`,
        '-P', join(webSources, 'make-worker.cmake')]);
      await page.reload();
      await waitForTitle(page);
      check(await build() === '"second"', 'the next visit runs the new build');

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
      await page.context().setOffline(true);
      await page.reload();
      await waitForTitle(page);
      check(await build() === '"second"', 'offline, the new build is the one kept');
    } finally {
      folders.delete('/updated/');
      rmSync(copy, { recursive: true, force: true });
    }
  });

  await scenario('opened from a file, the page says it has to be served', async () => {
    const context = await browser.newContext();  // the browser refuses its scripts: no fault of the page's
    try {
      const page = await context.newPage();
      await page.goto(`file://${join(site, 'index.html')}`);
      await page.waitForFunction(() => getComputedStyle(document.getElementById('served-only')).opacity === '1',
        null, { timeout: 5000 });
      check(/has to be served[^]*python3 -m http\.server/.test(await page.textContent('#served-only')),
        'the page gives the command that serves it');
    } finally {
      await context.close();
    }
  });
} finally {
  await browser.close();
  server.close();
}

console.log(failures ? `${failures} checks failed` : 'every check passed');
process.exit(failures ? 1 : 0);
