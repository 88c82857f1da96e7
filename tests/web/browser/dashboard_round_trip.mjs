// A demo dashboard moved between two installations in Debian's Chromium: from
// the first, "Comercial" is exported to its file and two others to one .zip;
// the second, which had no dashboards, imports the file as a copy and shows
// the same numbers; then the copy, exported there with "Exporta ID ?" and its
// title changed in the file, is imported in place: the report names each
// object, and the dashboard and its menu option carry the new title.
// Usage: node dashboard_round_trip.mjs <first url> <second url> <user> <password> <download folder> [screenshot folder]
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { launch, login, openOption } from './steps.mjs';

const [origem, destino, user, password, pasta, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];

async function pagina(url) {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 }, acceptDownloads: true });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);
  return page;
}

// The texts of the dashboard's cards once every widget has loaded, in their order on the page.
async function cartoes(page, nome) {
  await openOption(page, 'Dashboards', nome);
  const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
  await tela.locator('[data-atualizado]', { hasText: 'Atualizado às' }).waitFor({ timeout: 30000 });
  await page.waitForFunction(() => [...document.querySelectorAll('.vbi-tab-pane.active .vbi-dash .vbi-widget')]
    .every((w) => vbi.widgets.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'), null, { timeout: 30000 });
  const estados = await page.evaluate(() =>
    [...document.querySelectorAll('.vbi-tab-pane.active .vbi-dash .vbi-widget')].map((w) => vbi.widgets.estado(w.id)));
  assert.ok(!estados.includes('erro'), `${nome}: ${estados}`);
  assert.equal(await tela.locator('[data-titulo]').innerText(), nome);
  return tela.locator('.vbi-widget[data-widget="card"]').allInnerTexts();
}

async function exportacao(page) {
  await openOption(page, 'Configuração', 'Exportação/Importação');
  const tela = page.locator('.vbi-tab-pane.active');
  await tela.getByText('Telas disponíveis').waitFor();
  return tela;
}

// Ticks the dashboards named, presses "Exporta Dashboard" and keeps the download.
async function exporta(page, tela, nomes, exportaId) {
  for (const nome of nomes) await tela.locator('tr', { has: page.getByRole('cell', { name: nome, exact: true }) }).locator('input[type=checkbox]').check();
  await tela.getByLabel('Exporta ID ?').setChecked(exportaId);
  const [download] = await Promise.all([page.waitForEvent('download'), tela.getByRole('button', { name: 'Exporta Dashboard' }).click()]);
  const arquivo = path.join(pasta, download.suggestedFilename());
  await download.saveAs(arquivo);
  return arquivo;
}

// Uploads the file and answers the alert box's text once it is closed.
async function importa(page, tela, arquivo) {
  await tela.locator('[data-arquivo]').setInputFiles(arquivo);
  const caixa = page.locator('.swal2-popup');
  await caixa.waitFor({ timeout: 30000 });
  const texto = await caixa.locator('.swal2-html-container').innerText();
  if (shots) await page.screenshot({ path: `${shots}/importacao-${path.basename(arquivo, '.txt')}.png` });
  await caixa.locator('.swal2-confirm').click();
  await caixa.waitFor({ state: 'detached' });
  return texto;
}

try {
  const primeira = await pagina(origem);
  const numeros = await cartoes(primeira, 'Comercial');
  assert.ok(numeros.filter((t) => /\d/.test(t)).length >= 2, numeros.join(' | '));  // the two figures; the search card has none
  let tela = await exportacao(primeira);
  const arquivo = await exporta(primeira, tela, ['Comercial'], false);
  assert.equal(path.basename(arquivo), 'Comercial.txt');
  // Several ticks, one archive; the ticks are cleared by the list coming back.
  await primeira.reload();
  tela = await exportacao(primeira);
  const zip = await exporta(primeira, tela, ['Produção', 'Armazenagem'], false);
  assert.equal(path.basename(zip), 'Dashboards.zip');

  const segunda = await pagina(destino);
  tela = await exportacao(segunda);
  assert.equal(await tela.locator('tbody tr').count(), 0);
  const copia = await importa(segunda, tela, arquivo);
  assert.match(copia, /^Dashboard importada: Comercial \(ID \d+\)\. Ela já está no menu Dashboards para você\.$/);
  await tela.locator('tr', { hasText: 'Comercial' }).waitFor();
  await segunda.reload();  // the menu with the new option
  assert.deepEqual(await cartoes(segunda, 'Comercial'), numeros);
  if (shots) await segunda.screenshot({ path: `${shots}/importacao-copia.png` });

  tela = await exportacao(segunda);
  const emLugar = path.join(pasta, 'Comercial revisado.txt');
  const conteudo = JSON.parse(await readFile(await exporta(segunda, tela, ['Comercial'], true), 'ascii'));
  assert.notEqual(conteudo.IDEXPORTA, '0');
  conteudo.DESCRICAO = 'Comercial revisado';
  conteudo.CADCATEGORIA[0].IDEXPORTA = '987654321';  // gone from this installation
  await writeFile(emLugar, JSON.stringify(conteudo));
  const relato = (await importa(segunda, tela, emLugar)).split('\n');
  assert.equal(relato[0], 'Dashboard atualizada.');
  assert.ok(relato.includes('CADCATEGORIA 987654321: não encontrado, não atualizado'), relato.join('\n'));
  assert.ok(relato.includes(`CADDASHBOARD ${conteudo.ID}: atualizado ("Comercial" para "Comercial revisado")`), relato.join('\n'));
  assert.ok(relato.some((l) => /^CADINDICADOR \d+: atualizado$/.test(l)), relato.join('\n'));
  await tela.locator('tr', { hasText: 'Comercial revisado' }).waitFor();
  if (shots) {
    await segunda.setViewportSize({ width: 360, height: 780 });
    await segunda.screenshot({ path: `${shots}/exportacao-360.png` });
    await segunda.setViewportSize({ width: 1366, height: 900 });
  }
  await segunda.reload();
  assert.deepEqual(await cartoes(segunda, 'Comercial revisado'), numeros);
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
