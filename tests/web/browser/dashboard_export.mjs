// A demo dashboard's widgets taken to spreadsheets in Debian's Chromium: the
// widget menu on a right click, "Exportar excel" on a chart (.xls) and its
// ".xlsx" too, "Exportar excel" on a table (.xlsx); each download is saved
// in the given folder under the name the browser was offered.
// Usage: node dashboard_export.mjs <server url> <user> <password> <download folder> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, openOption } from './steps.mjs';

const [url, user, password, pasta, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 }, acceptDownloads: true });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);
  await openOption(page, 'Dashboards', 'Comercial');
  const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
  await tela.locator('[data-atualizado]', { hasText: 'Atualizado às' }).waitFor({ timeout: 30000 });
  await page.waitForFunction(() => [...document.querySelectorAll('.vbi-tab-pane.active .vbi-dash .vbi-widget')]
    .every((w) => window.vbi.widgets?.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'));
  await page.locator('#vbi-loading').waitFor({ state: 'hidden' });

  async function exporta(kind, item, esperado) {
    const widget = tela.locator(`.vbi-widget[data-widget="${kind}"]`).first();
    await widget.click({ button: 'right', position: { x: 40, y: 12 } });
    const menu = page.locator('.vbi-widget-menu');
    await menu.waitFor();
    const itens = await menu.locator('[role="menuitem"]').allInnerTexts();
    assert.deepEqual(itens, kind === 'table' ? ['Exportar excel'] : ['Exportar excel', 'Exportar excel (.xlsx)']);
    if (shots) await page.screenshot({ path: `${shots}/dashboard-export-menu-${kind}.png` });
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      menu.getByRole('menuitem', { name: item, exact: true }).click(),
    ]);
    const nome = download.suggestedFilename();
    assert.ok(nome.endsWith(esperado), nome);
    await download.saveAs(`${pasta}/${nome}`);
    await menu.waitFor({ state: 'detached' });
  }
  await exporta('chart', 'Exportar excel', '.xls');
  await exporta('chart', 'Exportar excel (.xlsx)', '.xlsx');
  await exporta('table', 'Exportar excel', '.xlsx');
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
