// SPDX-License-Identifier: MIT
// The page's time for a 4-megapixel photograph, from the click on
// "Convert" to its download link, against the native process's wall time
// on the same file, measured side by side in interleaved rounds (make
// bench). The ratio is the result; absolute times on a shared machine are
// noise.
//
// RUNS sets the rounds (default 9), after one warm-up round.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  benchImage, choose, convert, inCi, launchChromium, removeTempDirs, servePage, setting, tempDir,
} from './browser.mjs';

const PHOTO = 'photo-landscape-dither.gif';
const RATIO_LIMIT = 2.5;
const rounds = Number(process.env.RUNS || 9);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const { gif, reason } = benchImage(PHOTO);
console.log(`== The page in Chromium against the native process: ${PHOTO}, ${rounds} interleaved rounds`);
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
function nativeSeconds() {
  // Overwriting a file still being written back would wait for that.
  fs.rmSync(output, { force: true });
  const start = process.hrtime.bigint();
  const run = spawnSync(setting.binary, [PHOTO], { cwd: dir, stdio: 'ignore' });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (run.status !== 0) throw new Error(`the native program failed on ${PHOTO}`);
  return seconds;
}

const browser = await launchChromium();
const server = await servePage();
const page = await browser.context.newPage();
await page.goto(server.url);
await choose(page, [gif], []);
// Times taken in the page: the click, and the moment a link appears.
await page.evaluate(() => {
  const results = document.getElementById('results');
  document.getElementById('convert').addEventListener('click', () => {
    window.benchTimes = { click: performance.now() };
  }, { capture: true });
  new MutationObserver(() => {
    if (!window.benchTimes.link && results.querySelector('a[download]')) window.benchTimes.link = performance.now();
  }).observe(results, { childList: true, subtree: true });
});
async function pageSeconds() {
  await convert(page, 1);
  const times = await page.evaluate(() => window.benchTimes);
  if (!times.link) throw new Error(`the page offered no file for ${PHOTO}`);
  return (times.link - times.click) / 1000;
}

const native = [];
const inPage = [];
nativeSeconds();
await pageSeconds();
for (let round = 0; round < rounds; round++) {
  native.push(nativeSeconds());
  inPage.push(await pageSeconds());
}
await browser.close();
await server.close();
removeTempDirs();

const nativeMedian = median(native);
const pageMedian = median(inPage);
const ratio = pageMedian / nativeMedian;
const pass = ratio <= RATIO_LIMIT;
console.log(`median native process      ${(nativeMedian * 1000).toFixed(1).padStart(8)} ms`);
console.log(`median page, click to link ${(pageMedian * 1000).toFixed(1).padStart(8)} ms`);
console.log(`${'target'.padEnd(58)} ${'measured'.padStart(14)} ${'limit'.padStart(14)}  result`);
console.log(`${`page time / native time, ${PHOTO} (<= ${RATIO_LIMIT})`.padEnd(58)} `
  + `${ratio.toFixed(3).padStart(14)} ${String(RATIO_LIMIT).padStart(14)}  ${pass ? 'PASS' : 'FAIL'}`);
process.exit(pass ? 0 : 1);
