// Makes the README's picture of the page: the real page in chromium, with
// the example letter converted in each font, 900 pixels wide.
//
//   node web/screenshot.mjs PAGE.html NODE_MODULES EXAMPLE_FOLDER OUTPUT.png
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

import {launchChromium} from './chromium.mjs';

const [page, nodeModules, examples, output] = process.argv.slice(2).map((argument) => resolve(argument));
if (process.argv.length !== 6) {
  console.error('usage: screenshot.mjs PAGE.html NODE_MODULES EXAMPLE_FOLDER OUTPUT.png');
  process.exit(2);
}
const browser = await launchChromium(nodeModules, ['--font-render-hinting=none']);
const context = await browser.newContext({acceptDownloads: true, viewport: {width: 900, height: 760},
                                          deviceScaleFactor: 1});
const tab = await context.newPage();
await tab.goto(pathToFileURL(page).href);
for (const font of ['times', 'courier']) {
  await tab.check(`input[value="${font}"]`);
  const download = tab.waitForEvent('download');
  await tab.setInputFiles('#files', join(examples, 'letter.txt'));
  await download;
}
await tab.screenshot({path: output});
await browser.close();
