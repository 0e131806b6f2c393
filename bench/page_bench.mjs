// The browser page against the native program on the same file, side by
// side: in each round the native program (the console program, or a drop
// target, which takes the file's name alone) converts the file to its .rtf,
// then the page converts it in chromium (from the file chosen to its
// document ready to download), in alternating order. While the page
// converts, the resident memory of chromium's largest renderer (the page's,
// where its worker runs too) is sampled every 10 ms; the finished document
// is held by the browser's blob store, not by the page. Prints one line of
// JSON.
//
//   node bench/page_bench.mjs PAGE.html NODE_MODULES NATIVE_SCRIVLET FILE ROUNDS
import {execFileSync} from 'node:child_process';
import {rmSync} from 'node:fs';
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
  await done.delete();
  // The page keeps each document for its link; the next round's must not
  // share the browser's blob store with every one before it.
  await tab.evaluate(() => {
    for (const link of document.querySelectorAll('#results a')) URL.revokeObjectURL(link.href);
    document.getElementById('results').replaceChildren();
  });
  return {seconds, peak};
};

const nativeArguments = native.endsWith('scrivlet-drop') ? [file] : ['-', file];
const nativeRun = () => {
  const start = performance.now();
  execFileSync(native, nativeArguments, {stdio: ['ignore', 'ignore', 'ignore']});
  const seconds = (performance.now() - start) / 1000;
  rmSync(file + '.rtf');
  return seconds;
};

await pageRun();  // untimed: the first run compiles the module and warms the page
nativeRun();
const pageTimes = [];
const nativeTimes = [];
let peak = 0;
for (let round = 0; round < rounds; round++) {
  const order = round % 2 ? ['page', 'native'] : ['native', 'page'];
  for (const which of order) {
    if (which === 'native') {
      nativeTimes.push(nativeRun());
    } else {
      const run = await pageRun();
      pageTimes.push(run.seconds);
      peak = Math.max(peak, run.peak);
    }
  }
}
await browser.close();
console.log(JSON.stringify({page: median(pageTimes), native: median(nativeTimes), peakRendererKiB: peak}));
