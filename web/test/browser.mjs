// SPDX-License-Identifier: MIT
// What the browser test and the browser benchmark share: where things are,
// the native program's run, the browsers, a local server for the page, and
// one conversion in the page as a user makes it.
//
// Both browsers are driven by puppeteer-core: Chromium over its DevTools
// protocol, Firefox over WebDriver BiDi (see README.md here).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

// Set by the ctest entries (web/test/CMakeLists.txt) and by make bench.
export const setting = {
  page: path.resolve(required('TAMSEL_WEB_PAGE')),   // build-web/index.html
  binary: path.resolve(required('TAMSEL_BINARY')),    // the native program
  work: path.resolve(process.env.TAMSEL_WEB_WORK || os.tmpdir()),
  shared: process.env.TAMSEL_SHARED_DIR || '',  // the data beside the project
};
export const inCi = process.env.CI === 'true';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (make web-test sets it)`);
  return value;
}

// The browsers the page is tested and timed in: the commands that start
// each, the Debian package that brings them, and the setting that names
// another one.
export const BROWSERS = [
  {
    name: 'chromium', title: 'Chromium', puppeteer: 'chrome',
    commands: ['chromium', 'chromium-browser'], debianPackage: 'chromium', setting: 'TAMSEL_CHROMIUM',
  },
  {
    name: 'firefox', title: 'Firefox ESR', puppeteer: 'firefox',
    commands: ['firefox-esr', 'firefox'], debianPackage: 'firefox-esr', setting: 'TAMSEL_FIREFOX',
  },
];

export function browserNamed(name) {
  const found = BROWSERS.find((browser) => browser.name === name);
  if (!found) throw new Error(`no browser "${name}": choose one of ${BROWSERS.map((b) => b.name).join(', ')}`);
  return found;
}

// A desktop window and a phone's (CSS pixels).
export const VIEWPORTS = [
  { name: 'desktop', width: 1280, height: 900 },
  { name: 'phone', width: 390, height: 844 },
];

const madeDirs = [];

// A new folder in the work folder, removed by removeTempDirs.
export function tempDir(label) {
  fs.mkdirSync(setting.work, { recursive: true });
  const dir = fs.mkdtempSync(path.join(setting.work, `${label}-`));
  madeDirs.push(dir);
  return dir;
}

export function removeTempDirs() {
  for (const dir of madeDirs.splice(0)) fs.rmSync(dir, { recursive: true, force: true });
}

// The native program on one GIF, as `tamsel [SWITCH...] NAME` in a folder
// of its own: what the page runs for each file. Returns the exit status,
// standard output as text and every file it left, by name.
export function runNative(gif, switches) {
  const dir = tempDir('native');
  const name = path.basename(gif);
  fs.copyFileSync(gif, path.join(dir, name));
  const run = spawnSync(setting.binary, [...switches, name], { cwd: dir, maxBuffer: 1 << 26 });
  if (run.error) throw run.error;
  const files = new Map();
  for (const left of fs.readdirSync(dir).sort()) {
    if (left !== name) files.set(left, fs.readFileSync(path.join(dir, left)));
  }
  fs.rmSync(dir, { recursive: true });
  return { status: run.status, messages: run.stdout.toString('utf8'), reason: run.stderr.toString('utf8'), files };
}

// The browser's program from its setting, else the first of its commands
// on PATH; without one, the error names the package to install.
export function findBrowser(kind) {
  const runnable = (file) => {
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return fs.statSync(file).isFile();
    } catch {
      return false;
    }
  };
  const named = process.env[kind.setting];
  if (named) {
    if (runnable(named)) return named;
    throw new Error(`${kind.setting}=${named} is no program to run (the Debian package ${kind.debianPackage} brings ${kind.title})`);
  }
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of kind.commands) {
      if (runnable(path.join(dir, name))) return path.join(dir, name);
    }
  }
  throw new Error(`${kind.title} is not installed: no ${kind.commands.join(' or ')} on PATH. `
    + `Install the Debian package ${kind.debianPackage} (sudo apt-get install ${kind.debianPackage}), `
    + `or set ${kind.setting} to the browser to use`);
}

// Headless, with a new empty profile and none of the browser's own
// connections to the outside; downloads go to a folder of their own (or to
// `downloads`), and every address a page asks for is pushed onto
// `requests`. Chromium keeps its sandbox unless we are root, where it will
// not start with it.
export async function launchBrowser(kind, { requests = [], downloads = tempDir(`downloads-${kind.name}`) } = {}) {
  const executablePath = findBrowser(kind);
  const profile = tempDir(`profile-${kind.name}`);
  const options = { browser: kind.puppeteer, executablePath, headless: true, userDataDir: profile, defaultViewport: null };
  if (kind.name === 'chromium') {
    const root = process.geteuid?.() === 0;
    options.args = [
      '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ...(root ? ['--no-sandbox'] : []),
    ];
  } else {
    // Firefox looks for its display and home even when headless.
    options.env = { ...process.env, MOZ_HEADLESS: '1', HOME: process.env.HOME || profile };
    options.extraPrefsFirefox = {
      'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
      'browser.safebrowsing.downloads.enabled': false,
      'browser.download.always_ask_before_handling_new_types': false,
    };
  }
  const browser = await puppeteer.launch(options);
  const context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
  return {
    kind,
    downloads,
    version: await browser.version(),
    // Every address a page of this browser asked for.
    requests,
    // A new tab at this viewport; every uncaught error of its scripts is
    // pushed onto its `errors`.
    async newPage(viewport = VIEWPORTS[0]) {
      const page = await context.newPage();
      await page.setViewport({ width: viewport.width, height: viewport.height });
      page.errors = [];
      page.on('request', (request) => requests.push(request.url()));
      page.on('pageerror', (error) => page.errors.push(error));
      return page;
    },
    close: () => browser.close(),
    // Ends the browser's process even where it no longer answers.
    async kill() {
      await within(CLOSE_TIMEOUT, 'closing the browser', () => browser.close()).catch(() => {});
      const child = browser.process();
      if (child && child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    },
  };
}

// A browser starts and a tab shows the page in a second or two, and in
// well under a minute on a machine loaded several times over.
export const OPEN_TIMEOUT = 60_000;
const CLOSE_TIMEOUT = 30_000;
const OPEN_ATTEMPTS = 2;

class Hang extends Error {}

// What `action` gives, or a Hang saying that `what` did not finish once
// `ms` have passed.
export async function within(ms, what, action) {
  let timer;
  const hung = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Hang(`${what} did not finish within ${ms / 1000} s`)), ms);
  });
  try {
    return await Promise.race([action(), hung]);
  } finally {
    clearTimeout(timer);
  }
}

// One browser of a kind for a run of tests, started for the first page
// asked for. Opening and closing a tab have deadlines, and a browser that
// hangs in either is killed, so that the next page gets a new one. (In a
// browser with a stuck tab, a new tab waits for the selected tab, the stuck
// one, to be hidden, and hangs as well.)
//
// Firefox ESR was seen, now and then on a loaded machine, to load the page
// from disk into its new content process and then stop answering for that
// tab: its remote agent logged "MessageHandlerFrameParent ping for command
// ... timed out", and the navigation, or else the first script run in the
// page, never returned. That is the browser's own fault, so opening the
// page, up to a first script that answers, is tried once more in a newly
// started browser, saying so; a second hang fails with what hung. Only the
// opening is tried again: what the tests check runs once.
export function browserSession(kind) {
  const requests = [];
  const downloads = tempDir(`downloads-${kind.name}`);
  let current = null;
  return {
    kind,
    downloads,
    // Every address a page of the session's browsers asked for.
    requests,
    // A new tab at this viewport, showing the page at this address.
    async openPage(url, viewport = VIEWPORTS[0]) {
      for (let attempt = 1; ; attempt++) {
        const tried = { step: `starting ${kind.title}`, browser: current, late: false };
        const opening = (async () => {
          if (!tried.browser) {
            tried.browser = await launchBrowser(kind, { requests, downloads });
            if (tried.late) throw new Hang('started after its deadline');
            current = tried.browser;
          }
          tried.step = `opening a tab in ${kind.title}`;
          const page = await tried.browser.newPage(viewport);
          tried.step = `loading ${url} in ${kind.title}`;
          await page.goto(url);
          tried.step = `running a first script in ${url} in ${kind.title}`;
          await page.evaluate(() => document.readyState);
          return page;
        })();
        try {
          return await within(OPEN_TIMEOUT, 'opening the page', () => opening);
        } catch (error) {
          const hung = error instanceof Hang || error.name === 'TimeoutError';
          if (!hung) throw new Error(`${tried.step} failed: ${error.message}`, { cause: error });
          tried.late = true;
          // A browser still starting is ended once it has started.
          if (tried.browser) await this.kill(tried.browser);
          else opening.catch(() => tried.browser?.kill());
          const what = `${tried.step} hung (${error.message}); that browser was killed`;
          if (attempt === OPEN_ATTEMPTS) {
            throw new Error(`${what}, at each of ${OPEN_ATTEMPTS} tries`, { cause: error });
          }
          console.error(`# ${what}; trying once more in a new one`);
        }
      }
    },
    // Closes a tab that openPage gave, killing its browser where it hangs.
    async closePage(page) {
      const owner = current;
      try {
        await within(CLOSE_TIMEOUT, 'closing the tab', () => page.close());
      } catch (error) {
        if (!(error instanceof Hang)) throw error;
        if (owner) await this.kill(owner);
        throw new Error(`closing the tab in ${kind.title} hung (${error.message}); that browser was killed`, { cause: error });
      }
    },
    async kill(browser) {
      if (current === browser) current = null;
      await browser.kill();
    },
    async close() {
      const last = current;
      current = null;
      if (last) await within(CLOSE_TIMEOUT, `closing ${kind.title}`, () => last.close()).catch(() => last.kill());
    },
  };
}

// Serves the page alone on 127.0.0.1; anything else asked for is a 404.
export async function servePage() {
  const page = fs.readFileSync(setting.page);
  const server = http.createServer((request, response) => {
    if (request.url === '/' || request.url === '/index.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(page);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export const fileUrl = () => pathToFileURL(setting.page).href;

// The switches the page offers, as their checkboxes' values.
export async function pageSwitches(page) {
  return page.$$eval('input[type=checkbox][name=switch]', (boxes) => boxes.map((box) => box.value));
}

// The options the page offers, in order: each control's word, and whether
// it takes an argument (a text field) or not (a checkbox).
export async function pageOptions(page) {
  return page.$$eval('#options input', (controls) => controls.map((control) => (control.type === 'checkbox'
    ? { word: control.value, argument: false } : { word: control.name, argument: true })));
}

// Sets the form to exactly these words, as a user would: the switches and
// options named ticked, the others not, each field typed as its
// --word=TEXT says or emptied; then picks the files, without converting.
export async function choose(page, gifs, words) {
  for (const box of await page.$$('form input[type=checkbox]')) {
    const [value, checked] = await box.evaluate((b) => [b.value, b.checked]);
    if (checked !== words.includes(value)) await box.click();
  }
  for (const field of await page.$$('#options input[type=text]')) {
    const name = await field.evaluate((f) => f.name);
    const given = words.find((word) => word.startsWith(`${name}=`));
    await field.evaluate((f) => { f.value = ''; });
    if (given) await field.type(given.slice(name.length + 1));
  }
  const picker = await page.$('#files');
  await picker.uploadFile(...gifs);
  // The picker's change event has then been sent in both browsers.
  await page.waitForFunction((n) => document.getElementById('files').files.length === n, { polling: 20 }, gifs.length);
}

// The picture each result shows, in order: null for none, else its size as
// the result says it ("25 × 19 pixels"), and the canvas's size and RGBA
// pixels.
export async function shownPictures(page) {
  const shown = await page.$$eval('#results > li', (items) => items.map((item) => {
    const canvas = item.querySelector('.picture canvas');
    if (!canvas) return null;
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let text = '';
    for (let at = 0; at < data.length; at += 0x8000) text += String.fromCharCode(...data.subarray(at, at + 0x8000));
    return {
      size: item.querySelector('.picture .size').textContent, width: canvas.width, height: canvas.height,
      label: canvas.getAttribute('aria-label'), pixels: btoa(text),
    };
  }));
  return shown.map((picture) => picture && { ...picture, pixels: Buffer.from(picture.pixels, 'base64') });
}

// An EPS file drawn by Ghostscript at 72 dpi on its bounding box, over a
// page painted in pageRgb ("1 0 1"): its width, height and RGB pixels.
export function drawWithGhostscript(eps, pageRgb) {
  const dir = tempDir('gs');
  fs.writeFileSync(path.join(dir, 'drawn.eps'), eps);
  const run = spawnSync('gs', ['-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=ppmraw', '-sOutputFile=-', '-r72',
    '-dEPSCrop', '-c', `<< /BeginPage { pop ${pageRgb} setrgbcolor clippath fill 0 setgray } >> setpagedevice`, '-f',
    'drawn.eps'], { cwd: dir, maxBuffer: 1 << 28 });
  if (run.error) throw new Error(`gs (Debian package ghostscript) is needed to draw the EPS: ${run.error.message}`);
  if (run.status !== 0) throw new Error(`gs failed: ${run.stderr}`);
  // A binary PPM: P6, width, height, 255, each after white space or a
  // # comment line, one white space, the samples.
  const header = run.stdout.subarray(0, 256).toString('latin1').match(/^P6(?:\s+|#[^\n]*\n)+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error('gs wrote no binary PPM');
  const [, width, height] = header.map(Number);
  return { width, height, pixels: run.stdout.subarray(header[0].length, header[0].length + width * height * 3) };
}

// The text of a DSC comment of a PostScript file (after its preview's
// header, if it has one): the BoundingBox of "%%BoundingBox: 0 0 58 39".
export function dscComment(bytes, name) {
  const found = bytes.toString('latin1').match(new RegExp(`^%%${name}: ?([^\r\n]*)$`, 'm'));
  if (!found) throw new Error(`no %%${name} comment`);
  return found[1];
}

// Clicks "Convert" and waits until every file has its result.
export async function convert(page, count, timeout = 120_000) {
  await page.click('#convert');
  await page.waitForFunction(
    (n) => document.querySelectorAll('#results > li[data-state=done]').length === n,
    { timeout, polling: 50 }, count);
}

// What the page shows for each file, in order, with each download's bytes.
export async function readResults(page) {
  const shown = await page.$$eval('#results > li', (items) => items.map((item) => ({
    name: item.querySelector('h2').textContent,
    failed: item.classList.contains('failed'),
    state: item.querySelector('.state').textContent,
    messages: item.querySelector('pre')?.textContent ?? null,
    reason: item.querySelector('pre.reason')?.textContent ?? '',
    links: [...item.querySelectorAll('a')].map((link) => ({
      download: link.getAttribute('download'),
      href: link.href,
      partial: link.parentElement.classList.contains('partial'),
      line: link.parentElement.textContent,
    })),
  })));
  for (const entry of shown) {
    for (const link of entry.links) link.bytes = await fetchBytes(page, link.href);
  }
  return shown;
}

// The bytes behind a link, fetched in the page and passed out in base 64.
export async function fetchBytes(page, href) {
  const text = await page.evaluate(async (url) => {
    const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
    const parts = [];
    for (let at = 0; at < bytes.length; at += 0x8000) {
      parts.push(String.fromCharCode(...bytes.subarray(at, at + 0x8000)));
    }
    return btoa(parts.join(''));
  }, href);
  return Buffer.from(text, 'base64');
}

// Clicks a link that saves a file and waits for the browser to have saved
// it whole in its downloads folder; returns the path.
export async function download(browser, page, selector, name, timeout = 60_000) {
  for (const old of fs.readdirSync(browser.downloads)) fs.rmSync(path.join(browser.downloads, old), { recursive: true });
  const saved = path.join(browser.downloads, name);
  await page.click(selector);
  const until = Date.now() + timeout;
  for (;;) {
    // Both browsers write to a file of another name and rename it at the end.
    const inFolder = fs.readdirSync(browser.downloads);
    if (inFolder.includes(name) && inFolder.length === 1) return saved;
    if (Date.now() > until) throw new Error(`${name} was not saved; the folder holds: ${inFolder.join(', ')}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// axe-core's violations of the page as it is now, every rule it has on,
// as plain records: the rule, what it says and the nodes it names.
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
export async function axeViolations(page) {
  if (!await page.evaluate(() => typeof window.axe === 'object')) await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
    return violations.map(({ id, help, nodes }) => ({ id, help, nodes: nodes.map((node) => node.target.join(' ')) }));
  });
}

// The elements whose content is wider than their box, so that some of it
// is cut off or sticks out, the document's own box included, where the page
// then scrolls sideways; none is allowed.
export async function overflowing(page) {
  return page.evaluate(() => [document.documentElement, ...document.body.querySelectorAll('*')]
    .filter((element) => element.clientWidth > 0 && element.scrollWidth > element.clientWidth)
    .map((element) => `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}`
      + `${element.className ? `.${element.className}` : ''}: ${element.scrollWidth} > ${element.clientWidth}`));
}

// The "Download all" link, once the page offers it (or says why not).
export async function waitForArchive(page, timeout = 60_000) {
  await page.waitForFunction(() => {
    const all = document.getElementById('all');
    return all.querySelector('a') || /^No /.test(all.textContent);
  }, { timeout, polling: 50 });
  return page.$eval('#all', (all) => {
    const link = all.querySelector('a');
    return { text: all.textContent, download: link?.getAttribute('download') ?? null, href: link?.href ?? null };
  });
}

// The members of a .zip, in the archive's order, by name, as Python's
// zipfile reads them, after it has checked every member's CRC.
export function unzip(bytes) {
  const dir = tempDir('zip');
  const archive = path.join(dir, 'all.zip');
  fs.writeFileSync(archive, bytes);
  const script = [
    'import base64, json, sys, zipfile',
    'with zipfile.ZipFile(sys.argv[1]) as z:',
    '    bad = z.testzip()',
    '    if bad is not None: sys.exit("bad CRC: " + bad)',
    '    json.dump([[i.filename, base64.b64encode(z.read(i)).decode()] for i in z.infolist()], sys.stdout)',
  ].join('\n');
  const run = spawnSync('python3', ['-c', script, archive], { maxBuffer: 1 << 28 });
  if (run.error) throw new Error(`python3 (Debian package python3) is needed to read the .zip: ${run.error.message}`);
  if (run.status !== 0) throw new Error(`python3's zipfile refused the archive: ${run.stderr}`);
  return new Map(JSON.parse(run.stdout).map(([name, data]) => [name, Buffer.from(data, 'base64')]));
}

// Every subset of the switches, the largest first.
export function combinations(switches) {
  let all = [[]];
  for (const word of switches) all = all.flatMap((set) => [[...set, word], set]);
  return all;
}

// A bench GIF beside the project, or null with the reason it is missing.
export function benchImage(name) {
  if (!setting.shared) return { gif: null, reason: 'TAMSEL_SHARED_DIR is not set' };
  const gif = path.join(setting.shared, 'bench-images', name);
  if (!fs.existsSync(gif)) return { gif: null, reason: `no ${gif}` };
  return { gif, reason: '' };
}
