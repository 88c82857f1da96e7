// A user's dashboard in Debian's Chromium: opened by its address, its widgets
// filled with the default saved set applied and the strip saying so, another
// saved set and the filter panel applied, the real-time card, a refresh of
// the timer (its function called, not minutes waited), a dashboard whose one
// query fails showing that in its widget while the other loads, and the page
// at a desktop and a phone width.
// Usage: node dashboard_view.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, openOption } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 } });
  page.on('pageerror', (e) => errors.push(e.message));

  // --- by address: the start URL logs in and opens dashboard 500 ---------------
  await page.goto(`${url}?usuario=${user}&senha=${password}&iddashboard=500`);
  const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
  await tela.waitFor();
  assert.equal((await page.locator('.vbi-tab-row .nav-link.active span').innerText()), 'Vendas');
  const card = (titulo) => tela.locator('.vbi-widget', { hasText: titulo });
  const mostra = async (titulo, texto) => (await card(titulo).innerText()).includes(texto);
  const faixa = () => tela.locator('[data-faixa]').innerText();
  const espera = async (teste, mensagem) => {
    // As long as any other wait of the driver: a loaded machine runs the queries slowly.
    for (const fim = Date.now() + 30000; Date.now() < fim;) { if (await teste()) return; await page.waitForTimeout(100); }
    if (shots) await page.screenshot({ path: `${shots}/dashboard-falhou.png` });
    assert.fail(`${mensagem}: ${await tela.innerText()}`);
  };

  // The default set "Sul" applied: 10 + 5.
  await espera(() => mostra('Total vendido', '15,00'), 'the card shows the filtered total');
  assert.equal(await faixa(), 'Região: Sul');
  assert.equal(await tela.locator('[data-filtro-salvo]').inputValue(), '61');
  assert.equal(await tela.locator('.vbi-dash-padrao input').isChecked(), true);
  await espera(async () => (await card('Vendas por região').locator('.tabulator-row').count()) === 1, 'the table shows Sul only');
  assert.match(await tela.locator('[data-atualizado]').innerText(), /^Atualizado às \d\d:\d\d:\d\d$/);
  if (shots) await page.screenshot({ path: `${shots}/dashboard-1366.png` });

  // --- another saved set -----------------------------------------------------
  await tela.locator('[data-filtro-salvo]').selectOption('60');
  await espera(async () => (await faixa()) === 'Região: Norte', 'the strip follows the chosen set');
  await espera(() => mostra('Total vendido', '20,00'), 'the card follows the chosen set');
  assert.equal(await tela.locator('.vbi-dash-padrao input').isChecked(), false);

  // --- the filter panel slides in and "Limpar filtros" goes back to the default
  await tela.getByTitle('Abrir filtros').click();
  const painel = tela.locator('[data-painel-filtros]');
  await painel.waitFor();
  assert.equal(await painel.locator('.vbi-dash-filtros-titulo').innerText(), 'Filtro');
  await painel.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));  // slid in whole
  if (shots) await page.screenshot({ path: `${shots}/dashboard-filtros-1366.png` });
  // A value chosen in the panel and "Filtrar": the strip and the widgets follow.
  await painel.evaluate((el) => {
    const lista = el.querySelector('select[data-filtro-lista]');
    if (lista.tomselect) lista.tomselect.setValue('1');
    else { lista.value = '1'; lista.dispatchEvent(new Event('change', { bubbles: true })); }
  });
  await painel.getByRole('button', { name: 'Filtrar' }).click();
  await painel.waitFor({ state: 'hidden' });
  await espera(async () => (await faixa()) === 'Região: Sul', 'the strip follows the panel');
  await espera(() => mostra('Total vendido', '15,00'), 'the widgets follow the panel');
  await tela.locator('[data-filtro-salvo]').selectOption('60');
  await espera(() => mostra('Total vendido', '20,00'), 'the set again');
  await tela.getByTitle('Abrir filtros').click();
  await tela.getByTitle('Limpar filtros').click();
  await painel.waitFor({ state: 'hidden' });
  await espera(async () => (await faixa()) === 'Região: Sul', 'clearing selects the default set');
  await espera(() => mostra('Total vendido', '15,00'), 'and applies it');

  // --- the real-time card: no hold mask, the strip stays ------------------------
  const cardFiltro = card('Região digitada');
  await cardFiltro.locator('[data-valor-filtro]').fill('Norte');
  await cardFiltro.locator('[data-filtra]').click();
  await espera(async () => (await card('Total vendido').innerText()).includes('Sem dados'), 'Sul and Norte at once: no rows');
  assert.equal(await faixa(), 'Região: Sul');
  await cardFiltro.locator('[data-valor-filtro]').fill('');
  await cardFiltro.locator('[data-filtra]').click();
  await espera(() => mostra('Total vendido', '15,00'), 'an empty card filters nothing');

  // --- the timer's refresh -----------------------------------------------------
  await page.evaluate(() => {
    window.atualizacoes = 0;
    const original = vbi.widgets.command;
    vbi.widgets.command = function (c) { if (c.op === 'update') window.atualizacoes++; return original.apply(this, arguments); };
    vbi.telas[document.querySelector('.vbi-tab-pane.active .vbi-screen').id].tick();
  });
  // Two cards and the table, each updated once.
  await espera(() => page.evaluate(() => window.atualizacoes === 3), 'the timer refreshed the widgets');

  // --- a phone width: the top bar wraps, the filter panel covers the width -------
  await page.setViewportSize({ width: 390, height: 844 });
  await tela.getByTitle('Abrir filtros').click();
  const largura = await painel.evaluate((el) => el.getBoundingClientRect().width);
  const pagina = await tela.evaluate((el) => el.getBoundingClientRect().width);
  assert.equal(Math.round(largura), Math.round(pagina), 'the filter panel covers the width');
  await painel.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));  // slid in whole
  if (shots) await page.screenshot({ path: `${shots}/dashboard-filtros-390.png` });
  await tela.getByTitle('Abrir filtros').click();
  if (shots) await page.screenshot({ path: `${shots}/dashboard-390.png` });

  await page.setViewportSize({ width: 1366, height: 900 });

  // --- a failing query stays in its widget ----------------------------------------
  await openOption(page, 'Dashboards', 'Quebrado');
  const quebrado = page.locator('.vbi-tab-pane.active .vbi-dash');
  await espera(async () => (await quebrado.locator('.vbi-widget', { hasText: 'Clientes' }).innerText()).includes('3,00'), 'the other widget loads');
  await espera(async () => (await quebrado.locator('.vbi-widget', { hasText: 'Quebrado' }).innerText()).includes('tabela_que_nao_existe'),
    'the failing widget shows the database message');
  assert.equal(await page.locator('.swal2-popup').count(), 0, 'no message box: the page was built');
  if (shots) await page.screenshot({ path: `${shots}/dashboard-falha-1366.png` });

  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
