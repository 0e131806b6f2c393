// Chromium for the page's test, its picture and its benchmark: the one on
// the PATH (SCRIVLET_CHROMIUM names another), driven by the playwright-core
// installed in NODE_MODULES, never a browser of playwright's own. It runs
// with the flags a closed network needs, and without its sandbox only when
// this runs as root, where it will not start with one.
import {spawnSync} from 'node:child_process';
import {readFileSync, readdirSync} from 'node:fs';
import {createRequire} from 'node:module';
import {join} from 'node:path';

// A package installed in `nodeModules`.
export const requireFrom = (nodeModules, name) => createRequire(join(nodeModules, 'x.js'))(name);

export function chromiumPath() {
  if (process.env.SCRIVLET_CHROMIUM) return process.env.SCRIVLET_CHROMIUM;
  const found = spawnSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).stdout.trim();
  if (!found) throw new Error('no chromium on the PATH (Debian package chromium)');
  return found;
}

export function launchChromium(nodeModules, extraArgs = []) {
  const {chromium} = requireFrom(nodeModules, 'playwright-core');
  return chromium.launch({
    executablePath: chromiumPath(),
    chromiumSandbox: !(process.getuid && process.getuid() === 0),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', ...extraArgs],
  });
}

// The resident memory of chromium's largest renderer, where a page and its
// workers run, in KiB.
export const rendererKiB = () => {
  let largest = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rss = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) largest = Math.max(largest, Number(rss[1]));
    } catch (error) {
      // The process ended while it was read.
    }
  }
  return largest;
};
