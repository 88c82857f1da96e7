// Drill-down on a demo dashboard in Debian's Chromium: a real click on the
// largest product's bar opens "Análise detalhada" with that product's clients
// (their sum is the bar), a click on a client's column opens a second tab with
// that client's line of the portfolio, and tabs and window close.
// Usage: node drill_down.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, openOption } from './steps.mjs';
import { barra, clicaNaBarra } from './chart_steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

async function carregado(page, id) {
  await page.waitForFunction((i) => vbi.widgets?.ids().includes(i) && vbi.widgets.estado(i) !== 'carregando' && vbi.widgets.state(i), id,
    { timeout: 30000 });
  assert.notEqual(await page.evaluate((i) => vbi.widgets.estado(i), id), 'erro');
}

const browser = await launch();
const errors = [];
try {
  for (const largura of [1366, 390]) {
    const page = await browser.newPage({ viewport: { width: largura, height: largura > 500 ? 900 : 844 } });
    page.on('pageerror', (e) => errors.push(e.message));
    await login(page, url, user, password);
    await openOption(page, 'Dashboards', 'Comercial');
    const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
    await tela.locator('[data-atualizado]', { hasText: 'Atualizado às' }).waitFor({ timeout: 30000 });
    await page.locator('#vbi-loading').waitFor({ state: 'hidden' });

    // A chart without drill-down does nothing when clicked.
    const mensal = await tela.locator('.vbi-widget', { hasText: 'Faturamento e notas por mês' }).getAttribute('id');
    await carregado(page, mensal);
    const mes = await barra(page, mensal, 0);
    await clicaNaBarra(page, mes);

    const fonte = tela.locator('.vbi-widget', { hasText: 'Faturamento por produto' });
    await fonte.scrollIntoViewIfNeeded();
    const idFonte = await fonte.getAttribute('id');
    await carregado(page, idFonte);
    const produto = await barra(page, idFonte, 0);
    await clicaNaBarra(page, produto);

    const janela = page.locator('.vbi-window', { hasText: 'Análise detalhada' });
    await janela.waitFor();
    assert.equal(await page.locator('.vbi-window').count(), 1, 'the chart without drill-down opened a window');
    const caixa = await janela.boundingBox();
    assert.ok(Math.abs(caixa.width - 0.8 * largura) < 2 && Math.abs(caixa.height - 0.8 * (largura > 500 ? 900 : 844)) < 2,
      JSON.stringify(caixa));
    const abas = janela.locator('[data-abas] [data-aba]');
    await abas.filter({ hasText: 'Clientes do produto' }).waitFor();
    const nivel1 = await janela.locator('[data-painel-aba]:not([hidden]) .vbi-widget').getAttribute('id');
    await carregado(page, nivel1);
    await janela.locator('.vbi-hold').waitFor({ state: 'detached' });
    const clientes = await barra(page, nivel1, 0);
    // Filtered by the clicked product, on top of the dashboard's own filters: its clients add up to its bar.
    const soma = clientes.valores.reduce((a, b) => a + b, 0);
    assert.ok(clientes.categorias.length > 0);
    assert.ok(Math.abs(soma - produto.valor) < 0.01, `${soma} != ${produto.valor} (${produto.categoria})`);

    // A click inside the tab opens the next level beside it.
    await clicaNaBarra(page, clientes);
    await abas.filter({ hasText: 'Carteira de clientes por região' }).waitFor();
    assert.equal(await abas.count(), 2);
    const nivel2 = await janela.locator('[data-painel-aba]:not([hidden]) .vbi-widget').getAttribute('id');
    await carregado(page, nivel2);
    const linhas = await janela.locator('[data-painel-aba]:not([hidden]) .tabulator-row:not(.tabulator-calcs):not(.tabulator-group)').allInnerTexts();
    assert.ok(linhas.length > 0);
    for (const linha of linhas) assert.ok(linha.includes(clientes.categoria), `${linha} lacks ${clientes.categoria}`);
    if (shots) await page.screenshot({ path: `${shots}/drill-down-${largura}.png` });

    // A level's widget has the dashboard's menu: its table goes out as ".xlsx".
    await janela.locator(`#${nivel2}`).click({ button: 'right', position: { x: 40, y: 12 } });
    const menu = page.locator('.vbi-widget-menu');
    const [planilha] = await Promise.all([
      page.waitForEvent('download'),
      menu.getByRole('menuitem', { name: 'Exportar excel', exact: true }).click(),
    ]);
    assert.ok(planilha.suggestedFilename().endsWith('.xlsx'), planilha.suggestedFilename());
    await menu.waitFor({ state: 'detached' });

    // The first tab again, then the second closed: its widget goes with it.
    await abas.first().locator('[role=tab] span').first().click();
    await abas.nth(1).locator('[data-fecha-aba]').click();
    await page.waitForFunction((i) => !vbi.widgets.ids().includes(i), nivel2);
    assert.equal(await abas.count(), 1);
    assert.ok(await janela.locator(`#${nivel1}`).isVisible());
    await janela.locator('.vbi-window-close').click();
    await janela.waitFor({ state: 'detached' });
    await page.waitForFunction((i) => !vbi.widgets.ids().includes(i), nivel1);
    await page.close();
  }
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
