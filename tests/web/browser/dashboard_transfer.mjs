// A dashboard moved through the export screen in Debian's Chromium: ticked and
// exported to its file, then that file uploaded back under a new name, which
// the list then shows; the ticks, their order, "Exporta ID ?" and the new name
// outlive the import and the filters. Screenshots at desktop and phone widths.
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

  // The list follows the import and the filters without losing the ticks, their order or the fields.
  const marca = (nome) => tela.locator('tr', { hasText: nome }).locator('input[type=checkbox]');
  const exportaId = tela.getByLabel('Exporta ID ?');
  assert.ok(await marca('Painel exportado').isChecked(), 'the import keeps the tick');
  await marca('Painel importado').check();
  await exportaId.check();
  const filtro = tela.locator('[data-filtro="DESCRICAO"]');
  for (const texto of ['importado', '']) {
    const filtrada = page.waitForResponse((r) => r.url().endsWith('/filtra'));
    await filtro.fill(texto);
    await filtrada;
    assert.equal(await tela.locator('tbody tr', { hasText: 'Painel exportado' }).count(), texto ? 0 : 1, texto);
  }
  assert.ok(await marca('Painel exportado').isChecked() && await marca('Painel importado').isChecked());
  assert.ok(await exportaId.isChecked());
  assert.equal(await tela.getByLabel('Troca nome da dashboard?').inputValue(), 'Painel importado');
  const id = (nome) => tela.locator('tr', { hasText: nome }).locator('td').nth(1).innerText();
  const pedido = page.waitForRequest((r) => r.url().endsWith('/exporta'));
  const zip = page.waitForEvent('download');
  await tela.getByRole('button', { name: 'Exporta Dashboard' }).click();
  assert.deepEqual((await pedido).postDataJSON().params, { ids: `${await id('Painel exportado')},${await id('Painel importado')}`, exportaId: '1' });
  assert.equal((await zip).suggestedFilename(), 'Dashboards.zip');

  await page.setViewportSize({ width: 390, height: 844 });
  await shot('exportacao-celular');
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
