// A dashboard moved through the export screen in Debian's Chromium: ticked and
// exported to its file, then that file uploaded back under a new name, which
// the list then shows. Screenshots at desktop and phone widths.
// Usage: node dashboard_transfer.mjs <server url> <user> <password> <download folder> [screenshot folder]
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch, login, openOption } from './steps.mjs';

const [url, user, password, pasta, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 }, acceptDownloads: true });
  page.on('pageerror', (e) => errors.push(e.message));
  const shot = async (name) => { if (shots) await page.screenshot({ path: `${shots}/${name}.png` }); };

  await login(page, url, user, password);
  await openOption(page, 'Cadastros', 'Exportação/Importação');  // where the test grants it
  const tela = page.locator('.vbi-tab-pane.active');
  await tela.getByText('Exportação de painéis').waitFor();
  await tela.getByText('Telas disponíveis').waitFor();
  await tela.locator('tr', { hasText: 'Painel exportado' }).locator('input[type=checkbox]').check();
  await shot('exportacao-desktop');

  const baixando = page.waitForEvent('download');
  await tela.getByRole('button', { name: 'Exporta Dashboard' }).click();
  const download = await baixando;
  assert.equal(download.suggestedFilename(), 'Painel exportado.txt');
  const arquivo = path.join(pasta, 'Painel exportado.txt');
  await download.saveAs(arquivo);

  await tela.getByLabel('Troca nome da dashboard?').fill('Painel importado');
  await tela.locator('[data-arquivo]').setInputFiles(arquivo);
  const caixa = page.locator('.swal2-popup', { hasText: 'Dashboard importada: Painel importado' });
  await caixa.waitFor();
  await caixa.locator('.swal2-confirm').click();
  await caixa.waitFor({ state: 'detached' });
  await tela.locator('tr', { hasText: 'Painel importado' }).waitFor();

  await page.setViewportSize({ width: 390, height: 844 });
  await shot('exportacao-celular');
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
