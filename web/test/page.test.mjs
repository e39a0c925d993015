// SPDX-License-Identifier: MIT
// The page in Chromium and in Firefox against the native program: for each
// file and each combination of the switches the page offers, the page must
// show the program's own messages and offer exactly the files the program
// leaves, byte for byte, whether it is served from 127.0.0.1 or opened
// from disk.
//
// Run by ctest in the build that make web-test configures, once for each
// browser that TAMSEL_BROWSER names (see web/test/CMakeLists.txt for the
// settings); without TAMSEL_BROWSER, in each browser in turn.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  BROWSERS, VIEWPORTS, axeViolations, benchImage, browserNamed, browserSession, choose, combinations, convert, download,
  drawWithGhostscript, dscComment, fetchBytes, fileUrl, inCi, overflowing, pageOptions, pageSwitches, readResults,
  removeTempDirs, runNative, servePage, setting, shownPictures, tempDir, unzip, waitForArchive,
} from './browser.mjs';

const sample = path.join(path.dirname(new URL(import.meta.url).pathname), '../../examples/sample.gif');
const licenceFile = path.join(path.dirname(sample), '../LICENSE');
// A 4-megapixel photograph, one of the bench GIFs beside the project.
const BENCH_PHOTO = 'photo-landscape-dither.gif';

const browsers = process.env.TAMSEL_BROWSER ? [browserNamed(process.env.TAMSEL_BROWSER)] : BROWSERS;
// What the page says each switch does, in its label.
const SWITCHES = [
  { value: '/P', says: /preview/ },
  { value: '/C', says: /compress/ },
  { value: '/F', says: /Flate/ },
  { value: '/R', says: /colours/ },
  { value: '/T', says: /transparent/ },
];

// The options it offers, with what their labels say.
const OPTIONS = [
  { word: '--pdf', argument: false, says: /PDF file .*every pixel kept/ },
  { word: '--keep-case', argument: false, says: /keep the name's case.*sun\.eps/ },
  { word: '--dpi', argument: true, says: /pixels to the inch, from 1 to 65535.*left empty/ },
  { word: '--frame', argument: true, says: /as a browser shows it once images 1 to N are drawn.*left empty/ },
];

let server;
let cases;          // the GIFs, in the order they are picked
let large;          // a 16-megapixel GIF
const native = new Map();  // `${switches} ${gif}` -> the native program's run

function nativeRun(gif, switches) {
  const key = `${switches.join(' ')} ${gif}`;
  if (!native.has(key)) native.set(key, runNative(gif, switches));
  return native.get(key);
}

// One entry of the page against the native run of its file.
function assertSame(entry, gif, switches) {
  const expected = nativeRun(gif, switches);
  const what = `${path.basename(gif)} with [${switches.join(' ')}]`;
  assert.equal(entry.name, path.basename(gif), what);
  // As a console shows them: the bell is heard, not seen.
  assert.equal(entry.messages, expected.messages.replaceAll('\x07', ''), `messages of ${what}`);
  assert.equal(entry.reason, expected.reason, `reason of ${what}`);
  assert.equal(entry.failed, expected.status !== 0, `failure shown for ${what}`);
  assert.doesNotMatch(entry.state, /unexpectedly/, what);
  assert.deepEqual(entry.links.map((link) => link.download), [...expected.files.keys()], `files of ${what}`);
  for (const link of entry.links) {
    assert.ok(link.bytes.equals(expected.files.get(link.download)), `bytes of ${link.download}, ${what}`);
    // A file left by a run that failed is said to be partial.
    assert.equal(link.partial, expected.status !== 0, `partial note of ${link.download}, ${what}`);
    if (link.partial) assert.match(link.line, /partial/);
  }
}

// The page's "Download all" against the native runs of these GIFs: one
// .zip of every file of the runs that succeeded, in order, under the
// program's names, or no link where there are fewer than two.
async function assertArchive(page, gifs, switches) {
  const expected = gifs.flatMap((gif) => {
    const run = nativeRun(gif, switches);
    return run.status === 0 ? [...run.files] : [];
  });
  const what = `Download all with [${switches.join(' ')}]`;
  const kind = switches.includes('--pdf') ? 'PDF' : 'EPS';
  if (expected.length < 2) {
    assert.equal(await page.$eval('#all', (all) => all.textContent), '', what);
    return;
  }
  const archive = await waitForArchive(page);
  assert.equal(archive.download, `tamsel-${kind.toLowerCase()}.zip`, `${what}: ${archive.text}`);
  assert.match(archive.text, new RegExp(`^Download all \\(${expected.length} ${kind} files in one \\.zip`), what);
  const members = unzip(await fetchBytes(page, archive.href));
  assert.deepEqual([...members.keys()], expected.map(([name]) => name), what);
  for (const [name, bytes] of expected) assert.ok(members.get(name).equals(bytes), `${name} in the .zip, ${what}`);
}

// The width and height of a file's %%BoundingBox.
function boxSize(eps) {
  const [left, bottom, right, top] = dscComment(eps, 'BoundingBox').split(' ').map(Number);
  return [right - left, top - bottom];
}

// Once the tests of a page are done: its tab closes (where it opened at
// all), and it had no uncaught error.
async function closePage(browser, page) {
  if (!page) return;
  await browser.closePage(page);
  assert.deepEqual(page.errors, []);
}

// A picture of the whole page in the work folder, and the README's (from
// Chromium) where TAMSEL_WEB_SCREENSHOT names the desktop picture; the
// phone's goes beside it, as NAME-phone.png.
async function takePicture(browser, page, viewport) {
  const suffix = viewport === VIEWPORTS[0] ? '' : `-${viewport.name}`;
  const readme = browser.kind.name === 'chromium' && process.env.TAMSEL_WEB_SCREENSHOT;
  const wanted = readme ? readme.replace(/\.png$/, `${suffix}.png`) : path.join(setting.work, `in-a-browser${suffix}.png`);
  await page.screenshot({ path: wanted, fullPage: true });
}

before(async () => {
  const dir = tempDir('cases');
  const made = spawnSync(process.env.TAMSEL_MAKE_WEB_CASES, [dir], { stdio: 'inherit' });
  assert.equal(made.status, 0, 'make_web_cases');
  cases = [sample, ...fs.readdirSync(dir).filter((name) => name.endsWith('.gif')).sort()
    .map((name) => path.join(dir, name))];
  large = path.join(dir, 'large', 'noise.gif');
  server = await servePage();
});

after(async () => {
  await server?.close();
  removeTempDirs();
});

// The table must keep holding each kind of ending, or the comparisons
// below would stop covering them.
it('the cases hold a success, a failure without a file and failures that leave one, each failure with its reason', () => {
  const runs = cases.map((gif) => nativeRun(gif, []));
  assert.ok(runs.some((run) => run.status === 0 && run.files.size === 1));
  assert.ok(runs.some((run) => run.status !== 0 && run.files.size === 0));
  assert.ok(runs.some((run) => run.messages.includes('Fatal error') && run.files.size === 1));
  assert.ok(runs.some((run) => run.messages.includes('Error code 3') && run.files.size === 1));
  assert.ok(runs.every((run) => run.status === 0 || run.reason !== ''));
  // A file written with a note on standard error: it holds less than the screen.
  assert.ok(runs.some((run) => run.status === 0 && run.files.size === 1 && /--frame=1 draws the screen/.test(run.reason)));
});

for (const kind of browsers) {
  describe(`in ${kind.title}`, () => {
    const browser = browserSession(kind);
    after(async () => { await browser.close(); });

    for (const [origin, url] of [['a server on 127.0.0.1', () => server.url], ['disk (file://)', fileUrl]]) {
      describe(`the page from ${origin}`, () => {
        let page;
        before(async () => { page = await browser.openPage(url()); });
        after(async () => { await closePage(browser, page); });

        it(`offers the switches ${SWITCHES.map((s) => s.value).join(' ')} with what they do`, async () => {
          assert.deepEqual(await pageSwitches(page), SWITCHES.map((s) => s.value));
          for (const { value, says } of SWITCHES) {
            const label = await page.$eval(`input[name=switch][value="${value}"]`, (box) => box.closest('label').textContent);
            assert.match(label, says, value);
          }
        });

        // Largest combination first: an instance that kept the last file's
        // switch or grey levels would show in the runs after it.
        it('gives every file the native program\'s messages and bytes, for each switch combination', async () => {
          for (const switches of combinations(await pageSwitches(page))) {
            await choose(page, cases, switches);
            await convert(page, cases.length);
            const shown = await readResults(page);
            assert.equal(shown.length, cases.length);
            shown.forEach((entry, i) => assertSame(entry, cases[i], switches));
            await assertArchive(page, cases, switches);
            // The picture of each file written whole is shown beside its result.
            const pictures = await shownPictures(page);
            pictures.forEach((picture, i) => assert.equal(picture !== null, shown[i].links.length > 0 && !/Fatal/.test(shown[i].messages),
              `a picture for ${path.basename(cases[i])} with [${switches.join(' ')}]`));
            assert.equal(pictures[0].size, '240 × 160 pixels');
          }
        });
      });
    }

    // axe-core finds no fault, and nothing is cut off or scrolls sideways,
    // at each width, before any file is chosen and after files converted
    // well or not. The last is the README's picture (from Chromium).
    for (const viewport of VIEWPORTS) {
      describe(`the page at ${viewport.width} × ${viewport.height} (${viewport.name})`, () => {
        const named = (...names) => names.map((name) => cases.find((gif) => path.basename(gif) === name));
        const states = [
          { what: 'before any file is chosen', gifs: () => [] },
          { what: 'after files that converted', gifs: () => [sample, ...named('my.photo.gif', 'grüße aus köln.gif')] },
          { what: 'after files that failed, beside one that did not', gifs: () => [sample, ...named('my.photo.gif', 'truncated.gif', 'broken.gif')], picture: true },
        ];
        let page;
        before(async () => { page = await browser.openPage(server.url, viewport); });
        after(async () => { await closePage(browser, page); });

        for (const state of states) {
          it(`has no accessibility fault and nothing cut off ${state.what}`, async () => {
            const gifs = state.gifs();
            if (gifs.length) {
              await choose(page, gifs, []);
              await convert(page, gifs.length);
              // Each of these converts two files or more.
              await waitForArchive(page);
            }
            assert.deepEqual(await axeViolations(page), []);
            assert.deepEqual(await overflowing(page), []);
            // One main landmark, and each file's outcome in a polite live
            // region, no longer busy once it is shown.
            assert.equal(await page.$$eval('main, [role=main]', (found) => found.length), 1);
            const items = await page.$$eval('#results > li', (found) => found.map((item) => ({
              live: item.closest('[aria-live]')?.getAttribute('aria-live'),
              busy: item.getAttribute('aria-busy'),
            })));
            assert.equal(items.length, gifs.length);
            for (const item of items) assert.deepEqual(item, { live: 'polite', busy: 'false' });
            if (state.picture) await takePicture(browser, page, viewport);
          });
        }

        it('has no accessibility fault and nothing cut off with the licence shown, which Escape closes', async () => {
          await page.click('#show-licence');
          await page.waitForFunction(() => document.getElementById('licence').open, { polling: 20 });
          assert.deepEqual(await axeViolations(page), []);
          assert.deepEqual(await overflowing(page), []);
          await page.keyboard.press('Escape');
          await page.waitForFunction(() => !document.getElementById('licence').open, { polling: 20 });
        });
      });
    }

    describe('the page, as a user works it', () => {
      let page;
      before(async () => { page = await browser.openPage(server.url); });
      after(async () => { await closePage(browser, page); });

      it('takes dropped files', async () => {
        const bytes = fs.readFileSync(sample).toString('base64');
        await page.evaluate((data) => {
          const transfer = new DataTransfer();
          const raw = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
          transfer.items.add(new File([raw], 'dropped.gif', { type: 'image/gif' }));
          document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
        }, bytes);
        assert.equal(await page.$eval('#files', (input) => [...input.files].map((f) => f.name).join()), 'dropped.gif');
        await convert(page, 1);
        const [entry] = await readResults(page);
        const dropped = path.join(tempDir('dropped'), 'dropped.gif');
        fs.copyFileSync(sample, dropped);
        assertSame(entry, dropped, []);
      });

      it(`offers the options ${OPTIONS.map((o) => o.word).join(' ')} with what they do, each labelled`, async () => {
        assert.deepEqual(await pageOptions(page), OPTIONS.map(({ word, argument }) => ({ word, argument })));
        for (const { word, argument, says } of OPTIONS) {
          const selector = argument ? `#options input[name="${word}"]` : `#options input[value="${word}"]`;
          const label = await page.$eval(selector, (control) => control.closest('label').textContent);
          assert.match(label, says, word);
          assert.match(label, new RegExp(`^ ${word}${argument ? '=N' : ''} `), word);
        }
      });

      // The page's file is the native program's, whose bounding box is the
      // picture's size at 300 pixels to the inch, and a field the program
      // refuses gets its own reason, as on the command line.
      it('draws at the --dpi typed, with the bounding boxes the command line gives', async () => {
        // sample.gif is 240 x 160: 57.6 x 38.4 points, rounded out.
        for (const words of [['--dpi=300'], ['/P', '--dpi=300']]) {
          assert.deepEqual(boxSize(nativeRun(sample, words).files.get('SAMPLE.EPS')), [58, 39], words.join(' '));
        }
        for (const words of [['--dpi=300'], ['/P', '--dpi=300'], ['/C', '/R', '--dpi=72']]) {
          await choose(page, cases, words);
          await convert(page, cases.length);
          const shown = await readResults(page);
          shown.forEach((entry, i) => assertSame(entry, cases[i], words));
          const link = shown[0].links.find((found) => found.download === 'SAMPLE.EPS');
          assert.equal(dscComment(link.bytes, 'BoundingBox'), dscComment(nativeRun(sample, words).files.get('SAMPLE.EPS'), 'BoundingBox'));
          assert.equal(dscComment(link.bytes, 'HiResBoundingBox'), dscComment(nativeRun(sample, words).files.get('SAMPLE.EPS'), 'HiResBoundingBox'));
        }
        for (const words of [['--dpi=0'], ['--dpi=65536'], ['--dpi=3OO']]) {
          await choose(page, [sample], words);
          await convert(page, 1);
          const [entry] = await readResults(page);
          assertSame(entry, sample, words);
          assert.match(entry.reason, /--dpi/, words[0]);
        }
      });

      // Every file of each run a PDF, the native program's, and the .zip
      // of them named for PDF files; /P and /C pass with the program's note.
      it('writes PDF files with --pdf, and zips them', async () => {
        for (const words of [['--pdf'], ['--pdf', '/R', '/T'], ['--pdf', '/P', '/C', '--keep-case', '--dpi=300']]) {
          await choose(page, cases, words);
          await convert(page, cases.length);
          const shown = await readResults(page);
          shown.forEach((entry, i) => assertSame(entry, cases[i], words));
          const names = shown.flatMap((entry) => entry.links.map((link) => link.download));
          assert.ok(names.length > 2 && names.every((name) => /\.pdf$/i.test(name)), names.join());
          assert.ok(shown[0].links[0].bytes.subarray(0, 5).equals(Buffer.from('%PDF-')), words.join(' '));
          assert.equal((await shownPictures(page))[0]?.size, '240 × 160 pixels', words.join(' '));
          await assertArchive(page, cases, words);
        }
        assert.deepEqual([...nativeRun(sample, ['--pdf']).files.keys()], ['SAMPLE.PDF']);
        // Labelled with the container's MIME type.
        const type = await page.$eval('#results a[download]', async (link) => (await fetch(link.href)).headers.get('content-type'));
        assert.equal(type, 'application/pdf');
      });

      it('names each file as the GIF is named with --keep-case, in its link, its download and "Download all"', async () => {
        const words = ['--keep-case'];
        await choose(page, cases, words);
        await convert(page, cases.length);
        const shown = await readResults(page);
        shown.forEach((entry, i) => assertSame(entry, cases[i], words));
        const names = shown.flatMap((entry) => entry.links.map((link) => link.download));
        for (const name of ['sample.eps', 'my.photo.eps', 'grüße aus köln.eps']) assert.ok(names.includes(name), `${name} in ${names}`);
        await assertArchive(page, cases, words);
        await choose(page, [sample], words);
        await convert(page, 1);
        const saved = fs.readFileSync(await download(browser, page, '#results a[download]', 'sample.eps'));
        assert.ok(saved.equals(nativeRun(sample, words).files.get('sample.eps')));
      });

      // A field typed in and emptied again, and the checkbox ticked and
      // cleared, leave the command line as without them.
      it('gives the default\'s bytes once the options are emptied', async () => {
        await choose(page, [sample], ['/P', '--keep-case', '--dpi=300']);
        await choose(page, [sample], ['/P']);
        await convert(page, 1);
        const [entry] = await readResults(page);
        assertSame(entry, sample, ['/P']);
        assert.ok(entry.links[0].bytes.equals(nativeRun(sample, ['/P']).files.get('SAMPLE.EPS')));
        assert.deepEqual(boxSize(entry.links[0].bytes), [240, 160]);
      });

      // A switch added to the table must be told of in the page's opening
      // text too.
      it('tells in its opening text what each switch does, and not grey levels alone', async () => {
        const text = await page.$eval('header', (header) => header.textContent.replace(/\s+/g, ' '));
        for (const value of await pageSwitches(page)) assert.ok(text.includes(value), `${value} in: ${text}`);
        for (const { word } of await pageOptions(page)) assert.ok(text.includes(word), `${word} in: ${text}`);
        assert.doesNotMatch(text, /grey-scale/);
        assert.doesNotMatch(await page.title(), /grey/);
      });

      // The browser would show several-images.gif as its first image, 40 x
      // 30, and then play the others; its file holds the last, 25 x 19,
      // alone. The canvas must be that, as Ghostscript draws the file, the
      // transparent pixels the page's own.
      it('shows each file\'s picture as converted: of an animation, the last image alone, unpainted where the file is', async () => {
        const several = cases.find((gif) => gif.endsWith('/several-images.gif'));
        const transparent = cases.find((gif) => gif.endsWith('/transparent.gif'));
        for (const words of [[], ['/R'], ['/P', '/R', '/T'], ['/T', '/F']]) {
          await choose(page, [several, transparent], words);
          await convert(page, 2);
          const pictures = await shownPictures(page);
          for (const [i, gif, width, height] of [[0, several, 25, 19], [1, transparent, 36, 24]]) {
            const what = `${path.basename(gif)} with [${words.join(' ')}]`;
            const picture = pictures[i];
            assert.ok(picture, what);
            assert.deepEqual([picture.size, picture.width, picture.height], [`${width} × ${height} pixels`, width, height], what);
            const [[name]] = nativeRun(gif, words).files;
            assert.equal(picture.label, `The picture ${name} holds`);
            // The same picture with /P, drawn a device pixel a pixel.
            const plain = words.includes('/P') ? words : [...words, '/P'];
            const drawn = drawWithGhostscript(nativeRun(gif, plain).files.get(name), '1 0 1');
            assert.deepEqual([drawn.width, drawn.height], [width, height], what);
            let unpainted = 0;
            for (let p = 0; p < width * height; p++) {
              const [r, g, b, a] = picture.pixels.subarray(p * 4, p * 4 + 4);
              assert.ok(a === 0 || a === 255, `${what}: alpha ${a}`);
              if (a === 0) unpainted++;
              const expected = a === 0 ? [255, 0, 255] : [r, g, b];
              assert.deepEqual([...drawn.pixels.subarray(p * 3, p * 3 + 3)], expected, `${what}: pixel ${p % width},${Math.floor(p / width)}`);
            }
            assert.equal(unpainted > 0, words.includes('/T') && gif === transparent, `${what}: ${unpainted} pixels unpainted`);
          }
        }
      });

      // offset-animation.gif's images are small, at offsets on a 60 x 40
      // screen. With the field, its file and picture are the screen as
      // --frame draws it, the native program's; left empty, the default's,
      // with its note on standard error shown beside the file; past the
      // last image, the program's reason and no file.
      it('draws the GIF\'s screen with the --frame typed, and shows it; emptied, the default and its note', async () => {
        const offsets = cases.find((gif) => gif.endsWith('/offset-animation.gif'));
        for (const words of [['--frame=1'], ['/R', '/T', '--frame=1'], ['/R', '--frame=4'], ['/T', '--frame=4'], ['/R', '/T', '--frame=4']]) {
          await choose(page, [offsets], words);
          await convert(page, 1);
          const [entry] = await readResults(page);
          assertSame(entry, offsets, words);
          assert.equal(entry.reason, '', words.join(' '));
          const what = words.join(' ');
          const [picture] = await shownPictures(page);
          assert.deepEqual([picture.size, picture.width, picture.height], ['60 × 40 pixels', 60, 40], what);
          const plain = words.includes('/P') ? words : [...words, '/P'];
          const drawn = drawWithGhostscript(nativeRun(offsets, plain).files.get('OFFSET-ANIMATION.EPS'), '1 0 1');
          assert.deepEqual([drawn.width, drawn.height], [60, 40], what);
          let unpainted = 0;
          for (let p = 0; p < 60 * 40; p++) {
            const [r, g, b, a] = picture.pixels.subarray(p * 4, p * 4 + 4);
            assert.ok(a === 0 || a === 255, `${what}: alpha ${a}`);
            if (a === 0) unpainted++;
            const expected = a === 0 ? [255, 0, 255] : [r, g, b];
            assert.deepEqual([...drawn.pixels.subarray(p * 3, p * 3 + 3)], expected, `${what}: pixel ${p % 60},${Math.floor(p / 60)}`);
          }
          assert.equal(unpainted > 0, words.includes('/T'), `${what}: ${unpainted} pixels unpainted`);
        }
        await choose(page, [offsets], ['--frame=1']);
        await choose(page, [offsets], []);
        await convert(page, 1);
        const [entry] = await readResults(page);
        assertSame(entry, offsets, []);
        assert.ok(entry.links[0].bytes.equals(nativeRun(offsets, []).files.get('OFFSET-ANIMATION.EPS')));
        assert.match(entry.reason, /^tamsel: offset-animation\.gif: the EPS holds image 4 of 4 alone, 10 x 10 .*--frame=1 draws the screen/);
        assert.equal(await page.$eval('#results pre.reason', (pre) => pre.className), 'reason note');
        assert.deepEqual((await shownPictures(page)).map((picture) => picture.size), ['10 × 10 pixels']);
        for (const words of [['--frame=9'], ['--frame=0']]) {
          await choose(page, [offsets], words);
          await convert(page, 1);
          const [refused] = await readResults(page);
          assertSame(refused, offsets, words);
          assert.equal(refused.failed, true, words[0]);
          assert.deepEqual(refused.links, [], words[0]);
        }
        assert.match(nativeRun(offsets, ['--frame=9']).reason, /--frame=9, but the GIF holds 4 images/);
      });

      it('saves a download under the program\'s name', async () => {
        await choose(page, [sample], []);
        await convert(page, 1);
        const saved = fs.readFileSync(await download(browser, page, '#results a[download]', 'SAMPLE.EPS'));
        assert.ok(saved.equals(nativeRun(sample, []).files.get('SAMPLE.EPS')));
      });

      it('gives the program\'s version and its licence, the text in the page', async () => {
        // The first line of `tamsel --version`.
        const version = spawnSync(setting.binary, ['--version'], { encoding: 'utf8' }).stdout.split('\n')[0];
        assert.match(version, /^tamsel \d/);
        assert.equal(await page.$eval('#version', (found) => found.textContent), version);
        const footer = await page.$eval('footer p', (found) => found.textContent.replace(/\s+/g, ' ').trim());
        assert.equal(footer, `${version}, free software under the MIT licence.`);
        await page.click('#show-licence');
        const shown = await page.$eval('#licence', (dialog) => ({ open: dialog.open, text: dialog.querySelector('pre').textContent }));
        assert.deepEqual(shown, { open: true, text: fs.readFileSync(licenceFile, 'utf8').trim() });
        assert.match(shown.text, /^MIT License\n\nCopyright \(c\) 2026 the tamsel developers\n/);
        await page.click('#licence button');
        assert.equal(await page.$eval('#licence', (dialog) => dialog.open), false);
      });

      // Two files of one name, from two folders: the second is renamed in
      // the archive, as a browser renames a second download.
      it('saves "Download all" as one .zip of the files, a repeated name numbered', async () => {
        const again = path.join(tempDir('again'), 'sample.gif');
        fs.copyFileSync(sample, again);
        const other = cases.find((gif) => gif.endsWith('/my.photo.gif'));
        await choose(page, [sample, other, again], ['/P']);
        await convert(page, 3);
        await waitForArchive(page);
        const members = unzip(fs.readFileSync(await download(browser, page, '#all a[download]', 'tamsel-eps.zip')));
        const eps = nativeRun(sample, ['/P']).files.get('SAMPLE.EPS');
        assert.deepEqual([...members.keys()], ['SAMPLE.EPS', 'MY.PHOTO.EPS', 'SAMPLE (2).EPS']);
        assert.ok(members.get('SAMPLE.EPS').equals(eps));
        assert.ok(members.get('SAMPLE (2).EPS').equals(eps));
        assert.ok(members.get('MY.PHOTO.EPS').equals(nativeRun(other, ['/P']).files.get('MY.PHOTO.EPS')));
      });

      // The page reads the first chosen file ahead of the click: what it
      // converts must be the file chosen last, at every click.
      it('converts the file chosen last, at each click', async () => {
        const other = cases.find((gif) => gif.endsWith('/my.photo.gif'));
        await choose(page, [other], []);
        await choose(page, [sample], []);
        await convert(page, 1);
        assertSame((await readResults(page))[0], sample, []);
        await choose(page, [other], ['/P']);
        await convert(page, 1);
        assertSame((await readResults(page))[0], other, ['/P']);
        await convert(page, 1);
        assertSame((await readResults(page))[0], other, ['/P']);
      });

      it('tells the progress of a big file while it converts', async () => {
        await choose(page, [large], []);
        await page.evaluate(() => {
          window.statesSeen = [];
          new MutationObserver(() => {
            const state = document.querySelector('#results .state');
            if (state) window.statesSeen.push(state.textContent);
          }).observe(document.getElementById('results'), { childList: true, subtree: true, characterData: true });
        });
        await convert(page, 1);
        const seen = await page.evaluate(() => window.statesSeen);
        assert.ok(seen.some((text) => /^Converting: \d+ % of the GIF read, [\d.]+ MB written$/.test(text)), seen.join('\n'));
        assertSame((await readResults(page))[0], large, []);
        // Shown smaller, with its own size.
        const [picture] = await shownPictures(page);
        assert.deepEqual([picture.size, picture.width, picture.height], ['4096 × 4096 pixels', 256, 256]);
      });

      it(`converts the 4-megapixel ${BENCH_PHOTO} as the native program does`, async (t) => {
        const { gif, reason } = benchImage(BENCH_PHOTO);
        if (!gif) {
          if (inCi) assert.fail(`the bench image is needed under CI=true: ${reason}`);
          t.skip(`skipped: ${reason}`);
          return;
        }
        for (const switches of combinations(await pageSwitches(page))) {
          await choose(page, [gif], switches);
          await convert(page, 1);
          assertSame((await readResults(page))[0], gif, switches);
        }
      });
    });

    // Last, once every page above has run.
    describe('what the page fetched', () => {
      it('is the page itself and the objects it made, nothing else', () => {
        const page = new URL(server.url).href;
        const foreign = browser.requests.filter((url) => url !== page && url !== fileUrl()
          && !url.startsWith('blob:') && !url.startsWith('data:'));
        assert.deepEqual(foreign, []);
        // Firefox does not report the page it opens from disk, nor blob: URLs;
        // the served page shows that requests are seen at all.
        assert.ok(browser.requests.includes(page));
      });
    });
  });
}
