// An analyst's path through the catalogue screens in Debian's Chromium: create
// a category, create a query over the demo sales table, write and run its SQL
// in the editor, load, type and reorder its fields, save, test it from the
// catalogue, and reopen the editor to find everything as left.
// Usage: node query_catalogue.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, alertSays } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);
const SQL = "SELECT R.NOME_REGIAO AS regiao, SUM(V.VALOR_TOTAL) AS TOTAL, COUNT(*) AS NOTAS\n" +
            "FROM VENDAS V, REGIOES R\n" +
            "WHERE R.ID_REGIAO = V.ID_REGIAO\n" +
            "AND V.DATA_VENDA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2025-01-01')\n" +
            "GROUP BY R.NOME_REGIAO ORDER BY 2 DESC";

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.on('pageerror', (e) => errors.push(e.message));
  const growlSays = async (text) => {
    const growl = page.locator('.notyf__toast', { hasText: text }).last();
    await growl.waitFor();
    return growl;
  };
  const shot = async (name) => { if (shots) await page.screenshot({ path: `${shots}/${name}.png` }); };

  await login(page, url, user, password);
  const openOption = async (caption) => {
    await page.locator('.vbi-tree-node', { hasText: 'Cadastros' }).click();
    await page.locator('.vbi-tree-option', { hasText: caption }).click();
    await page.locator('.vbi-tab-pane.active .vbi-cadastro').waitFor();
    return page.locator('.vbi-tab-pane.active');
  };

  // --- categories ---------------------------------------------------------
  const categorias = await openOption('Categoria');
  await categorias.getByText('Cadastro de Categorias').waitFor();
  const descricao = categorias.locator('input[name=DESCRICAO]');
  assert.ok(await descricao.isDisabled(), 'the record field is closed while browsing');
  assert.ok(await categorias.getByRole('button', { name: 'Salvar' }).isDisabled());
  await categorias.getByRole('button', { name: 'Novo' }).click();
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active input[name=DESCRICAO]').disabled);
  assert.ok(await categorias.getByRole('button', { name: 'Novo' }).isDisabled(), '"Novo" is closed while inserting');
  await descricao.fill('Exportação de Grãos');
  await categorias.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  await categorias.locator('.tabulator-row', { hasText: 'Exportação de Grãos' }).waitFor();
  // The filter compares the upper-cased name with the text as typed.
  const filtro = categorias.locator('.tabulator-header-filter input');
  await filtro.fill('EXPORTA');
  await page.waitForFunction(() => document.querySelectorAll('.vbi-tab-pane.active .tabulator-row').length === 1);
  await filtro.fill('exporta');
  await page.waitForFunction(() => document.querySelectorAll('.vbi-tab-pane.active .tabulator-row').length === 0);
  await filtro.fill('');
  await page.waitForFunction(() => document.querySelectorAll('.vbi-tab-pane.active .tabulator-row').length > 1);
  await shot('categorias');

  // --- the query catalogue --------------------------------------------------
  const consultas = await openOption('Consultas');
  await consultas.getByText('Consultas Cadastradas').waitFor();
  await consultas.getByRole('button', { name: 'Alterar consulta' }).waitFor();
  assert.ok(await consultas.getByRole('button', { name: 'Alterar consulta' }).isDisabled(), 'no query clicked yet');
  await consultas.getByRole('button', { name: 'Novo' }).click();
  await consultas.locator('input[name=DESCRICAO]').fill('Vendas por região');
  // The category drop-down matches any part of the name.
  await consultas.locator('.ts-control').click();
  await page.keyboard.type('de Gr');
  await page.locator('.ts-dropdown .option', { hasText: 'Exportação de Grãos' }).click();
  await consultas.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  const linha = consultas.locator('.tabulator-row', { hasText: 'Vendas por região' });
  await linha.locator('.tabulator-cell').first().click();
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active [data-alterar]').disabled);
  const visor = () => page.evaluate(() => document.querySelector('.vbi-tab-pane.active [data-visor-sql]').vbiEditor.getValue());
  assert.equal(await visor(), 'Preview da consulta');

  // --- the editor ---------------------------------------------------------
  await consultas.getByRole('button', { name: 'Alterar consulta' }).click();
  const janela = page.locator('.vbi-window-maximised');
  await janela.waitFor();
  assert.equal(await janela.locator('.vbi-window-title').innerText(), 'Criação de consultas');
  await janela.getByText('Vendas por região').first().waitFor();
  await janela.locator('.vbi-sql-editor .CodeMirror').click();
  await page.keyboard.insertText(SQL);
  assert.ok(await janela.locator('.vbi-sql-editor .cm-keyword').count() > 3, 'the SQL is coloured');
  await janela.getByRole('button', { name: 'Executar SQL' }).click();
  await growlSays('Comando executado!');
  await janela.getByText('Resultado da consulta (50 registros)').waitFor();
  const resultado = janela.locator('[data-resultado]');
  await page.waitForFunction(() => document.querySelectorAll('.vbi-window [data-resultado] .tabulator-row').length === 8);
  assert.deepEqual(await resultado.locator('.tabulator-col-title').allInnerTexts(), ['REGIAO', 'TOTAL', 'NOTAS']);
  await shot('editor-resultado');

  await janela.getByRole('tab', { name: 'Lista Campos' }).click();
  await janela.getByRole('button', { name: 'Carrega campos' }).click();
  const campos = janela.locator('[data-lista-campos]');
  await page.waitForFunction(() => document.querySelectorAll('.vbi-window [data-lista-campos] .tabulator-row').length === 3);
  const linhaCampo = (nome) => campos.locator('.tabulator-row', { has: page.locator(`.tabulator-cell[tabulator-field=CAMPO]:text-is("${nome}")`) });
  const tipos = { REGIAO: ['Região', 'texto'], TOTAL: ['Total vendido (R$)', 'numero'], NOTAS: ['Notas fiscais', 'inteiro'] };
  for (const [campo, [rotulo, tipo]] of Object.entries(tipos)) {
    await linhaCampo(campo).locator('.tabulator-cell[tabulator-field=DESC_CAMPO]').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(rotulo);
    await page.keyboard.press('Enter');
    await linhaCampo(campo).locator('.tabulator-cell[tabulator-field=TIPO_CAMPO]').click();
    await page.locator('.tabulator-edit-list-item', { hasText: tipo }).click();
  }

  // NOTAS dragged by its handle onto the first row.
  const alvo = await campos.locator('.tabulator-row').first().boundingBox();
  const pegador = await linhaCampo('NOTAS').locator('.tabulator-row-handle').boundingBox();
  await page.mouse.move(pegador.x + pegador.width / 2, pegador.y + pegador.height / 2);
  await page.mouse.down();
  await page.waitForTimeout(400);  // a press held this long is a drag, not a click
  for (let i = 1; i <= 10; i++)
    await page.mouse.move(pegador.x + pegador.width / 2, pegador.y + (alvo.y + 3 - pegador.y) * i / 10);
  await page.mouse.up();
  await page.waitForFunction(() => {
    const first = document.querySelector('.vbi-window [data-lista-campos] .tabulator-row .tabulator-cell[tabulator-field=CAMPO]');
    return first && first.textContent === 'NOTAS';
  });
  await shot('editor-campos');

  await janela.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  await janela.locator('.vbi-window-close').click();
  await janela.waitFor({ state: 'detached' });

  // --- back in the catalogue: the viewer shows the SQL, the test run passes ---
  await linha.locator('.tabulator-cell').first().click();
  await page.waitForFunction(() => document.querySelector('.vbi-tab-pane.active [data-visor-sql]').vbiEditor.getValue().startsWith('SELECT'));
  assert.equal(await visor(), SQL);
  assert.ok(await consultas.locator('.vbi-sql-visor .cm-keyword').count() > 3, 'the viewer colours the SQL');
  await linha.locator('[data-click=testaConsulta]').click();
  await growlSays('Comando executado!');
  await shot('consultas');

  // --- reopened, the editor shows everything as it was left ------------------
  await consultas.getByRole('button', { name: 'Alterar consulta' }).click();
  await janela.waitFor();
  const texto = await page.evaluate(() => document.querySelector('.vbi-window [data-editor-sql]').vbiEditor.getValue());
  assert.equal(texto, SQL);
  await janela.getByRole('tab', { name: 'Lista Campos' }).click();
  await page.waitForFunction(() => document.querySelectorAll('.vbi-window [data-lista-campos] .tabulator-row').length === 3);
  const lidas = await campos.locator('.tabulator-row').evaluateAll((rows) => rows.map((r) =>
    ['CAMPO', 'DESC_CAMPO', 'TIPO_CAMPO'].map((f) => r.querySelector(`[tabulator-field=${f}]`).textContent).join('|')));
  assert.deepEqual(lidas, ['NOTAS|Notas fiscais|inteiro', 'REGIAO|Região|texto', 'TOTAL|Total vendido (R$)|numero']);
  await janela.locator('.vbi-window-close').click();

  assert.deepEqual(errors, [], 'no script errors on the page');
  console.log('query catalogue path: ok');
} finally {
  await browser.close();
}
