// Loads the login page and the main window in Debian's Chromium (a fresh
// profile) and prints, for each, the bytes on the wire (headers included, as
// the browser counts them) and the time until ready (the load event: every
// file of the page fetched and run), with a cold cache (emptied before each
// load) and a warm one; each figure is the median of ROUNDS loads. A bare
// navigation (one small image) is measured the same way, as the floor that
// the machine itself sets.
// Usage: node page_load.mjs <server url> <user> <password>
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const [url, user, password] = process.argv.slice(2);
const ROUNDS = 7;
const GOAL_KB = 150;
const GOAL_MS = 300;

const profile = mkdtempSync(join(tmpdir(), 'vbi-page-load-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
  viewport: { width: 1366, height: 768 },
});
try {
  const page = context.pages()[0] || await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });

  const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const load = async (address, cold) => {
    if (cold) await cdp.send('Network.clearBrowserCache');
    bytes = 0;
    await page.goto(address, { waitUntil: 'load' });
    await page.waitForLoadState('networkidle');  // what comes after the load event counts too
    const ms = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
    return { bytes, ms };
  };
  const measure = async (ready, address = url) => {
    const runs = { cold: [], warm: [] };
    for (let i = 0; i < ROUNDS; i++) {
      for (const kind of ['cold', 'warm']) {
        const run = await load(address, kind === 'cold');
        await ready();
        runs[kind].push(run);
      }
    }
    const figures = {};
    for (const kind of ['cold', 'warm'])
      figures[kind] = { kb: median(runs[kind].map((r) => r.bytes)) / 1024, ms: median(runs[kind].map((r) => r.ms)) };
    return figures;
  };
  const line = (name, f) => console.log(
    `${name}: cold ${f.cold.kb.toFixed(1)} KB, ready in ${f.cold.ms.toFixed(0)} ms; warm ${f.warm.kb.toFixed(1)} KB, ` +
    `${f.warm.ms.toFixed(0)} ms; warm/cold: bytes ${(f.warm.kb / f.cold.kb).toFixed(2)}, time ${(f.warm.ms / f.cold.ms).toFixed(2)}`);

  const bare = await measure(() => {}, new URL('/files/Images/logo.png', url).href);
  line('bare navigation', bare);
  const login = await measure(() => page.locator('input[name=usuario]').waitFor());
  line('login page     ', login);

  await page.locator('input[name=usuario]').fill(user);
  await page.locator('input[name=senha]').fill(password);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.locator('.vbi-main').waitFor();
  const main = await measure(() => page.locator('.vbi-main').waitFor());
  line('main window    ', main);

  console.log(`login page / bare navigation, time: cold ${(login.cold.ms / bare.cold.ms).toFixed(2)}, ` +
              `warm ${(login.warm.ms / bare.warm.ms).toFixed(2)}`);
  console.log(`main window / login page, cold: bytes ${(main.cold.kb / login.cold.kb).toFixed(2)}, ` +
              `time ${(main.cold.ms / login.cold.ms).toFixed(2)}`);
  console.log(`login page, cold, against the goals: bytes ${(login.cold.kb / GOAL_KB).toFixed(2)} of ${GOAL_KB} KB, ` +
              `time ${(login.cold.ms / GOAL_MS).toFixed(2)} of ${GOAL_MS} ms`);
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
