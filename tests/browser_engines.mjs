// The three browser engines players use, each started as Debian ships it and
// driven through one kind of page, so that a scenario is written once:
// Chromium (Debian's chromium) by Playwright; Firefox (firefox-esr) over
// WebDriver BiDi, which it speaks itself; WebKit (WebKitGTK's MiniBrowser) by
// WebKitWebDriver, classic WebDriver, on an X display (run under xvfb-run).
//
// A page of any engine offers what the scenarios use of Playwright's page:
// goto, reload, url, evaluate, waitForFunction, waitForSelector,
// waitForTimeout, textContent, isVisible, click, keyboard.press and .type,
// mouse, locator(selector).boundingBox, getByRole(role, {name}).isVisible and
// .click, screenshot, and context().close(). What one engine's driver cannot do
// is said by `engine.can` (see CAPABILITIES); a scenario leaves that step out
// and says so. Each page gets the probe (PROBE) first: Chromium and Firefox
// load it themselves into every page they open; for WebKit, whose driver
// cannot, the test server puts it into each page it serves (site_server.mjs,
// `site.probe`). It records console errors and warnings, uncaught errors,
// failed loads and Content-Security-Policy violations, which `page.faults()`
// gives.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// What a driver can do beyond the common page, by engine.
const CAPABILITIES = {
  chromium: ['devtools', 'accessibilityTree', 'touch', 'installing', 'clipboard', 'persistentProfile'],
  firefox: [],
  webkit: [],
};

// Put first in every page: the faults it sees, and `waitingFor(seen)`, which
// resolves once the game has waited for the player more than `seen` times
// in all (the end of a game counts as a wait), with that count and what the
// game waits for now.
export const PROBE = `(() => {
  if (window.vortanoxFaults) return;
  const faults = [];
  window.vortanoxFaults = faults;
  const said = (value) => (value instanceof Error ? value.message : String(value));
  for (const level of ['error', 'warn']) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      faults.push('console ' + level + ': ' + args.map(said).join(' '));
      original(...args);
    };
  }
  addEventListener('error', (event) => {
    const element = event.target;
    if (element && element !== window && (element.src || element.href)) {
      faults.push('failed load: ' + (element.src || element.href));
    } else {
      faults.push('uncaught error: ' + event.message);
    }
  }, true);
  addEventListener('unhandledrejection', (event) => faults.push('unhandled rejection: ' + said(event.reason)));
  document.addEventListener('securitypolicyviolation',
    (event) => faults.push('Content-Security-Policy violation: ' + event.violatedDirective + ' ' + event.blockedURI));
  // Loaded after the page (as into a page a service worker gave, which the
  // host could not put the probe into), a game already waiting counts as
  // the wait it is.
  const expecting = window.vortanoxTest?.().expecting();
  let waits = expecting && expecting !== 'nothing' ? 1 : 0;
  const watchers = [];
  document.addEventListener('vortanoxwait', () => {
    waits += 1;
    for (const watcher of watchers.splice(0)) watcher();
  });
  window.waitingFor = async (seen) => {
    while (waits <= seen) await new Promise((resolve) => { watchers.push(resolve); });
    return { seen: waits, expecting: window.vortanoxTest().expecting() };
  };
})();`;

// Starts `name`, with Playwright and the drivers' clients from `modules`
// (the page's node_modules).
export async function launchEngine(name, { modules }) {
  const can = new Set(CAPABILITIES[name]);
  const engine = name === 'chromium' ? await chromium(modules) : name === 'firefox' ? await firefox(modules) : await webkit();
  return Object.assign(engine, { name, can });
}

// --- Chromium, by Playwright ------------------------------------------------------

export const chromiumOptions = { executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] };

async function chromium(modules) {
  const playwright = createRequire(join(modules, 'index.js'))('playwright-core').chromium;
  const browser = await playwright.launch(chromiumOptions);
  return {
    version: `Chromium ${browser.version()}`,
    playwright,
    browser,
    // A fresh context (its own storage, workers and caches) for each page.
    async newPage(options = {}) {
      return watchedChromiumPage(await browser.newContext(options));
    },
    close: () => browser.close(),
  };
}

// A page of a Playwright context, with the probe first and Chromium's own
// console and errors added to what it found.
export async function watchedChromiumPage(context) {
  const seen = [];
  await context.addInitScript(PROBE);
  context.on('page', (page) => {
    page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warning') seen.push(`console ${message.type()}: ${message.text()}`);
    });
    page.on('pageerror', (error) => seen.push(`uncaught error: ${error.message}`));
  });
  const page = await context.newPage();
  // What the probe found besides (a violation of the page's policy, a file
  // that failed to load), kept before the page goes; Chromium's own words
  // for the same fault differ, so both may be said.
  const keep = async () => {
    try {
      seen.push(...await page.evaluate(() => window.vortanoxFaults?.splice(0) ?? []));
    } catch {
      // a page closed, or between two documents, has nothing more to say
    }
  };
  for (const name of ['goto', 'reload']) {
    const original = page[name].bind(page);
    page[name] = async (...args) => {
      await keep();
      return original(...args);
    };
  }
  // As over WebDriver, waiting for a function gives its value.
  const waitForFunction = page.waitForFunction.bind(page);
  page.waitForFunction = async (...args) => (await waitForFunction(...args)).jsonValue();
  const close = context.close.bind(context);
  context.close = async () => {
    await keep();
    return close();
  };
  page.faults = async () => {
    await keep();
    return [...new Set(seen.splice(0))];
  };
  return page;
}

// --- The page over WebDriver --------------------------------------------------------

// Playwright's key names, as WebDriver's key values.
const KEYS = {
  Enter: '\uE007', Tab: '\uE004', Backspace: '\uE003', Escape: '\uE00C', Delete: '\uE017',
  ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012', ArrowRight: '\uE014',
  Home: '\uE011', End: '\uE010', PageUp: '\uE00E', PageDown: '\uE00F', Insert: '\uE016',
  Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', Meta: '\uE03D', F1: '\uE031', Space: ' ',
};
const keyValue = (name) => KEYS[name] ?? name;
const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// A page over a WebDriver `driver`: call(source, arg) runs `(source)(arg)` in
// the page and gives its value through JSON; actions(sources) performs input
// actions; navigate, reload, url, screenshot, setViewport, close.
class WebDriverPage {
  constructor(driver) {
    this.driver = driver;
    this.keyboard = {
      press: (key) => {
        const parts = key.length > 1 && key.includes('+') ? key.split('+') : [key];
        const [last, ...held] = parts.reverse();
        const downs = held.reverse().map((part) => ({ type: 'keyDown', value: keyValue(part) }));
        return this.keys([...downs, { type: 'keyDown', value: keyValue(last) }, { type: 'keyUp', value: keyValue(last) },
          ...downs.reverse().map(({ value }) => ({ type: 'keyUp', value }))]);
      },
      type: (text) => this.keys([...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }])),
    };
    const pointer = (actions) => this.driver.actions([
      { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]);
    this.at = { x: 0, y: 0 };
    this.mouse = {
      move: (x, y) => {
        this.at = { x: Math.round(x), y: Math.round(y) };
        return pointer([{ type: 'pointerMove', x: this.at.x, y: this.at.y, duration: 0 }]);
      },
      down: () => pointer([{ type: 'pointerDown', button: 0 }]),
      up: () => pointer([{ type: 'pointerUp', button: 0 }]),
      click: (x, y) => pointer([{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
    };
  }

  keys(actions) {
    return this.driver.actions([{ type: 'key', id: 'keyboard', actions }]);
  }

  // What the probe found in the page now shown, kept before the page goes.
  async keepFaults() {
    if (this.closed) return;
    try {
      this.driver.seen.push(...await this.driver.call(String(() => window.vortanoxFaults?.splice(0) ?? [])));
    } catch {
      // a page between two documents, or gone, has nothing to say
    }
  }

  // The probe, into a page that came without it (from a service worker's
  // copy, which the host could not put it into).
  async probed() {
    try {
      await this.driver.run(PROBE);
    } catch {
      // a page that runs no script of anyone's (opened from a file, say)
    }
  }

  async goto(url) {
    await this.keepFaults();
    await this.driver.navigate(url);
    await this.probed();
  }

  async reload() {
    await this.keepFaults();
    await this.driver.reload();
    await this.probed();
  }

  url() {
    return this.driver.url();
  }

  // A function (or a function's source) run in the page with `arg`; or, as
  // a string alone, a script run as it is (a library to load, say), which no
  // Content-Security-Policy of the page's stops.
  async evaluate(fn, arg) {
    if (typeof fn === 'string' && !/^\s*(async\s*)?(\(|function)/.test(fn)) return this.driver.run(fn);
    return this.driver.call(String(fn), arg);
  }

  async waitForFunction(fn, arg, { timeout = 30000 } = {}) {
    const until = Date.now() + timeout;
    for (;;) {
      try {
        const value = await this.evaluate(fn, arg);
        if (value) return value;
      } catch (error) {
        if (Date.now() > until) throw error;  // a page still loading may not answer yet
      }
      if (Date.now() > until) throw new Error(`waitForFunction: timed out after ${timeout} ms: ${String(fn).slice(0, 120)}`);
      await sleep(20);
    }
  }

  isVisible(selector) {
    return this.evaluate((chosen) => {
      const element = document.querySelector(chosen);
      if (!element) return false;
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== 'hidden';
    }, selector);
  }

  async waitForSelector(selector, { state = 'visible', timeout = 30000 } = {}) {
    const until = Date.now() + timeout;
    while ((await this.isVisible(selector)) !== (state === 'visible')) {
      if (Date.now() > until) throw new Error(`waitForSelector: ${selector} not ${state} after ${timeout} ms`);
      await sleep(20);
    }
  }

  waitForTimeout(ms) {
    return sleep(ms);
  }

  textContent(selector) {
    return this.evaluate((chosen) => document.querySelector(chosen)?.textContent ?? null, selector);
  }

  // The middle of the first element that `find` (run in the page) gives.
  async middleOf(find, arg) {
    const box = await this.evaluate(`(arg) => (${find})(arg)?.getBoundingClientRect()?.toJSON() ?? null`, arg);
    if (!box) throw new Error(`nothing on the page for ${JSON.stringify(arg)}`);
    return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
  }

  // As Playwright does, waits up to 30 s for the element to be shown first:
  // a hidden one has no place to click.
  async click(selector) {
    const find = (chosen) => {
      const element = document.querySelector(chosen);
      return element && element.getClientRects().length ? element : null;
    };
    for (const deadline = Date.now() + 30000; ;) {
      try {
        const { x, y } = await this.middleOf(find, selector);
        await this.mouse.click(x, y);
        return;
      } catch (error) {
        if (Date.now() > deadline) throw error;
        await new Promise((resolve) => { setTimeout(resolve, 50); });
      }
    }
  }

  locator(selector) {
    return {
      boundingBox: async () => {
        const { box } = await this.middleOf((chosen) => document.querySelector(chosen), selector);
        return { x: box.x, y: box.y, width: box.width, height: box.height };
      },
    };
  }

  // Elements by role and accessible name, as far as the page needs: headings
  // and buttons, named by aria-label or by their text.
  getByRole(role, { name, exact = false }) {
    const find = ({ role: wanted, name: named, exact: whole }) => {
      const tags = { heading: 'h1,h2,h3,h4,h5,h6,[role=heading]', button: 'button,[role=button]' }[wanted];
      return [...document.querySelectorAll(tags)].find((element) => {
        const label = (element.getAttribute('aria-label') ?? element.textContent).trim();
        return whole ? label === named : label.includes(named);
      });
    };
    const arg = { role, name, exact };
    return {
      isVisible: () => this.evaluate(`(arg) => ((${find})(arg)?.getClientRects().length ?? 0) > 0`, arg),
      click: async () => {
        const { x, y } = await this.middleOf(find, arg);
        await this.mouse.click(x, y);
      },
    };
  }

  async screenshot({ path }) {
    writeFileSync(path, Buffer.from(await this.driver.screenshot(), 'base64'));
  }

  // Every fault seen in the page's documents so far, each said once.
  async faults() {
    await this.keepFaults();
    return [...new Set(this.driver.seen.splice(0))];
  }

  context() {
    return {
      close: async () => {
        if (this.closed) return;
        await this.keepFaults();
        this.closed = true;
        await this.driver.close();
      },
    };
  }
}

// Runs `source` as a function of `arg` and hands back its JSON, so that every
// driver returns plain values.
const asJson = (source) => `async (arg) => JSON.stringify(await (${source})(arg)) ?? 'null'`;

// --- Firefox, over WebDriver BiDi ------------------------------------------------

async function firefox(modules) {
  const WebSocket = createRequire(join(modules, 'index.js'))('ws');
  const profile = mkdtempSync(join(tmpdir(), 'vortanox-firefox-'));
  // A quiet profile: no first-run pages, no updates, no telemetry; service
  // workers and their caches on plain http://127.0.0.1, as on localhost.
  writeFileSync(join(profile, 'user.js'), [
    'user_pref("browser.shell.checkDefaultBrowser", false);',
    'user_pref("browser.startup.homepage_override.mstone", "ignore");',
    'user_pref("app.update.disabledForTesting", true);',
    'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
    'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);',
    'user_pref("dom.serviceWorkers.testing.enabled", true);',
  ].join('\n'));
  const browser = spawn('firefox-esr', ['--headless', '--no-remote', '--remote-debugging-port=0', '--profile', profile, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  const ended = new Promise((resolve) => { browser.on('exit', resolve); });
  let said = '';
  const address = await new Promise((resolve, reject) => {
    // Read to the end (a full pipe would stop the browser), kept only
    // until the address is said.
    browser.stderr.on('data', (chunk) => {
      if (said === null) return;
      said += chunk;
      const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(said);
      if (found) {
        said = null;
        resolve(found[1]);
      }
    });
    browser.on('exit', (status) => reject(new Error(`firefox-esr ended (${status}): ${said?.slice(-500)}`)));
  });
  let socket;
  let capabilities;
  const pending = new Map();
  const listeners = new Set();
  let last = 0;
  const send = (method, params = {}) => new Promise((resolve, reject) => {
    last += 1;
    pending.set(last, { resolve, reject });
    socket.send(JSON.stringify({ id: last, method, params }));
  });
  try {
    socket = new WebSocket(`${address}/session`);
    await new Promise((resolve, reject) => { socket.on('open', resolve); socket.on('error', reject); });
    socket.on('message', (data) => {
      const message = JSON.parse(data);
      if (message.id !== undefined && pending.has(message.id)) {
        const { resolve, reject } = pending.get(message.id);
        pending.delete(message.id);
        if (message.type === 'error') reject(new Error(`${message.error}: ${message.message}`));
        else resolve(message.result);
      } else if (message.type === 'event') {
        for (const listener of listeners) listener(message);
      }
    });
    ({ capabilities } = await send('session.new', { capabilities: { alwaysMatch: { acceptInsecureCerts: false } } }));
    await send('session.subscribe', { events: ['log.entryAdded'] });
    await send('script.addPreloadScript', { functionDeclaration: `() => { ${PROBE} }` });
  } catch (error) {
    browser.kill();  // a browser left running would keep the test from ending
    throw error;
  }
  return {
    version: `Firefox ${capabilities.browserVersion}`,
    async newPage({ viewport = { width: 900, height: 700 } } = {}) {
      // A user context of its own: its own storage, workers and caches.
      const { userContext } = await send('browser.createUserContext');
      const { context } = await send('browsingContext.create', { type: 'tab', userContext });
      await send('browsingContext.setViewport', { context, viewport });
      const seen = [];
      const listener = ({ params }) => {
        if (params.source?.context === context && (params.level === 'error' || params.level === 'warn')) {
          seen.push(`${params.type === 'javascript' ? 'uncaught error' : `console ${params.level}`}: ${params.text}`);
        }
      };
      listeners.add(listener);
      const call = async (source, arg) => {
        const { result, exceptionDetails, type } = await send('script.callFunction', {
          functionDeclaration: asJson(source),
          arguments: [arg === undefined ? { type: 'undefined' } : { type: 'string', value: JSON.stringify(arg) }],
          awaitPromise: true, target: { context }, resultOwnership: 'none',
        });
        if (type === 'exception') throw new Error(`in the page: ${exceptionDetails.text}`);
        return JSON.parse(result.value);
      };
      return new WebDriverPage({
        seen,
        call: (source, arg) => call(arg === undefined ? source : `(text) => (${source})(JSON.parse(text))`, arg),
        run: (source) => send('script.evaluate', { expression: source, awaitPromise: false, target: { context } }),
        actions: (sources) => send('input.performActions', { context, actions: sources })
          .then(() => send('input.releaseActions', { context })),
        navigate: (url) => send('browsingContext.navigate', { context, url, wait: 'complete' }),
        reload: () => send('browsingContext.reload', { context, wait: 'complete' }),
        url: async () => (await send('browsingContext.getTree', { root: context })).contexts[0].url,
        screenshot: async () => (await send('browsingContext.captureScreenshot', { context })).data,
        close: async () => {
          listeners.delete(listener);
          await send('browsingContext.close', { context });
          await send('browser.removeUserContext', { userContext });
        },
      });
    },
    async close() {
      try {
        await send('session.end');
      } catch {
        // ending the browser ends the session too
      }
      socket.close();
      browser.kill();
      await ended;
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// --- WebKit, by WebKitWebDriver ----------------------------------------------------

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A port no one listens on now.
async function freePort() {
  const server = createServer();
  await new Promise((resolve) => { server.listen(0, '127.0.0.1', resolve); });
  const { port } = server.address();
  await new Promise((resolve) => { server.close(resolve); });
  return port;
}

// WebKitWebDriver drives one session at a time, so each page has a driver,
// and a browser, of its own.
async function webkit() {
  let version = 'WebKitGTK';
  return {
    get version() { return version; },
    async newPage({ viewport = { width: 900, height: 700 } } = {}) {
      const port = await freePort();
      const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore' });
      const ended = new Promise((resolve) => { driver.on('exit', resolve); });
      const stop = async () => {
        driver.kill();
        await ended;
      };
      const base = `http://127.0.0.1:${port}`;
      const request = async (method, path, body) => {
        let answer;
        try {
          answer = await fetch(base + path, {
            method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body),
          });
        } catch (error) {
          throw new Error(`WebDriver ${method} ${path}: ${error.cause?.message ?? error.message}`);
        }
        const { value } = await answer.json();
        if (!answer.ok) throw new Error(`WebDriver ${path}: ${value?.error}: ${value?.message}`);
        return value;
      };
      let sessionId;
      let capabilities;
      try {
        // On a busy machine the driver may take seconds to listen.
        for (let tries = 0; ; tries += 1) {
          try {
            await request('GET', '/status');
            break;
          } catch (error) {
            if (tries > 1200) throw error;
            await sleep(25);
          }
        }
        // A script may wait as long as a game does (the default is 30 s).
        ({ sessionId, capabilities } = await request('POST', '/session', { capabilities: { alwaysMatch: {
          'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
          timeouts: { script: 600000 },
        } } }));
      } catch (error) {
        await stop();  // a driver left running would keep the test from ending
        throw error;
      }
      version = `WebKitGTK ${capabilities.browserVersion}`;
      const session = `/session/${sessionId}`;
      await request('POST', `${session}/window/rect`, viewport);
      const call = (source, arg) => request('POST', `${session}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
          (${asJson(source)})(arguments.length > 1 ? JSON.parse(arguments[0]) : undefined)
            .then(done, (error) => done(JSON.stringify({ vortanoxError: String(error) })));`,
        args: arg === undefined ? [] : [JSON.stringify(arg)],
      }).then((text) => {
        const value = JSON.parse(text);
        if (value?.vortanoxError) throw new Error(`in the page: ${value.vortanoxError}`);
        return value;
      });
      return new WebDriverPage({
        seen: [],
        call,
        run: (source) => request('POST', `${session}/execute/sync`, { script: `${source};\nreturn null;`, args: [] }),
        actions: (sources) => request('POST', `${session}/actions`, { actions: sources })
          .then(() => request('DELETE', `${session}/actions`)),
        navigate: (url) => request('POST', `${session}/url`, { url }),
        reload: () => request('POST', `${session}/refresh`, {}),
        url: () => request('GET', `${session}/url`),
        screenshot: () => request('GET', `${session}/screenshot`),
        close: async () => {
          try {
            await request('DELETE', session);
          } finally {
            await stop();
          }
        },
      });
    },
    async close() {},
  };
}
