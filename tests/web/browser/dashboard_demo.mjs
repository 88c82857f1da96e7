// The demo company's dashboards as a user opens them from the menu in Debian's
// Chromium: every widget loads (none left loading, none in error).
// Usage: node dashboard_demo.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, openOption } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 } });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);
  for (const nome of ['Comercial', 'Produção', 'Armazenagem']) {
    await openOption(page, 'Dashboards', nome);
    const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
    await tela.waitFor();
    // The time of the last refresh is written once every query landed.
    await tela.locator('[data-atualizado]', { hasText: 'Atualizado às' }).waitFor({ timeout: 30000 });
    await page.waitForFunction(() => [...document.querySelectorAll('.vbi-tab-pane.active .vbi-dash .vbi-widget')]
      .every((w) => vbi.widgets.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'));
    const estados = await page.evaluate(() =>
      [...document.querySelectorAll('.vbi-tab-pane.active .vbi-dash .vbi-widget')].map((w) => vbi.widgets.estado(w.id)));
    assert.ok(!estados.includes('erro'), `${nome}: ${estados}`);
    assert.match(await tela.locator('[data-faixa]').innerText(), /\S/);
    await page.locator('#vbi-loading').waitFor({ state: 'hidden' });
    if (shots) await page.screenshot({ path: `${shots}/dashboard-demo-${nome}.png` });
  }
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
