// The browser page against the native program on the same file, side by
// side: in each round the native program (the console program, or a drop
// target, which takes the file's name alone) converts the file to its .rtf,
// then the page converts it in chromium (from the file chosen to its
// document ready to download), in alternating order. While the page
// converts, the resident memory of chromium's largest renderer (the page's,
// where its worker runs too) is sampled every 10 ms; the finished document
// is held by the browser's blob store, not by the page. In the same rounds,
// the browser's own floor: the file read through its fastest reader (a
// byte stream read into 8 MiB buffers) and a Blob of the document's size
// built from 4 MiB parts, in the same tab, with nothing translated. Prints
// one line of JSON.
//
//   node bench/page_bench.mjs PAGE.html NODE_MODULES NATIVE_SCRIVLET FILE ROUNDS
import {execFileSync} from 'node:child_process';
import {rmSync, statSync} from 'node:fs';
import {resolve} from 'node:path';
import {performance} from 'node:perf_hooks';
import {pathToFileURL} from 'node:url';

import {launchChromium, rendererKiB} from '../web/chromium.mjs';

const [page, nodeModules, native, file] = process.argv.slice(2, 6).map((argument) => resolve(argument));
const rounds = Number(process.argv[6] || 5);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await launchChromium(nodeModules);
const tab = await (await browser.newContext({acceptDownloads: true})).newPage();
await tab.goto(pathToFileURL(page).href);

const pageRun = async () => {
  const download = tab.waitForEvent('download', {timeout: 600000});
  let peak = 0;
  const sampler = setInterval(() => {
    peak = Math.max(peak, rendererKiB());
  }, 10);
  const start = performance.now();
  await tab.setInputFiles('#files', file);
  const done = await download;
  const seconds = (performance.now() - start) / 1000;
  clearInterval(sampler);
  // The browser may cancel a tab's later automatic downloads; the
  // document was made all the same.
  await done.delete().catch(() => {});
  // The page keeps each document for its link; the next round's must not
  // share the browser's blob store with every one before it.
  await tab.evaluate(() => {
    for (const link of document.querySelectorAll('#results a')) URL.revokeObjectURL(link.href);
    document.getElementById('results').replaceChildren();
  });
  return {seconds, peak};
};

// The floor's own file input, beside the page's: reading the file and
// building the Blob, then saying how long that took from the choice.
await tab.evaluate(() => {
  const input = Object.assign(document.createElement('input'), {type: 'file', id: 'floor', hidden: true});
  document.body.append(input);
  input.addEventListener('change', async () => {
    const reader = input.files[0].stream().getReader({mode: 'byob'});
    let buffer = new ArrayBuffer(8 << 20);
    for (;;) {
      const {value, done} = await reader.read(new Uint8Array(buffer));
      if (done) break;
      buffer = value.buffer;
    }
    const parts = [];
    for (let left = window.floorSize; left > 0; left -= 4 << 20) parts.push(new Uint8Array(Math.min(left, 4 << 20)));
    const blob = new Blob(parts);
    input.value = '';
    window.floorDone(blob.size);
  });
});
const floorRun = async (documentSize) => {
  const done = tab.evaluate((size) => new Promise((resolve) => {
    window.floorSize = size;
    window.floorDone = resolve;
  }), documentSize);
  const start = performance.now();
  await tab.setInputFiles('#floor', file);
  await done;
  return (performance.now() - start) / 1000;
};

const nativeArguments = native.endsWith('scrivlet-drop') ? [file] : ['-', file];
let documentSize = 0;
const nativeRun = () => {
  const start = performance.now();
  execFileSync(native, nativeArguments, {stdio: ['ignore', 'ignore', 'ignore']});
  const seconds = (performance.now() - start) / 1000;
  documentSize = statSync(file + '.rtf').size;
  rmSync(file + '.rtf');
  return seconds;
};

// Untimed: the first runs compile the module, warm the page, and give the
// document's size, the native program's and the page's alike.
await pageRun();
nativeRun();
await floorRun(documentSize);
const pageTimes = [];
const nativeTimes = [];
const floorTimes = [];
let peak = 0;
for (let round = 0; round < rounds; round++) {
  const order = round % 2 ? ['page', 'floor', 'native'] : ['native', 'floor', 'page'];
  for (const which of order) {
    if (which === 'native') {
      nativeTimes.push(nativeRun());
    } else if (which === 'floor') {
      floorTimes.push(await floorRun(documentSize));
    } else {
      const run = await pageRun();
      pageTimes.push(run.seconds);
      peak = Math.max(peak, run.peak);
    }
  }
}
await browser.close();
console.log(JSON.stringify({page: median(pageTimes), native: median(nativeTimes), floor: median(floorTimes),
  peakRendererKiB: peak}));
