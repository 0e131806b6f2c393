// Builds the one self-contained page: the template with its style, its
// script, the worker (with fflate before it) and the WebAssembly module
// inlined, and a Content-Security-Policy that lets nothing else run or
// load and no connection be made. The same inputs give the same bytes.
//
//   node web/build-page.mjs MODULE.wasm NODE_MODULES VERSION OUTPUT.html
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const [modulePath, nodeModules, version, outputPath] = process.argv.slice(2);
if (!outputPath) {
  console.error('usage: build-page.mjs MODULE.wasm NODE_MODULES VERSION OUTPUT.html');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const text = (path) => readFileSync(path, 'utf8');

const style = text(join(here, 'page.css'));
const script = text(join(here, 'page.js'));
const worker = text(join(nodeModules, 'fflate', 'umd', 'index.js')) + '\n' + text(join(here, 'worker.js'));
const hash = (source) => "'sha256-" + createHash('sha256').update(source, 'utf8').digest('base64') + "'";
// Inline code runs only where its hash is listed: the page's one script and
// its one style. The worker comes from a blob: URL that the page makes, and
// compiling WebAssembly needs 'wasm-unsafe-eval'.
const policy = ["default-src 'none'", 'script-src ' + hash(script) + " 'wasm-unsafe-eval'", 'style-src ' + hash(style),
                'worker-src blob:', "connect-src 'none'", "img-src 'none'", "form-action 'none'", "base-uri 'none'"]
                   .join('; ');
// Nothing inlined may end its element early.
for (const [name, source] of [['script', script], ['worker', worker], ['style', style]]) {
  if (/<\/(script|style)/i.test(source)) throw new Error(name + ' holds a closing tag');
}
const values = {
  POLICY: policy,
  STYLE: style,
  SCRIPT: script,
  WORKER: worker,
  MODULE: readFileSync(modulePath).toString('base64'),
  VERSION: version,
};
const page = text(join(here, 'page.html')).replace(/@([A-Z]+)@/g, (_, key) => {
  if (!(key in values)) throw new Error('the template names @' + key + '@');
  return values[key];
});
writeFileSync(outputPath, page);
