// SPDX-License-Identifier: MIT
// What the browser test and the browser benchmark share: where things are,
// the native program's run, Chromium, a local server for the page, and one
// conversion in the page as a user makes it.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

// Set by the ctest entry (web/test/CMakeLists.txt) and by make bench.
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
  return { status: run.status, messages: run.stdout.toString('utf8'), files };
}

// Chromium from the setting TAMSEL_CHROMIUM, else the first on PATH.
export function findChromium() {
  if (process.env.TAMSEL_CHROMIUM) return process.env.TAMSEL_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH; set TAMSEL_CHROMIUM to the browser to use');
}

// Headless, with a new empty profile, and none of the browser's own
// connections to the outside. The sandbox is kept unless we are root,
// where Chromium will not start with it.
export async function launchChromium() {
  const root = process.getuid?.() === 0;
  const profile = tempDir('profile');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !root,
    acceptDownloads: true,
    args: [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ...(root ? ['--no-sandbox'] : []),
    ],
  });
  return {
    context,
    close: () => context.close(),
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

// Ticks exactly these switches and picks the files, without converting.
export async function choose(page, gifs, switches) {
  for (const value of await pageSwitches(page)) {
    await page.setChecked(`input[name=switch][value="${value}"]`, switches.includes(value));
  }
  await page.setInputFiles('#files', gifs);
}

// Clicks "Convert" and waits until every file has its result.
export async function convert(page, count, timeout = 120_000) {
  await page.getByRole('button', { name: 'Convert' }).click();
  await page.waitForFunction(
    (n) => document.querySelectorAll('#results > li[data-state=done]').length === n, count, { timeout });
}

// What the page shows for each file, in order, with each download's bytes.
export async function readResults(page) {
  const shown = await page.$$eval('#results > li', (items) => items.map((item) => ({
    name: item.querySelector('h2').textContent,
    failed: item.classList.contains('failed'),
    state: item.querySelector('.state').textContent,
    messages: item.querySelector('pre')?.textContent ?? null,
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
async function fetchBytes(page, href) {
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
