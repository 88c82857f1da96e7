// Each widget as the indicator editor's preview draws it in Debian's Chromium,
// from small seeded indicators: the card's lines, the chart's series and axes
// read back from its ECharts instance (a lone series on the opposite axis
// draws), the table's cells, totals and range colours, the circle's value and
// title; a new preview frees the one it replaces, and closing the window frees
// the last one.
// Usage: node widgets.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 } });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);
  await page.locator('.vbi-tree-node', { hasText: 'Cadastros' }).click();
  await page.locator('.vbi-tree-option', { hasText: 'Indicadores' }).click();
  const tela = page.locator('.vbi-tab-pane.active');
  await tela.getByText('Indicadores cadastrados').waitFor();
  const vivos = () => page.evaluate(() => (window.vbi.widgets ? vbi.widgets.ids() : []));

  // Opens the editor on the indicator and draws its preview; answers the widget's id.
  const janela = page.locator('.vbi-window');
  const preview = async (nome) => {
    await tela.locator('.tabulator-row', { hasText: nome }).locator('.tabulator-cell').first().click();
    await page.waitForFunction((n) => document.querySelector('.vbi-tab-pane.active .vbi-linha-atual')?.textContent.includes(n), nome);
    await tela.getByRole('button', { name: 'Incluir / Alterar Indicadores' }).click();
    await janela.getByRole('button', { name: 'Visualizar Indicador' }).click();
    const widget = janela.locator('.vbi-preview-indicador .vbi-widget');
    await widget.waitFor();
    const id = await widget.getAttribute('id');
    // The widgets library may still be loading when the frame is on the page.
    await page.waitForFunction((i) => window.vbi.widgets?.ids().includes(i), id);
    return id;
  };
  const fecha = async (nome) => {
    if (shots) await page.screenshot({ path: `${shots}/widget-${nome}.png` });
    await janela.locator('.vbi-window-close').click();
    await janela.waitFor({ state: 'detached' });
    assert.deepEqual(await vivos(), [], 'the window took its widgets with it');
  };

  // --- card ------------------------------------------------------------------
  let id = await preview('Card de widgets');
  assert.deepEqual(await janela.locator('.vbi-card-linha').allTextContents(), ['Total: 1.234,50', 'Sul']);
  assert.equal(await janela.locator('.vbi-card-titulo').textContent(), 'Card de widgets');
  // A second preview frees the first widget.
  await janela.getByRole('button', { name: 'Visualizar Indicador' }).click();
  await page.waitForFunction((old) => !vbi.widgets.ids().includes(old) && vbi.widgets.ids().length === 1, id);
  await fecha('card');

  // --- charts ----------------------------------------------------------------
  id = await preview('Gráfico só oposta');
  let opcao = await page.evaluate((i) => {
    const o = vbi.widgets.state(i).chart.getOption();
    return { eixos: o.yAxis.length, series: o.series.map((s) => [s.type, s.yAxisIndex]), categorias: o.xAxis[0].data };
  }, id);
  assert.deepEqual(opcao, { eixos: 2, series: [['line', 1]], categorias: ['2025', '2025', '2026'] });
  await fecha('grafico-oposta');

  id = await preview('Gráfico colunas e linha');
  opcao = await page.evaluate((i) => {
    const o = vbi.widgets.state(i).chart.getOption();
    return { legenda: o.legend[0].show, series: o.series.map((s) => [s.type, s.yAxisIndex, s.itemStyle?.color, s.name]) };
  }, id);
  assert.deepEqual(opcao, { legenda: true, series: [['bar', 0, '#EA4335', 'Valor'], ['line', 1, '#808080', 'Quantidade']] });
  // The legend hides a series and shows it again.
  const legenda = await page.evaluate((i) => {
    const chart = vbi.widgets.state(i).chart;
    chart.dispatchAction({ type: 'legendToggleSelect', name: 'Valor' });
    const escondida = chart.getOption().legend[0].selected.Valor;
    chart.dispatchAction({ type: 'legendToggleSelect', name: 'Valor' });
    return [escondida, chart.getOption().legend[0].selected.Valor];
  }, id);
  assert.deepEqual(legenda, [false, true]);
  await fecha('grafico');

  // --- table -----------------------------------------------------------------
  id = await preview('Tabela de widgets');
  const tabela = janela.locator('.vbi-widget-table');
  await tabela.locator('.tabulator-row.tabulator-group').first().waitFor();
  const celula = (texto) => tabela.locator('.tabulator-cell', { hasText: texto }).first();
  const estilo = (texto) => celula(texto).evaluate((c) => [c.style.color, c.style.fontWeight]);
  assert.deepEqual(await estilo('100,00'), ['rgb(255, 0, 0)', 'bold']);
  assert.deepEqual(await estilo('1.234,50'), ['', '']);
  assert.deepEqual(await estilo('Atrasado'), ['rgb(0, 128, 0)', '']);
  assert.deepEqual(await estilo('ATRASADO'), ['rgb(0, 128, 0)', '']);
  assert.equal(await celula('linha 1').evaluate((c) => c.innerHTML), 'linha 1<br>linha 2');
  const totais = await tabela.locator('.tabulator-calcs [tabulator-field=t1]').allTextContents();
  assert.deepEqual(totais.map((t) => t.trim()).filter(Boolean), ['1.334,50', '50,25', '1.384,75']);
  // A filter box runs the query again: the same frame takes the new rows and totals.
  await tabela.evaluate((t) => { t.dataset.mesmo = 'sim'; });
  const filtro = tabela.locator('.vbi-filtro-coluna');
  assert.equal(await filtro.getAttribute('placeholder'), 'Região');
  assert.equal(await filtro.inputValue(), '');
  await filtro.fill('Nor');
  await page.waitForFunction(() => document.querySelectorAll('.vbi-widget-table .tabulator-row:not(.tabulator-group):not(.tabulator-calcs)').length === 1);
  assert.equal(await tabela.evaluate((t) => t.dataset.mesmo), 'sim', 'the frame was not drawn again');
  assert.deepEqual((await tabela.locator('.tabulator-calcs [tabulator-field=t1]').allTextContents()).map((t) => t.trim()).filter(Boolean),
                   ['50,25', '50,25']);
  await tabela.locator('[data-limpa-filtros]').click();
  await page.waitForFunction(() => document.querySelectorAll('.vbi-widget-table .tabulator-row:not(.tabulator-group):not(.tabulator-calcs)').length === 3);
  // Sorting by the raw values, in the browser.
  await tabela.locator('.tabulator-col[tabulator-field=t1] .tabulator-col-title').click();
  await tabela.locator('.tabulator-col[tabulator-field=t1] .tabulator-col-title').click();
  await fecha('tabela');

  // --- progress circle -------------------------------------------------------
  id = await preview('Ocupação d\'água');
  const textos = await janela.locator('.vbi-anel svg text').allTextContents();
  assert.deepEqual(textos, ['1.000.000', 'Ocupação d\'água']);
  await fecha('circulo');

  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
