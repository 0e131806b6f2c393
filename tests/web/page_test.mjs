// The browser page in Debian's chromium, driven by playwright-core: every
// document it gives must be byte for byte the native program's, from a
// static host and from file://, and it must make no request but for
// itself.
//
//   node tests/web/page_test.mjs PAGE.html NATIVE_SCRIVLET NODE_MODULES
//
// Chromium is launched as web/chromium.mjs says: the one on the PATH, never
// one downloaded.
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {closeSync, createReadStream, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

import {launchChromium, rendererKiB, requireFrom} from '../../web/chromium.mjs';

const [pagePath, native, nodeModules] = process.argv.slice(2).map((argument) => resolve(argument));
if (process.argv.length !== 5) {
  console.error('usage: page_test.mjs PAGE.html NATIVE_SCRIVLET NODE_MODULES');
  process.exit(2);
}
const fflate = requireFrom(nodeModules, 'fflate');
const here = dirname(fileURLToPath(import.meta.url));

const PROBLEM_CHANGED = (name) => 'Could not read ' + name + ': it changed after it was chosen, or this browser ' +
                                  'may not read it; choose it again.';
const PROBLEM_GONE = (name) => 'Could not read ' + name + ': it was moved or deleted after it was chosen; choose it ' +
                               'again where it is now.';
const PROBLEM_FOLDER = (name) => name + ' is a folder: open it and drop the files in it.';
const PROBLEM_NO_WASM = 'This browser cannot run the conversion: it needs WebAssembly with SIMD, which current ' +
                        'Chrome, Edge, Firefox and Safari (16.4 and later) have.';

const work = mkdtempSync(join(tmpdir(), 'scrivlet-page-'));
const failures = [];
const check = (holds, what) => {
  if (!holds) failures.push(what);
  console.log((holds ? 'ok   ' : 'FAIL ') + what);
};

// The native program's document of a file, read as standard input, in a font.
const nativeDocument = (path, courier) => {
  const input = openSync(path, 'r');
  try {
    return execFileSync(native, [courier ? '-cI' : '-I'], {stdio: [input, 'pipe', 'pipe'], maxBuffer: 1 << 30});
  } finally {
    closeSync(input);
  }
};

// The page alone, at /scrivlet.html; any other request is recorded.
const serve = () => new Promise((resolve) => {
  const strays = [];
  const server = createServer((request, response) => {
    if (request.url === '/scrivlet.html') {
      response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      response.end(readFileSync(pagePath));
    } else {
      strays.push(request.url);
      response.writeHead(404);
      response.end();
    }
  });
  server.listen(0, '127.0.0.1', () => resolve({server, strays, url: `http://127.0.0.1:${server.address().port}/scrivlet.html`}));
});

// A page open at `url`, with every request it makes recorded.
async function openPage(browser, url, beforeLoad) {
  const context = await browser.newContext({acceptDownloads: true});
  const page = await context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => failures.push('the page threw ' + error.message));
  if (beforeLoad) await page.addInitScript(beforeLoad);
  await page.goto(url);
  return {page, context, requests};
}

// What the page makes of `paths` picked with its button in a font: the one
// download it gives (a document, or the .zip of several), as bytes.
async function pickAndDownload(page, paths, courier, reading = 'as-written') {
  await page.check(courier ? 'input[value="courier"]' : 'input[value="times"]');
  await page.check(`input[value="${reading}"]`);
  const download = page.waitForEvent('download', {timeout: 120000});
  const chooser = page.waitForEvent('filechooser');
  await page.click('#choose');
  await (await chooser).setFiles(paths);
  const done = await download;
  const saved = join(work, 'download-' + Date.now());
  await done.saveAs(saved);
  return {name: done.suggestedFilename(), path: saved};
}

const unzipped = (path) => {
  const entries = fflate.unzipSync(readFileSync(path));
  return new Map(Object.entries(entries).map(([name, bytes]) => [name, Buffer.from(bytes)]));
};

const sameBytes = (a, b) => Buffer.compare(a, b) === 0;

const problemsShown = async (page) =>
  (await page.locator('#problems li').allTextContents()).map((text) => text.trim());

async function inputsInBothFonts(page, label) {
  const folder = join(work, 'inputs');
  const names = readdirSync(folder).sort();
  for (const courier of [false, true]) {
    const {name, path} = await pickAndDownload(page, names.map((n) => join(folder, n)), courier);
    const documents = unzipped(path);
    const wrong = names.filter((n) => !sameBytes(documents.get(n + '.rtf') || Buffer.alloc(0),
                                                  nativeDocument(join(folder, n), courier)));
    check(name === 'scrivlet-documents.zip' && documents.size === names.length && wrong.length === 0,
          `${label}: ${names.length} inputs in ${courier ? 'Courier' : 'Times-Roman'}, one .zip, every document` +
          ` the native one's` + (wrong.length ? ` (not: ${wrong.slice(0, 5).join(', ')})` : ''));
  }
}

async function oneFileAndAnEmptyOne(page, label) {
  const text = join(work, 'notes.txt');
  writeFileSync(text, 'Dear {Ada},\r\n\tC:\\notes caf\x8e\r\nend');
  const empty = join(work, 'empty.txt');
  writeFileSync(empty, '');
  for (const [path, courier] of [[text, true], [empty, false]]) {
    const {name, path: saved} = await pickAndDownload(page, [path], courier);
    const document = readFileSync(saved);
    check(name === path.split('/').pop() + '.rtf' && sameBytes(document, nativeDocument(path, courier)),
          `${label}: ${name} alone is downloaded as the native document (${document.length} bytes)`);
  }
}

async function droppedFilesAndAFolder(page) {
  await page.check('input[value="times"]');
  await page.check('input[value="as-written"]');
  const download = page.waitForEvent('download');
  // A real drop, with the files the test makes in the page.
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['one\r\n{1}'], 'one.txt'));
    transfer.items.add(new File(['two\ttabs\f'], 'two.txt'));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true,
                                                                         cancelable: true}));
  });
  const saved = join(work, 'dropped.zip');
  await (await download).saveAs(saved);
  const documents = unzipped(saved);
  const one = join(work, 'one.txt');
  const two = join(work, 'two.txt');
  writeFileSync(one, 'one\r\n{1}');
  writeFileSync(two, 'two\ttabs\f');
  check(sameBytes(documents.get('one.txt.rtf'), nativeDocument(one, false)) &&
            sameBytes(documents.get('two.txt.rtf'), nativeDocument(two, false)),
        'two files dropped on the page come as one .zip of the native documents');
  // A folder dropped: what the browser hands over for one, a directory entry.
  await page.evaluate(() => {
    const folder = {kind: 'file', webkitGetAsEntry: () => ({isDirectory: true, name: 'letters'}), getAsFile: () => null};
    const drop = new Event('drop', {bubbles: true, cancelable: true});
    Object.defineProperty(drop, 'dataTransfer', {value: {items: [folder]}});
    document.getElementById('drop').dispatchEvent(drop);
  });
  const shown = await problemsShown(page);
  check(shown.length === 1 && shown[0] === PROBLEM_FOLDER('letters'), 'a folder dropped gets its line: ' + shown);
}

// Files dropped on the page, made in it from {name: text}, in Times-Roman.
async function dropFiles(page, files, reading = 'as-written') {
  await page.check('input[value="times"]');
  await page.check(`input[value="${reading}"]`);
  await page.evaluate((files) => {
    const transfer = new DataTransfer();
    for (const [name, text] of files) transfer.items.add(new File([text], name));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true,
                                                                         cancelable: true}));
  }, files);
}

const nativeOfText = (name, text) => {
  const path = join(work, name);
  writeFileSync(path, text);
  return nativeDocument(path, false);
};

async function twoFilesOfOneName(page) {
  const download = page.waitForEvent('download');
  await dropFiles(page, [['tabs.txt', 'first\tfolder'], ['tabs.txt', 'second\tfolder'], ['tabs', 'no dot']]);
  const saved = join(work, 'same-names.zip');
  await (await download).saveAs(saved);
  const documents = unzipped(saved);
  check([...documents.keys()].join(', ') === 'tabs.txt.rtf, tabs (2).txt.rtf, tabs.rtf' &&
            sameBytes(documents.get('tabs.txt.rtf'), nativeOfText('first.txt', 'first\tfolder')) &&
            sameBytes(documents.get('tabs (2).txt.rtf'), nativeOfText('second.txt', 'second\tfolder')),
        'two files of one name dropped together: each its own entry in the .zip (' +
            [...documents.keys()].join(', ') + ')');
}

// A worker script changed before the page starts it: `prefix` runs first.
const workerPrefixed = (prefix) => `(() => {
  const PageBlob = Blob;
  globalThis.Blob = function(parts, options) {
    const script = options && options.type === 'text/javascript';
    return new PageBlob(script ? [${JSON.stringify(prefix)}, ...parts] : parts, options);
  };
})()`;

async function aWorkerThatDies(browser, url) {
  // The worker dies on crash.txt, before converting it.
  const {page, context} = await openPage(browser, url, workerPrefixed(
      'addEventListener("message", (event) => { if (event.data.file && event.data.file.name === "crash.txt") {' +
      ' event.stopImmediatePropagation(); setTimeout(() => { throw new Error("boom"); }, 0); } });\n'));
  const download = page.waitForEvent('download');
  await dropFiles(page, [['crash.txt', 'never'], ['after.txt', 'after {it}']]);
  const saved = join(work, 'after-a-death.zip');
  await (await download).saveAs(saved).catch(() => {});
  const shown = await problemsShown(page);
  const names = await page.locator('#results .name').allTextContents();
  const states = await page.locator('#results .state').allTextContents();
  let after = null;
  try {
    after = unzipped(saved).get('after.txt.rtf') || null;
  } catch (error) {
    after = null;
  }
  const downloaded = after || readFileSync(saved);
  check(shown.length === 1 && shown[0] === 'Could not convert crash.txt: the converter stopped (Uncaught Error: boom).' &&
            states[0] === 'not converted' && names[1] === 'after.txt' &&
            sameBytes(downloaded, nativeOfText('after.txt', 'after {it}')),
        'a worker that dies: its file gets its line, and a new worker converts the next: ' + shown.join(' | '));
  await context.close();
}

async function aConverterThatCannotStart(browser, url) {
  const {page, context} = await openPage(browser, url, workerPrefixed(
      'WebAssembly.Module = function() { throw new TypeError("no module here"); };\n'));
  await page.locator('#choose:disabled').waitFor();
  await dropFiles(page, [['a.txt', 'a']]);
  await page.waitForTimeout(200);
  const shown = await problemsShown(page);
  const rows = await page.locator('#results > li').count();
  check(shown.length === 1 && shown[0] === 'The converter could not start: TypeError: no module here.' && rows === 0,
        'a converter that cannot start: one line, no button, and no file taken: ' + shown.join(' | '));
  await context.close();
}

// The page in a phone's window and in a wide one, with a long name
// converted: nothing wider than the window, and the choices before the
// place to drop. The screenshots are left beside the page.
async function fitsTheWindow(browser, url) {
  for (const width of [360, 1280]) {
    const context = await browser.newContext({acceptDownloads: true, viewport: {width, height: 800}});
    const page = await context.newPage();
    await page.goto(url);
    const download = page.waitForEvent('download');
    await dropFiles(page, [['a-letter-to-the-parish-council-about-the-hall-in-december-2026.txt',
                            'Zażółć gęślą jaźń — Łódź, Gdańsk, Wrocław, Kraków, Poznań, 日本語, Ελληνικά\r\n']],
                    'as-saved');
    await download;
    const layout = await page.evaluate(() => {
      const wide = [...document.querySelectorAll('body *')].filter((element) =>
          element.getBoundingClientRect().right > window.innerWidth + 0.5);
      const fieldset = document.querySelector('fieldset');
      const drop = document.getElementById('drop');
      const row = document.querySelector('#results > li').getBoundingClientRect();
      const detail = document.querySelector('#results .detail').getBoundingClientRect();
      return {scroll: document.documentElement.scrollWidth, inner: window.innerWidth,
              wide: wide.map((element) => element.tagName + (element.className ? '.' + element.className : '')),
              choicesFirst: fieldset.getBoundingClientRect().bottom <= drop.getBoundingClientRect().top,
              detailShare: detail.width / row.width};
    });
    await page.screenshot({path: join(dirname(pagePath), `page-${width}.png`), fullPage: true});
    check(layout.scroll <= layout.inner && layout.wide.length === 0 && layout.choicesFirst,
          `${width} px wide: nothing overflows (page ${layout.scroll} px` +
              (layout.wide.length ? `; wider: ${layout.wide.join(', ')}` : '') + '), the font before the drop area');
    check(layout.detailShare > 0.95, `${width} px wide: the row's report takes the row's width ` +
                                         `(${Math.round(layout.detailShare * 100)}%)`);
    await context.close();
  }
}

// Texts as users save them, read as each was saved: every document is the
// one worked out in Python (tests/e2e/letters.py), and each row says how its
// file was read and what its document keeps.
const TIMES_PROLOGUE = readFileSync(join(here, '..', 'texts', 'times-prologue.txt'));
async function lettersAsSaved(page, label) {
  const folder = join(work, 'letters');
  const names = readdirSync(folder).filter((n) => !n.endsWith('.body') && !n.endsWith('.said')).sort();
  const {path} = await pickAndDownload(page, names.map((n) => join(folder, n)), false, 'as-saved');
  const documents = unzipped(path);
  const expected = (n) => Buffer.concat([TIMES_PROLOGUE, readFileSync(join(folder, n + '.body')), Buffer.from('}')]);
  const wrong = names.filter((n) => !sameBytes(documents.get(n + '.rtf') || Buffer.alloc(0), expected(n)));
  check(documents.size === names.length && wrong.length === 0,
        `${label}: ${names.length} texts read as saved, each document the one worked out from Unicode's data` +
            (wrong.length ? ` (not: ${wrong.join(', ')})` : ''));
  // What each row says, as the converter's lines would: its notes, then the
  // heading of its details and each character kept, each line after its
  // kind.
  const rows = await page.evaluate(() => [...document.querySelectorAll('#results > li')].map((item) => {
    const lines = [...item.querySelectorAll('.notes li')].map((note) => 'note: ' + note.textContent);
    const kept = item.querySelector('.kept');
    if (kept) {
      lines.push('details: ' + kept.querySelector('summary').textContent);
      for (const each of kept.querySelectorAll('li')) lines.push('kept: ' + each.textContent);
    }
    return [item.querySelector('.name').textContent, lines.map((line) => line + '\n').join('')];
  }));
  const words = new Map(rows);
  const unsaid = names.filter((n) => words.get(n) !== readFileSync(join(folder, n + '.said'), 'utf8'));
  check(unsaid.length === 0, `${label}: each row says what to check of its document, and what it keeps` +
                                 (unsaid.length ? ` (not: ${unsaid.map((n) => n + ': ' + words.get(n)).join(' | ')})` : ''));
  // A character of a right-to-left script is isolated, so that its count
  // stays beside it.
  const isolated = await page.evaluate(() => [...document.querySelectorAll('#results .kept li bdi')].every((bdi) =>
      bdi.dir === 'auto'));
  check(isolated, `${label}: each character kept is isolated in its list`);
}

// Texts in many scripts read as saved on the page: LibreOffice reads each
// document back as the text itself, and a reader without Unicode as its
// fallbacks (tests/readers/check_letters.py).
async function readBack(page) {
  const folder = join(work, 'read-back');
  mkdirSync(folder);
  const checker = join(here, '..', 'readers', 'check_letters.py');
  execFileSync('python3', [checker, 'write', folder]);
  const names = readdirSync(folder).sort();
  const {path} = await pickAndDownload(page, names.map((n) => join(folder, n)), false, 'as-saved');
  for (const [name, bytes] of unzipped(path)) writeFileSync(join(folder, name), bytes);
  let said = '';
  let passed = true;
  try {
    said = execFileSync('python3', [checker, 'check', folder, 'the page'], {encoding: 'utf8'});
  } catch (error) {
    said = String(error.stdout);
    passed = false;
  }
  check(passed, said.trim().split('\n').slice(-1)[0]);
  if (!passed) console.log(said);
}

// The same file in each reading: as written it is the native document of
// its bytes; read as saved, as UTF-8 or as Windows-1252, the native
// document of its characters in Mac Roman, as Python's codecs give them.
async function eachReading(page) {
  const path = join(work, 'chere.txt');
  writeFileSync(path, Buffer.from('Chère €\r\n', 'utf8'));
  const mac = join(work, 'chere.mac');
  const recode = (codec) => execFileSync('python3', ['-c', 'import sys; sys.stdout.buffer.write(open(sys.argv[1], ' +
                                                     '"rb").read().decode(sys.argv[2]).encode("mac_roman"))', path, codec]);
  const wrong = [];
  for (const [reading, bytes] of [['as-saved', recode('utf-8')], ['utf-8', recode('utf-8')],
                                  ['windows-1252', recode('cp1252')], ['as-written', readFileSync(path)]]) {
    const {path: saved} = await pickAndDownload(page, [path], false, reading);
    writeFileSync(mac, bytes);
    if (!sameBytes(readFileSync(saved), nativeDocument(mac, false))) wrong.push(reading);
  }
  check(wrong.length === 0, 'one UTF-8 file in each reading gives that reading\'s document' +
                                (wrong.length ? ` (not: ${wrong.join(', ')})` : ''));
}

// Files changed, or deleted, after they were chosen: the browser refuses to
// read each, and the page says which. A browser that reads a file slice by
// slice (without promise integration) still reads a deleted one as it was.
async function severalWithAnUnreadableOne(page, deleted) {
  const big = join(work, 'first.txt');
  writeFileSync(big, Buffer.alloc(40 * 1000 * 1000, 'a line of text\r\n'));
  const changed = join(work, 'changed.txt');
  writeFileSync(changed, 'as it was when chosen\r\n');
  const gone = join(work, 'gone.txt');
  writeFileSync(gone, 'deleted after it was chosen\r\n');
  const last = join(work, 'last.txt');
  writeFileSync(last, 'the last\r\n');
  const chosen = deleted ? [big, changed, gone, last] : [big, changed, last];
  await page.check('input[value="times"]');
  const download = page.waitForEvent('download', {timeout: 120000});
  const chooser = page.waitForEvent('filechooser');
  await page.click('#choose');
  await (await chooser).setFiles(chosen);
  // While the first is converted.
  writeFileSync(changed, 'changed since it was chosen\r\n');
  rmSync(gone);
  const saved = join(work, 'several.zip');
  await (await download).saveAs(saved);
  const documents = unzipped(saved);
  const shown = await problemsShown(page);
  check(documents.size === 2 && sameBytes(documents.get('first.txt.rtf'), nativeDocument(big, false)) &&
            sameBytes(documents.get('last.txt.rtf'), nativeDocument(last, false)),
        `${chosen.length} files, ${deleted ? 'one changed and one deleted' : 'one changed'} after they were` +
            ` chosen: the .zip holds the other two documents (${[...documents.keys()].join(', ')})`);
  const want = deleted ? [PROBLEM_CHANGED('changed.txt'), PROBLEM_GONE('gone.txt')] : [PROBLEM_CHANGED('changed.txt')];
  check(shown.join('\n') === want.join('\n'), 'the ones it could not read get their reasons: ' + shown.join(' | '));
}

const sha256OfFile = (path) => new Promise((resolve) => {
  const hash = createHash('sha256');
  createReadStream(path).on('data', (chunk) => hash.update(chunk)).on('end', () => resolve(hash.digest('hex')));
});

async function aLargeFile(page) {
  const large = join(work, 'large.txt');
  const line = 'the quick brown fox jumps over the lazy dog, {again} and\tagain\r\n';
  writeFileSync(large, Buffer.alloc(200 * 1000 * 1000, line));
  const expected = join(work, 'large.native');
  execFileSync('sh', ['-c', '"$0" -I < "$1" > "$2"', native, large, expected]);
  await page.check('input[value="times"]');
  const download = page.waitForEvent('download', {timeout: 300000});
  const chooser = page.waitForEvent('filechooser');
  await page.click('#choose');
  await (await chooser).setFiles([large]);
  // While it converts: the bar moves, and the page answers a click at once.
  const seen = new Set();
  let slowest = 0;
  for (let i = 0; i < 400; i++) {
    const value = await page.evaluate(() => {
      const bars = document.querySelectorAll('#results progress');
      return bars[bars.length - 1].value;
    });
    if (value >= 1) break;
    seen.add(value);
    const start = Date.now();
    await page.click('input[value="times"]');
    slowest = Math.max(slowest, Date.now() - start);
    await page.waitForTimeout(20);
  }
  const saved = join(work, 'large.rtf');
  await (await download).saveAs(saved);
  const [got, want] = await Promise.all([sha256OfFile(saved), sha256OfFile(expected)]);
  check(seen.size >= 3, `200 MB: the progress bar moved through ${seen.size} values`);
  check(slowest < 1000, `200 MB: the page answered every click while converting, the slowest in ${slowest} ms`);
  check(got === want && statSync(saved).size === statSync(expected).size,
        `200 MB: the document (${statSync(saved).size} bytes) is the native one`);
  rmSync(large);
  rmSync(saved);
  rmSync(expected);
}

// A UTF-8 file of `megabytes`, an accent on every line, read as saved: its
// document (by hash), which must be the native drop target's, and the
// renderer's peak memory while it converts.
async function convertUtf8(page, megabytes) {
  const line = Buffer.from('Chère Madame, ça coûte 5 € — “voilà”, Łódź\r\n', 'utf8');
  const path = join(work, `accented-${megabytes}.txt`);
  writeFileSync(path, Buffer.alloc(Math.floor(megabytes * 1000 * 1000 / line.length) * line.length, line));
  execFileSync(join(dirname(native), 'scrivlet-drop'), [path], {stdio: ['ignore', 'ignore', 'ignore']});
  const expected = path + '.rtf';
  await page.check('input[value="times"]');
  await page.check('input[value="as-saved"]');
  const download = page.waitForEvent('download', {timeout: 300000});
  let peak = 0;
  const sampler = setInterval(() => {
    peak = Math.max(peak, rendererKiB());
  }, 20);
  await page.setInputFiles('#files', path);
  const saved = join(work, `accented-${megabytes}.rtf`);
  await (await download).saveAs(saved);
  clearInterval(sampler);
  const [got, want] = await Promise.all([sha256OfFile(saved), sha256OfFile(expected)]);
  for (const done of [path, expected, saved]) rmSync(done);
  return {same: got === want, peak};
}

// In a browser of its own, so that no other page's renderer is counted.
async function aLargeUtf8File(url) {
  const browser = await launchChromium(nodeModules);
  const {page} = await openPage(browser, url);
  const small = await convertUtf8(page, 2);
  const large = await convertUtf8(page, 200);
  // The renderer's peak is shown, not judged: how much the collector keeps
  // is the browser's, not the page's.
  check(small.same && large.same, '200 MB of UTF-8, read as saved: the document is the native drop target\'s ' +
                                      `(the renderer's peak: ${Math.round(small.peak / 1024)} MiB on 2 MB, ` +
                                      `${Math.round(large.peak / 1024)} MiB on 200 MB)`);
  await browser.close();
}

// A browser whose WebAssembly cannot wait for a promise: the worker the page
// starts has no WebAssembly.Suspending, and reads each slice at once.
const withoutPromiseIntegration = () => {
  const PageBlob = Blob;
  globalThis.Blob = function(parts, options) {
    const script = options && options.type === 'text/javascript';
    return new PageBlob(script ? ['delete WebAssembly.Suspending;\n', ...parts] : parts, options);
  };
};

async function withoutWebAssembly(browser, url) {
  const {page, context} = await openPage(browser, url, () => {
    delete globalThis.WebAssembly;
  });
  const shown = await problemsShown(page);
  check(shown.length === 1 && shown[0] === PROBLEM_NO_WASM && await page.isDisabled('#choose'),
        'a browser without WebAssembly gets its line, and no button to choose files');
  await context.close();
}

async function policyHolds(page, url) {
  // The browser itself refuses a connection and a script from elsewhere.
  const outcome = await page.evaluate(async (target) => {
    const violations = [];
    document.addEventListener('securitypolicyviolation', (event) => violations.push(event.effectiveDirective));
    let fetched = true;
    try {
      await fetch(target);
    } catch (error) {
      fetched = false;
    }
    const script = document.createElement('script');
    script.textContent = 'window.injected = true';
    document.body.append(script);
    await new Promise((resolve) => setTimeout(resolve, 100));
    return {fetched, injected: window.injected === true, violations};
  }, new URL('elsewhere', url).href);
  check(!outcome.fetched && !outcome.injected && outcome.violations.includes('connect-src') &&
            outcome.violations.includes('script-src-elem'),
        'its Content-Security-Policy stops a connection and a script it did not ship: ' + outcome.violations);
}

function onlyThePage(requests, url, label) {
  const others = requests.filter((request) => request !== url && !request.startsWith('blob:'));
  check(others.length === 0, `${label}: no request but the page itself (and its own blob: worker)` +
                             (others.length ? ': ' + others.join(', ') : ''));
}

async function main() {
  execFileSync('python3', [join(here, 'inputs.py'), join(work, 'inputs')]);
  mkdirSync(join(work, 'letters'));
  execFileSync('python3', [join(here, '..', 'e2e', 'letters.py'), join(work, 'letters')]);
  const browser = await launchChromium(nodeModules);
  const {server, strays, url} = await serve();
  try {
    const hosted = await openPage(browser, url);
    await inputsInBothFonts(hosted.page, 'static host');
    await oneFileAndAnEmptyOne(hosted.page, 'static host');
    await droppedFilesAndAFolder(hosted.page);
    await lettersAsSaved((await openPage(browser, url)).page, 'static host');
    await readBack((await openPage(browser, url)).page);
    await eachReading((await openPage(browser, url)).page);
    await severalWithAnUnreadableOne((await openPage(browser, url)).page, true);
    await twoFilesOfOneName((await openPage(browser, url)).page);
    await aWorkerThatDies(browser, url);
    await aConverterThatCannotStart(browser, url);
    await fitsTheWindow(browser, url);
    await aLargeFile((await openPage(browser, url)).page);
    await aLargeUtf8File(url);
    await policyHolds(hosted.page, url);
    onlyThePage(hosted.requests, url, 'static host');
    check(strays.length === 0, 'the static host was asked for nothing but the page' +
                               (strays.length ? ': ' + strays.join(', ') : ''));

    const local = pathToFileURL(pagePath).href;
    const opened = await openPage(browser, local);
    await inputsInBothFonts(opened.page, 'file://');
    await oneFileAndAnEmptyOne(opened.page, 'file://');
    onlyThePage(opened.requests, local, 'file://');

    const older = await openPage(browser, url, withoutPromiseIntegration);
    await inputsInBothFonts(older.page, 'without promise integration');
    await lettersAsSaved((await openPage(browser, url, withoutPromiseIntegration)).page,
                         'without promise integration');
    await severalWithAnUnreadableOne(older.page, false);
    await withoutWebAssembly(browser, url);
  } finally {
    await browser.close();
    server.close();
    rmSync(work, {recursive: true, force: true});
  }
  console.log(failures.length ? `page: ${failures.length} failed` : 'page: every check passed');
  process.exit(failures.length ? 1 : 0);
}

await main();
