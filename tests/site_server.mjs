// How the browser tests and the page-load benchmark serve the site: one
// static file server, on the loopback address only.
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8',
};
// What doc/web.md asks a host to send, which a <meta> cannot say.
const ASKED_FOR = { 'Content-Security-Policy': "frame-ancestors 'none'", 'X-Content-Type-Options': 'nosniff' };

// Serves the folders of `site.folders` (a Map from a path such as
// '/games/vortanox/' to a folder; the folder nearest a file serves it) as a
// static host does: it answers "not modified" to a request for a file the
// browser has. `site.pages` maps a path to a page made in memory,
// { type, body }. `site.faults` maps a path to a function of how many times
// it was asked for (counted in `site.asked`), which gives a status to answer
// with or a length to cut the file to (it is given the request too), or a
// page to answer with in its place ({ status, type, body }), as a captive
// portal does. Every body's length is added to
// `site.served`. Each request's path and referrer are logged in `site.log`
// (what a service worker fetches names the worker's script). With `site.probe` (a script's source), every page the
// browser opens as a document gets it first, from /vortanox-probe.js (a
// browser whose driver tells nothing of the page's console learns it so);
// what a service worker fetches is left as it is. While `site.down` is true,
// every connection is cut, as when the host is unreachable. Resolves to the
// server's origin; `site.close()` stops it. While `site.plain` is true, it
// sends none of the headers doc/web.md asks for, as many hosts do not, and
// tells a file's version by its Last-Modified date alone, as
// `python3 -m http.server` does: a browser may then reuse a file it has for
// a tenth of its age without asking.
export async function serve(site) {
  Object.assign(site, { pages: site.pages ?? new Map(), faults: site.faults ?? new Map(), asked: new Map(), log: [], served: 0 });
  const server = createServer((request, response) => {
    const HEADERS = site.plain ? {} : ASKED_FOR;
    if (site.down) {
      request.socket.destroy();
      return;
    }
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (site.probe && path === '/vortanox-probe.js') {
      response.writeHead(200, { ...HEADERS, 'Content-Type': TYPES['.js'] }).end(site.probe);
      return;
    }
    const probed = site.probe && request.headers['sec-fetch-dest'] === 'document';
    site.asked.set(path, (site.asked.get(path) ?? 0) + 1);
    site.log.push({ path, by: request.headers.referer ?? '' });
    const probe = (body) => (probed ? body.replace('<head>', '<head>\n<script src="/vortanox-probe.js"></script>') : body);
    const made = site.pages.get(path);
    if (made) {
      response.writeHead(200, { ...HEADERS, 'Content-Type': made.type })
        .end(made.type.startsWith('text/html') ? probe(made.body) : made.body);
      return;
    }
    const prefix = [...site.folders.keys()].filter((start) => path.startsWith(start))
      .sort((a, b) => b.length - a.length)[0];
    const root = site.folders.get(prefix);
    const file = root ? normalize(join(root, path.slice(prefix.length) || 'index.html')) : null;
    const found = file && file.startsWith(root) ? statSync(file, { throwIfNoEntry: false }) : null;
    const fault = site.faults.get(path)?.(site.asked.get(path), request) ?? {};
    if (fault.body !== undefined) {
      response.writeHead(fault.status ?? 200, { ...HEADERS, 'Content-Type': fault.type }).end(fault.body);
      return;
    }
    if (fault.status || !found?.isFile()) {
      response.writeHead(fault.status ?? 404, HEADERS).end();
      return;
    }
    const length = fault.length ?? found.size;
    const tag = `"${length}-${found.mtimeMs}"`;  // finer than Last-Modified's seconds
    const modified = new Date(Math.floor(found.mtimeMs / 1000) * 1000);
    const since = Date.parse(request.headers['if-modified-since'] ?? '');
    if (site.plain ? since >= modified.getTime() : request.headers['if-none-match'] === tag) {
      response.writeHead(304, HEADERS).end();
      return;
    }
    let body = readFileSync(file).subarray(0, length);
    if (probed && extname(file) === '.html') body = Buffer.from(probe(body.toString()));
    site.served += body.length;
    response.writeHead(200, {
      ...HEADERS,
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      ...(site.plain ? { 'Last-Modified': modified.toUTCString() } : { ETag: tag }),
    });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  site.close = () => {
    server.close();
    server.closeAllConnections();  // kept-alive ones too, or the process would wait on them
  };
  return `http://127.0.0.1:${server.address().port}`;
}
