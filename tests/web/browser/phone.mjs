// The phone screens in Debian's Chromium as a phone (360 x 740, touch, an
// Android phone's user-agent): the home with the menu and the unread counter,
// "Comercial" stacked in one column and filtered by a client, the notification
// list where reading an entry drops the counter at once, the start URL of a
// push message (a granted dashboard opens once; one not granted and "abc" show
// the menu with the message), nothing wider than the screen, the charts and
// tables within their widgets (a table folds the columns that do not fit), and every tap
// target at least 44 px; a tablet gets the desktop.
// Usage: node phone.mjs <server url> <user> <password> <granted dashboard ID> <other dashboard ID> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, alertSays } from './steps.mjs';

const [url, user, password, liberado, outro, shots] = process.argv.slice(2);
const celular = {
  viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2,
  userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
};
const tablet = {
  viewport: { width: 800, height: 1280 }, isMobile: true, hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 13; SM-X700) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36',
};

const browser = await launch();
const errors = [];
const novaPagina = async (opcoes) => {
  const page = await (await browser.newContext(opcoes)).newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  return page;
};
const entra = async (page, endereco = url) => {
  await page.goto(endereco);
  await page.locator('input[name=usuario]').fill(user);
  await page.locator('input[name=senha]').fill(password);
  await page.getByRole('button', { name: 'Login' }).tap();
  await page.locator('.vbi-inicio-mobile').waitFor();
};
const badge = (page) => page.locator('[data-sino] .vbi-badge');
const arvore = (page) => page.locator('[data-arvore]');
// Nothing of the page is wider than the phone: no sideways scrolling of the page. A grid
// wider than its widget scrolls inside its own frame, which stays within the screen.
const semRolagemLateral = async (page, onde) => {
  const largos = await page.evaluate(() => {
    const recortado = (el) => {
      for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
        if (getComputedStyle(a).overflowX !== 'visible' && a.getBoundingClientRect().right <= window.innerWidth + 0.5) return true;
      }
      return false;
    };
    return [...document.querySelectorAll('body *')]
      .filter((el) => el.getClientRects().length && el.getBoundingClientRect().right > window.innerWidth + 0.5 && !recortado(el))
      .map((el) => `${el.tagName}.${el.className}`);
  });
  assert.deepEqual(largos, [], onde);
  assert.ok(await page.evaluate(() => document.scrollingElement.scrollWidth <= window.innerWidth), onde);
};
// Every chart and table fits its widget: nothing cut at the widget's right edge, no table scrolled sideways
// (a chart's value table for screen readers is clipped away from the eye on purpose).
const cabemNosWidgets = async (page, onde) => {
  const fora = await page.evaluate(() => [...document.querySelectorAll('.vbi-dash-celular .vbi-widget')].flatMap((w) => {
    const borda = w.getBoundingClientRect().right;
    return [...w.querySelectorAll('*')]
      .filter((el) => !el.closest('.visually-hidden'))
      .filter((el) => (el.getClientRects().length && el.getBoundingClientRect().right > borda + 0.5) ||
        (el.classList.contains('tabulator-tableholder') && el.scrollWidth > el.clientWidth + 1))
      .map((el) => `${w.dataset.widget} ${el.tagName}.${el.className}`);
  }));
  assert.deepEqual(fora, [], onde);
};
// Every visible control a finger taps is at least 44 px each way.
const alvosDeToque = async (page, seletor, onde) => {
  const pequenos = await page.evaluate((s) => [...document.querySelectorAll(s)]
    .filter((el) => el.offsetParent !== null)
    .map((el) => ({ el: `${el.tagName}.${el.className} ${el.textContent.trim()}`, r: el.getBoundingClientRect() }))
    .filter((a) => a.r.width < 44 || a.r.height < 44).map((a) => `${a.el} ${a.r.width}x${a.r.height}`), seletor);
  assert.deepEqual(pequenos, [], onde);
};
const carregado = async (page) => {
  await page.locator('.vbi-dash-celular .vbi-widget').first().waitFor();
  await page.waitForFunction(() => [...document.querySelectorAll('.vbi-dash-celular .vbi-widget')]
    .every((w) => vbi.widgets.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'), null, { timeout: 60000 });
};

try {
  // --- the home: the menu of dashboards and the counter ---------------------------
  const page = await novaPagina(celular);
  await entra(page);
  await badge(page).filter({ hasText: /^2$/ }).waitFor();
  assert.equal(await badge(page).evaluate((b) => getComputedStyle(b).backgroundColor), 'rgb(255, 0, 0)');
  for (const nome of ['Comercial', 'Produção', 'Armazenagem', 'Logout']) await arvore(page).getByText(nome, { exact: true }).waitFor();
  assert.equal(await page.locator('[data-back]').isVisible(), false);
  const logo = await page.locator('.vbi-mobile-logo').boundingBox();
  assert.ok(logo.width >= 40 && logo.height >= 40, JSON.stringify(logo));
  await semRolagemLateral(page, 'home');
  await alvosDeToque(page, '.vbi-mobile-bar button, .menuMobile .vbi-tree-node', 'home');
  if (shots) await page.screenshot({ path: `${shots}/phone-home.png` });

  // --- "Comercial": every widget stacked, filled, in one column ---------------------
  await arvore(page).getByText('Comercial', { exact: true }).tap();
  const tela = page.locator('.vbi-dash-celular');
  await carregado(page);
  assert.equal(await tela.locator('[data-titulo]').innerText(), 'Comercial');
  assert.equal(await arvore(page).isVisible(), false);
  assert.equal(await page.locator('[data-back]').isVisible(), true);
  const caixas = await tela.locator('.vbi-widget').evaluateAll((ws) => ws.map((w) => {
    const r = w.getBoundingClientRect();
    return { tipo: w.dataset.widget, titulo: w.querySelector('.vbi-widget-titulo, .vbi-card-titulo')?.textContent.trim(), x: r.left, w: r.width, y: r.top, h: r.height, estado: vbi.widgets.estado(w.id) };
  }));
  assert.equal(caixas.length, 7, JSON.stringify(caixas));
  assert.ok(caixas.every((c) => c.estado !== 'erro'), JSON.stringify(caixas));
  // One column at the width of the screen, each below the one before, 4 px apart.
  for (let k = 0; k < caixas.length; k++) {
    assert.ok(caixas[k].w > 340 && caixas[k].w <= 360, JSON.stringify(caixas[k]));
    assert.equal(caixas[k].x, caixas[0].x);
    if (k) assert.equal(Math.round(caixas[k].y - (caixas[k - 1].y + caixas[k - 1].h)), 4, JSON.stringify(caixas.slice(k - 1, k + 1)));
  }
  // By kind, then description: the cards (the real-time card after the described ones), the charts, the table.
  assert.deepEqual(caixas.map((c) => c.tipo), ['card', 'card', 'card', 'chart', 'chart', 'chart', 'table']);
  assert.deepEqual(caixas.slice(0, 3).map((c) => c.titulo), ['Faturamento', 'Ticket médio', 'Buscar cliente']);
  // Charts draw their legend below the plot, within the widget.
  const legendas = await tela.locator('.vbi-widget[data-widget="chart"]').evaluateAll((ws) => ws.map((w) => {
    const o = echarts.getInstanceByDom(w.querySelector('[data-grafico]')).getOption();
    return o.legend && o.legend[0] ? o.legend[0].bottom : null;
  }));
  assert.ok(legendas.every((b) => b === 0 || b === null), JSON.stringify(legendas));
  // When the rows shown were read, as on the desktop.
  await tela.locator('[data-atualizado]', { hasText: /^Atualizado às \d\d:\d\d:\d\d$/ }).waitFor({ timeout: 30000 });
  // What the phone leaves out.
  for (const titulo of ['Limpar filtros', 'Atualizar', 'Compartilhar']) assert.equal(await tela.locator('.vbi-dash-topo').getByTitle(titulo).count(), 0, titulo);
  assert.equal(await tela.locator('[data-faixa], [data-filtro-salvo]').count(), 0);
  await semRolagemLateral(page, 'dashboard');
  await cabemNosWidgets(page, 'dashboard');
  await alvosDeToque(page, '.vbi-dash-celular .vbi-dash-icones button', 'dashboard');
  if (shots) await page.screenshot({ path: `${shots}/phone-dashboard.png` });
  // The page scrolls down with a finger on a widget.
  await tela.locator('[data-area]').evaluate((a) => { a.scrollTop = a.scrollHeight; });
  assert.ok(await tela.locator('[data-area]').evaluate((a) => a.scrollTop > 0));

  // --- filtered by a client ------------------------------------------------------------
  const faturamento = tela.locator('.vbi-widget[data-widget="card"]').first();
  const antes = await faturamento.innerText();
  await tela.getByTitle('Abrir filtros').tap();
  const painel = tela.locator('[data-painel-filtros]');
  await painel.getByText('Filtros', { exact: true }).waitFor();
  await painel.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
  assert.ok((await painel.boundingBox()).width <= 360);
  await alvosDeToque(page, '.vbi-dash-celular .vbi-dash-filtros-botoes button', 'filtros');
  await painel.getByTitle('Salva filtro').waitFor();
  const cliente = await painel.evaluate((el) => {
    const select = [...el.querySelectorAll('.vbi-filtro')]
      .find((f) => f.querySelector('.vbi-filtro-rotulo').textContent.trim() === 'Clientes').querySelector('select');
    const opcao = [...select.options].find((o) => o.value);
    select.tomselect.setValue([opcao.value]);
    return opcao.textContent;
  });
  assert.ok(cliente);
  await semRolagemLateral(page, 'filtros');
  if (shots) await page.screenshot({ path: `${shots}/phone-filters.png` });
  await painel.getByRole('button', { name: 'Filtrar' }).tap();
  await painel.waitFor({ state: 'hidden' });
  await page.waitForFunction((texto) => {
    const card = document.querySelector('.vbi-dash-celular .vbi-widget[data-widget="card"]');
    return card && card.innerText !== texto && vbi.widgets.estado(card.id) !== 'carregando';
  }, antes, { timeout: 60000 });
  await carregado(page);

  // --- the notification list: reading one drops the counter at once ---------------------
  await page.locator('[data-sino]').tap();
  const lista = page.locator('.vbi-notificacao-mobile');
  await lista.waitFor();
  assert.equal(await tela.count(), 0, 'the dashboard is freed');
  const pendentes = lista.locator('[data-lista="pendente"] .vbi-notificacao-celula');
  assert.equal(await pendentes.count(), 2);
  await semRolagemLateral(page, 'notificações');
  await alvosDeToque(page, '.vbi-notificacao-mobile [data-aba], .vbi-notificacao-celula', 'notificações');
  if (shots) await page.screenshot({ path: `${shots}/phone-notifications.png` });
  await pendentes.first().tap();
  await badge(page).filter({ hasText: /^1$/ }).waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-lista="pendente"] .vbi-notificacao-celula').length === 1);
  await lista.getByRole('tab', { name: 'Lidas' }).tap();
  assert.equal(await lista.locator('[data-lista="lidas"] .vbi-notificacao-celula').count(), 1);
  // The bell again leaves the list as it is.
  await page.locator('[data-sino]').tap();
  await lista.locator('[data-lista="lidas"]:not([hidden])').waitFor();
  await page.locator('[data-back]').tap();
  await arvore(page).waitFor();
  assert.equal(await lista.count(), 0);
  assert.equal(await badge(page).innerText(), '1');

  // --- the start URL: a granted dashboard opens once; back returns to the menu -----------
  await page.goto(`${url}?iddashboard=${liberado}`);
  await carregado(page);
  assert.equal(await tela.locator('[data-titulo]').innerText(), 'Comercial');
  await page.locator('[data-back]').tap();
  await arvore(page).waitFor();
  // The session took the ID: the page loaded again without it shows the menu.
  await page.goto(url);
  await arvore(page).waitFor();
  await badge(page).filter({ hasText: /^1$/ }).waitFor();
  assert.equal(await tela.count(), 0, 'the start URL opens its dashboard once');

  // Not granted, and not a number: the menu with the message.
  for (const id of [outro, 'abc', `${liberado}%20OR%201%3D1`]) {
    await page.goto(`${url}?iddashboard=${id}`);
    await alertSays(page, 'O seu acesso a essa dashboard foi removido');
    await arvore(page).waitFor();
    assert.equal(await tela.count(), 0, id);
    assert.equal(await page.locator('[data-back]').isVisible(), false);
  }

  // Logout from the phone menu: the login form again.
  await arvore(page).getByText('Logout', { exact: true }).tap();
  await page.locator('input[name=usuario]').waitFor();

  // --- a push message's address: the login goes on to the dashboard --------------------
  const push = await novaPagina(celular);
  await push.goto(`${url}?usuario=${user}&senha=${password}&iddashboard=${liberado}`);
  await carregado(push);
  assert.equal(new URL(push.url()).search, '');
  assert.equal(await push.locator('.vbi-dash-celular [data-titulo]').innerText(), 'Comercial');
  await push.locator('[data-back]').tap();
  await arvore(push).waitFor();

  // --- a tablet gets the desktop --------------------------------------------------------
  const grande = await novaPagina(tablet);
  await grande.goto(url);
  await grande.locator('input[name=usuario]').fill(user);
  await grande.locator('input[name=senha]').fill(password);
  await grande.getByRole('button', { name: 'Login' }).tap();
  await grande.locator('.vbi-main').waitFor();
  assert.equal(await grande.locator('.vbi-inicio-mobile').count(), 0);

  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
