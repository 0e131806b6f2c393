// Makes the README's picture of the page: the real page in chromium, with
// a letter saved in UTF-8, as editors save one today, converted in each
// font, 900 pixels wide.
//
//   node web/screenshot.mjs PAGE.html NODE_MODULES EXAMPLE_FOLDER OUTPUT.png
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

import {launchChromium} from './chromium.mjs';

const [page, nodeModules, examples, output] = process.argv.slice(2).map((argument) => resolve(argument));
if (process.argv.length !== 6) {
  console.error('usage: screenshot.mjs PAGE.html NODE_MODULES EXAMPLE_FOLDER OUTPUT.png');
  process.exit(2);
}
// The example letter, whose bytes are Mac Roman's, as a UTF-8 text with a
// Polish name in it.
const folder = mkdtempSync(join(tmpdir(), 'scrivlet-screenshot-'));
const letter = join(folder, 'letter.txt');
writeFileSync(letter, 'Dear Łukasz,\r\n\r\n\tThe tab, the brace {here} and café survive, and so does Zażółć.\r\n');
void examples;
const browser = await launchChromium(nodeModules, ['--font-render-hinting=none']);
const context = await browser.newContext({acceptDownloads: true, viewport: {width: 900, height: 860},
                                          deviceScaleFactor: 1});
const tab = await context.newPage();
await tab.goto(pathToFileURL(page).href);
for (const font of ['times', 'courier']) {
  await tab.check(`input[value="${font}"]`);
  const download = tab.waitForEvent('download');
  await tab.setInputFiles('#files', letter);
  await download;
}
await tab.screenshot({path: output});
await browser.close();
rmSync(folder, {recursive: true, force: true});
