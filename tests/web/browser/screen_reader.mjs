// What a screen reader finds, read from Chromium's accessibility tree: the
// bell says how many notifications are unread, on the desktop and the phone;
// every widget of a demo dashboard is a region named by its title; a card
// reads as its lines; a chart describes its series and offers its values as a
// table; "Atualizado às" is a status; a notice and a message box are announced.
// Usage: node screen_reader.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, openOption, phoneLogin, phonePage } from './steps.mjs';

const [url, user, password] = process.argv.slice(2);
const espacos = (texto) => texto.replace(/\s+/g, ' ').trim();

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);

  // --- the bell -----------------------------------------------------------------------
  const inicio = page.locator('.vbi-inicio');
  await inicio.getByRole('button', { name: 'Central de notificação: 2 não lidas' }).waitFor();
  await inicio.locator('[data-sino]').click();
  await inicio.locator('[data-centro] [data-lista="pendente"] .vbi-inicio-notificacao').first().click();
  await inicio.getByRole('button', { name: 'Central de notificação: 1 não lida' }).waitFor();

  // --- a message box is an alert dialog -------------------------------------------------
  await inicio.locator('[data-logo]').click();
  const caixa = page.getByRole('alertdialog');
  await caixa.waitFor();
  assert.match(espacos(await caixa.innerText()), /total de linhas: 1/);
  await caixa.getByRole('button', { name: 'OK' }).click();
  await caixa.waitFor({ state: 'detached' });

  // --- a demo dashboard ---------------------------------------------------------------
  await openOption(page, 'Dashboards', 'Comercial');
  const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
  await tela.getByRole('status').filter({ hasText: /^Atualizado às \d\d:\d\d:\d\d$/ }).waitFor({ timeout: 30000 });
  await page.waitForFunction(() => [...document.querySelectorAll('.vbi-tab-pane.active .vbi-dash .vbi-widget')]
    .every((w) => vbi.widgets.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'));

  // Each widget: a region named by the title it shows.
  const titulos = await tela.locator('.vbi-widget').evaluateAll((ws) =>
    ws.map((w) => (w.querySelector('.vbi-widget-titulo, .vbi-card-titulo, .vbi-circulo-titulo') || w).textContent.trim()));
  assert.ok(titulos.length >= 4, String(titulos));
  for (const titulo of titulos.filter(Boolean)) assert.equal(await tela.getByRole('region', { name: titulo, exact: true }).count(), 1, titulo);

  // A card reads as its lines, each a paragraph of a text and its value.
  const card = tela.locator('.vbi-widget-card').first();
  const nomeCard = await card.getAttribute('aria-label');
  const linhas = (await card.locator('.vbi-card-linha').allInnerTexts()).map(espacos);
  assert.ok(linhas.length > 0 && linhas.every((l) => /\d/.test(l)), String(linhas));
  // The snapshot is YAML: a text with ": " in it comes quoted.
  const lido = (await tela.getByRole('region', { name: nomeCard, exact: true }).ariaSnapshot()).split('\n')
    .map((l) => espacos(l).replace(/^- paragraph: "(.*)"$/, '- paragraph: $1'));
  for (const linha of linhas) assert.ok(lido.includes(`- paragraph: ${linha}`), `${linha} not a paragraph of ${lido}`);

  // A chart: its description names its series and first categories; its table holds every value.
  const grafico = tela.locator('.vbi-widget', { hasText: 'Faturamento por produto' });
  const dados = await page.evaluate((id) => {
    const o = vbi.widgets.state(id).chart.getOption();
    const horizontal = o.yAxis[0].type === 'category';
    return { categorias: (horizontal ? o.yAxis : o.xAxis)[0].data, series: o.series.map((s) => s.name), valores: o.series[0].data };
  }, await grafico.getAttribute('id'));
  const imagem = grafico.getByRole('img');
  const descricao = await imagem.getAttribute('aria-label');
  assert.match(descricao, /^Gráfico Faturamento por produto\./, descricao);
  for (const serie of dados.series) assert.ok(descricao.includes(serie), `${serie} not in ${descricao}`);
  assert.ok(descricao.includes(dados.categorias[0]), descricao);
  const tabela = grafico.getByRole('table', { name: 'Dados de Faturamento por produto' });
  assert.equal(await tabela.getByRole('row').count(), dados.categorias.length + 1);
  const primeira = tabela.getByRole('row').nth(1);
  assert.equal(espacos(await primeira.getByRole('rowheader').innerText()), dados.categorias[0]);
  const valor = Number(typeof dados.valores[0] === 'object' ? dados.valores[0].value : dados.valores[0]);
  assert.equal(await primeira.getByRole('cell').first().innerText(),
    new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(valor));
  assert.ok(await tabela.evaluate((t) => {
    for (let e = t; e; e = e.parentElement) {
      const r = e.getBoundingClientRect();
      if (getComputedStyle(e).overflow === 'hidden' && r.width <= 1 && r.height <= 1) return true;
    }
    return false;
  }), 'the table is for screen readers only');

  // --- a notice goes to a live region -----------------------------------------------------
  await openOption(page, 'Configuração', 'Parâmetros');
  const parametros = page.locator('.vbi-parametros');
  const senha = parametros.locator('.tabulator-row', { hasText: 'SENHA_NOTIFICACAO_EMAIL' }).locator('.tabulator-cell[tabulator-field=VALOR]');
  await senha.click();
  await senha.locator('input').fill('nova-senha-de-teste-42');
  await senha.locator('input').press('Enter');
  await page.locator('[aria-live=polite]', { hasText: 'Senha alterada.' }).waitFor({ state: 'attached' });

  // --- the phone's bell ---------------------------------------------------------------------
  const celular = await phonePage(browser, { width: 390, height: 844 });
  celular.on('pageerror', (e) => errors.push(e.message));
  await phoneLogin(celular, url, user, password);
  await celular.getByRole('button', { name: 'Notificações: 1 não lida' }).waitFor();

  assert.deepEqual(errors, [], 'no script errors on the pages');
  console.log('screen reader: ok');
} finally {
  await browser.close();
}
