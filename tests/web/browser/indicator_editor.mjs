// An analyst's path through the indicator editor in Debian's Chromium: open it
// from the indicator catalogue on a new indicator over a demo query, pick the
// chart type, drag ticked fields onto the series (in the order they were
// ticked) and one onto the groupers, choose the series' kind and colour, turn
// the legend off, give a card a picture, save, reopen and find everything as
// left, then clear the series list.
// Usage: node indicator_editor.mjs <server url> <user> <password> <indicator> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, alertSays } from './steps.mjs';

const [url, user, password, indicador, shots] = process.argv.slice(2);
// A 1 x 1 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  page.on('pageerror', (e) => errors.push(e.message));
  const shot = async (name) => { if (shots) await page.screenshot({ path: `${shots}/${name}.png` }); };

  await login(page, url, user, password);
  await page.locator('.vbi-tree-node', { hasText: 'Cadastros' }).click();
  await page.locator('.vbi-tree-option', { hasText: 'Indicadores' }).click();
  const catalogo = page.locator('.vbi-tab-pane.active');
  await catalogo.locator('.tabulator-row', { hasText: indicador }).waitFor();

  const abreEditor = async () => {
    await catalogo.locator('.tabulator-row', { hasText: indicador }).click();
    await catalogo.getByRole('button', { name: 'Incluir / Alterar Indicadores' }).click();
    const editor = page.locator('.vbi-window .vbi-cria-indicador');
    await editor.waitFor();
    await page.waitForFunction(() => document.querySelectorAll('.vbi-cria-indicador .tabulator').length === 4);
    return editor;
  };
  const linhas = async (editor, lista) =>
    editor.locator(`[data-grid-${lista}] .tabulator-row .tabulator-cell[tabulator-field=CAMPO]`).allInnerTexts();
  const esperaLinhas = async (editor, lista, quantas) =>
    page.waitForFunction(([l, n]) => document.querySelectorAll(`.vbi-cria-indicador [data-grid-${l}] .tabulator-row`).length === n,
                         [lista, quantas]);

  // --- a new indicator: nothing to drop onto until a type is chosen ----------
  let editor = await abreEditor();
  assert.equal(await page.locator('.vbi-window-title').innerText(), 'Criação de indicadores');
  assert.ok(await editor.locator('[data-soltar=series]').evaluate((e) => e.classList.contains('vbi-desabilitada')));
  assert.ok(await editor.locator('[data-aba=grafico]').isDisabled());
  await editor.locator('[data-coluna=TP_INDICADOR]').selectOption('Grafico');
  await page.waitForFunction(() => !document.querySelector('.vbi-cria-indicador [data-aba=grafico]').disabled);
  assert.ok(await editor.locator('[data-aba=card]').isDisabled());
  assert.ok(await editor.locator('[data-coluna=GRAF_LEGEND]').isChecked(), 'becoming a chart ticks the legend');
  await editor.locator('[data-preview]').waitFor({ state: 'attached' });
  assert.equal(await editor.getByRole('button', { name: 'Visualizar Indicador' }).count(), 1);

  // --- ticked fields go over together, in the order they were ticked -------
  const campo = (nome) => editor.locator('[data-grid-campos] .tabulator-row', { hasText: nome });
  await campo('VALOR_TOTAL').locator('.tabulator-cell').first().click();
  await campo('ULTIMA_COMPRA').locator('.tabulator-cell').first().click();
  await campo('SEGMENTO').dragTo(editor.locator('[data-soltar=series]'));  // not ticked: only itself
  await esperaLinhas(editor, 'series', 1);
  await campo('ULTIMA_COMPRA').dragTo(editor.locator('[data-soltar=series]'));
  await esperaLinhas(editor, 'series', 3);
  assert.deepEqual(await linhas(editor, 'series'), ['SEGMENTO', 'VALOR_TOTAL', 'ULTIMA_COMPRA']);
  await campo('CLIENTE').dragTo(editor.locator('[data-soltar=agrupadores]'));
  await esperaLinhas(editor, 'agrupadores', 1);

  // --- the series' kind and colour, the legend off ---------------------------
  await editor.locator('[data-grid-series] .tabulator-row', { hasText: 'VALOR_TOTAL' }).locator('.tabulator-cell[tabulator-field=CAMPO]').click();
  await page.waitForFunction(() => document.querySelector('.vbi-cria-indicador [data-grid-series] .vbi-linha-atual')?.textContent.includes('VALOR_TOTAL'));
  await editor.locator('[data-aba=grafico]').click();
  await editor.locator('[data-tipo-grafico=Colunas]').click();
  await editor.locator('[data-tipo-grafico=Colunas].active').waitFor();
  await editor.locator('[data-paleta=serie] [data-cor=EA4335]').click();
  await editor.locator('[data-paleta=serie] [data-cor=EA4335].active').waitFor();
  // The legend's click is held on its way: the "Salvar" clicked right after it must still find it applied.
  const legenda = '**/campoAlterado';
  await page.route(legenda, async (route) => { await new Promise((r) => setTimeout(r, 800)); await route.continue(); });
  await editor.locator('[data-coluna=GRAF_LEGEND]').uncheck();
  await editor.getByRole('button', { name: 'Salvar' }).first().evaluate((b) => b.click());
  await alertSays(page, 'Registro salvo!');
  await page.unroute(legenda);
  await shot('editor-indicador-1366');

  // --- narrow screens stack the lists above the tabs -------------------------
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForTimeout(300);  // let the grids redraw at the new width before the picture
  await shot('editor-indicador-390');
  await page.setViewportSize({ width: 1366, height: 768 });

  // --- reopened, everything is as left ---------------------------------------
  await page.locator('.vbi-window-close').click();
  await editor.waitFor({ state: 'detached' });
  editor = await abreEditor();
  await editor.locator('#' + (await editor.evaluate((e) => e.closest('.vbi-screen').id)) + '-grafico.active').waitFor();
  assert.equal(await editor.locator('[data-coluna=TP_INDICADOR]').inputValue(), 'Grafico');
  assert.deepEqual(await linhas(editor, 'series'), ['SEGMENTO', 'VALOR_TOTAL', 'ULTIMA_COMPRA']);
  assert.deepEqual(await linhas(editor, 'agrupadores'), ['CLIENTE']);
  assert.equal(await editor.locator('[data-coluna=GRAF_LEGEND]').isChecked(), false);
  await editor.locator('[data-grid-series] .tabulator-row', { hasText: 'VALOR_TOTAL' }).locator('.tabulator-cell[tabulator-field=CAMPO]').click();
  await editor.locator('[data-tipo-grafico=Colunas].active').waitFor();
  await editor.locator('[data-paleta=serie] [data-cor=EA4335].active').waitFor();

  // --- each kind previewed with the dashboards' widgets, saved or not ---------
  const abaGeral = editor.locator('.nav-tabs .nav-link').first();
  for (const [tipo, aba, widget] of [['Tabela', 'tabela', 'table'], ['Progress', 'progress', 'circle'],
                                     ['Card', 'card', 'card'], ['Grafico', 'grafico', 'chart']]) {
    await abaGeral.click();
    await editor.locator('[data-coluna=TP_INDICADOR]').selectOption(tipo);
    await page.waitForFunction((a) => !document.querySelector(`.vbi-cria-indicador [data-aba=${a}]`).disabled, aba);
    if (tipo === 'Grafico') {
      // Becoming a card emptied the series' chart kind: a chart cannot be drawn until one is chosen.
      await editor.getByRole('button', { name: 'Visualizar Indicador' }).click();
      await page.locator('.notyf__toast--error', { hasText: 'Erro ao criar indicador: ' }).waitFor();
      await editor.locator('[data-aba=grafico]').click();
      await editor.locator('[data-tipo-grafico=Colunas]').click();
      await editor.locator('[data-tipo-grafico=Colunas].active').waitFor();
    }
    await editor.getByRole('button', { name: 'Visualizar Indicador' }).click();
    await editor.locator(`[data-preview] .vbi-widget-${widget}`).waitFor();
    // The preview it replaced is gone with its chart or grid.
    await page.waitForFunction(() => window.vbi.widgets?.ids().length === 1);
  }
  assert.deepEqual(await page.evaluate(() => {
    const chart = vbi.widgets.state(vbi.widgets.ids()[0]).chart.getOption();
    return chart.series.map((s) => s.name);
  }), ['Segmento', 'Valor total (R$)', 'Última compra']);
  if (shots) await shot('editor-indicador-preview');

  // --- a card with a picture, served back from the data folder ---------------
  await abaGeral.click();
  await editor.locator('[data-coluna=TP_INDICADOR]').selectOption('Card');
  await page.waitForFunction(() => !document.querySelector('.vbi-cria-indicador [data-aba=card]').disabled);
  await editor.locator('[data-aba=card]').click();
  await editor.locator('[data-arquivo-imagem]').setInputFiles({ name: 'logo-safra.png', mimeType: 'image/png', buffer: PNG });
  // Kept under its name and a hash of its bytes.
  await page.waitForFunction(() => /^files\\images\\logo-safra-[0-9a-f]{8}\.png$/.test(document.querySelector('.vbi-cria-indicador [data-imagem-card]').value));
  await page.waitForFunction(() => {
    const img = document.querySelector('.vbi-cria-indicador [data-miniatura-card]');
    return !img.hidden && img.complete && img.naturalWidth === 1;
  });
  await abaGeral.click();
  await editor.locator('[data-coluna=TP_INDICADOR]').selectOption('Grafico');
  await page.waitForFunction(() => !document.querySelector('.vbi-cria-indicador [data-aba=grafico]').disabled);

  // --- clearing the series list asks first -----------------------------------
  await editor.getByRole('button', { name: 'Limpa Série' }).click();
  await page.locator('.swal2-popup').waitFor();
  assert.equal(await page.locator('.swal2-html-container').innerText(), 'Excluir todos os registro?');
  await page.locator('.swal2-confirm', { hasText: 'Sim' }).click();
  await esperaLinhas(editor, 'series', 0);
  assert.deepEqual(await linhas(editor, 'agrupadores'), ['CLIENTE']);

  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
