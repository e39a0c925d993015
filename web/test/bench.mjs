// SPDX-License-Identifier: MIT
// The page's time for a 4-megapixel photograph against the native
// process's, measured side by side in interleaved rounds, in each browser
// and for each setting of the switches below (make bench). The ratio is
// the result; absolute times on a shared machine are noise.
//
// The method (docs/performance.md): the page is served from 127.0.0.1 and
// opened once per browser; the photograph is chosen, as a user would
// before clicking. A round runs the native process once, waits for the page
// to settle, then clicks "Convert" and takes, in the page, the time from the
// click to the moment the last download link is in the document. One round
// warms up and is not counted; the medians of the next RUNS (default 9,
// at least 5) are compared.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  BROWSERS, benchImage, choose, inCi, launchBrowser, removeTempDirs, servePage, setting, tempDir,
} from './browser.mjs';

const PHOTO = 'photo-landscape-dither.gif';
// The switch settings timed: with the preview and without.
const SETTINGS = [[], ['/P']];
const RATIO_LIMIT = 2.5;
const rounds = Math.max(5, Number(process.env.RUNS || 9));
// The pause before each click, in which the page reads the chosen file
// ahead and its worker starts the next instance.
const SETTLE_MS = 1500;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { gif, reason } = benchImage(PHOTO);
console.log(`== The page against the native process: ${PHOTO}, ${rounds} interleaved rounds after one warm-up`);
if (!gif) {
  if (inCi) {
    console.error(`bench.mjs: ${reason}, and CI=true`);
    process.exit(1);
  }
  console.log(`skipped: ${reason}`);
  process.exit(0);
}

// The native program reads the photograph through a link under the same
// name the page gives it, and writes beside it.
const dir = tempDir('bench');
fs.symlinkSync(gif, path.join(dir, PHOTO));
const output = path.join(dir, `${path.basename(PHOTO, '.gif').toUpperCase()}.EPS`);
function nativeSeconds(switches) {
  // Overwriting a file still being written back would wait for that.
  fs.rmSync(output, { force: true });
  const start = process.hrtime.bigint();
  const run = spawnSync(setting.binary, [...switches, PHOTO], { cwd: dir, stdio: 'ignore' });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (run.status !== 0) throw new Error(`the native program failed on ${PHOTO}`);
  return seconds;
}

// Times taken in the page: the click, and the moment the last link appears.
async function watchTimes(page, links) {
  await page.evaluate((count) => {
    const results = document.getElementById('results');
    document.getElementById('convert').addEventListener('click', () => {
      window.benchTimes = { click: performance.now() };
    }, { capture: true });
    new MutationObserver(() => {
      if (window.benchTimes && !window.benchTimes.link && results.querySelectorAll('a[download]').length === count) {
        window.benchTimes.link = performance.now();
      }
    }).observe(results, { childList: true, subtree: true });
  }, links);
}

async function pageSeconds(page) {
  await pause(SETTLE_MS);
  await page.click('#convert');
  await page.waitForFunction(() => document.querySelector('#results > li[data-state=done]'), { polling: 50, timeout: 120_000 });
  const times = await page.evaluate(() => window.benchTimes);
  if (!times.link) throw new Error(`the page offered no file for ${PHOTO}`);
  return (times.link - times.click) / 1000;
}

const server = await servePage();
const rows = [];
for (const kind of BROWSERS) {
  const browser = await launchBrowser(kind);
  const page = await browser.newPage();
  await page.goto(server.url);
  await watchTimes(page, 1);
  for (const switches of SETTINGS) {
    await choose(page, [gif], switches);
    const native = [];
    const inPage = [];
    nativeSeconds(switches);
    await pageSeconds(page);
    for (let round = 0; round < rounds; round++) {
      native.push(nativeSeconds(switches));
      inPage.push(await pageSeconds(page));
    }
    rows.push({ browser: `${kind.title} ${browser.version}`, switches, native: median(native), page: median(inPage) });
  }
  await browser.close();
}
await server.close();
removeTempDirs();

const ms = (seconds) => `${(seconds * 1000).toFixed(1)} ms`;
console.log(`${'browser'.padEnd(28)} ${'switches'.padEnd(9)} ${'native'.padStart(10)} ${'page'.padStart(10)} `
  + `${'page/native'.padStart(12)} ${'limit'.padStart(6)}  result`);
let pass = true;
for (const row of rows) {
  const ratio = row.page / row.native;
  const ok = ratio <= RATIO_LIMIT;
  pass &&= ok;
  console.log(`${row.browser.padEnd(28)} ${(row.switches.join(' ') || '-').padEnd(9)} ${ms(row.native).padStart(10)} `
    + `${ms(row.page).padStart(10)} ${ratio.toFixed(3).padStart(12)} ${String(RATIO_LIMIT).padStart(6)}  ${ok ? 'PASS' : 'FAIL'}`);
}
process.exit(pass ? 0 : 1);
