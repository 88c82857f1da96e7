// A manager works a demo dashboard with the keyboard alone in Debian's
// Chromium: logs in, opens "Comercial" from the menu tree, filters it,
// exports a chart from its menu (Shift+F10), drills down on the chart's
// largest bar, closes the window with Escape and finds the focus back on the
// chart, goes from tab to tab and closes one with Delete. Then, in the
// dashboard editor, a widget chosen in the catalogue's grid is moved and
// resized with the arrow keys, saved, and found there when the editor opens again.
// Every step is a key press; the page is only read.
// Usage: node keyboard.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 }, acceptDownloads: true });
  page.on('pageerror', (e) => errors.push(e.message));
  const key = (k) => page.keyboard.press(k);
  // `target`: a CSS selector, or [selector, text] for the element of that text.
  const focused = (target) => page.evaluate(([s, text]) => {
    const el = document.activeElement;
    return !!el?.matches(s) && (text === undefined || el.textContent.trim() === text);
  }, [].concat(target));
  const focusText = () => page.evaluate(() => document.activeElement?.textContent.trim() ?? '');

  // Tab (Shift+Tab with `back`) until the focus is on `target`; the focus is visible there (an
  // outline, or the ring a list box draws around its control).
  async function tabTo(target, { back = false, limit = 80 } = {}) {
    for (let i = 0; i < limit; i++) {
      await key(back ? 'Shift+Tab' : 'Tab');
      if (await focused(target)) {
        const visto = await page.evaluate(() => {
          const el = document.activeElement;
          const s = getComputedStyle(el);
          if (s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2) return 'visible';
          const anel = el.closest('.ts-wrapper.focus .ts-control, .ts-wrapper.focus');
          if (anel && getComputedStyle(anel).boxShadow !== 'none') return 'visible';
          return `${s.outlineStyle} ${s.outlineWidth}`;
        });
        assert.equal(visto, 'visible', `the focus on ${target}`);
        return;
      }
    }
    assert.fail(`Tab never reached ${target}; it stopped on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 200))}`);
  }
  // Presses `k` until the focused element's text is `text`.
  async function pressUntil(k, text, limit = 30) {
    for (let i = 0; i < limit && (await focusText()) !== text; i++) await key(k);
    assert.equal(await focusText(), text);
  }
  const shot = async (name) => { if (shots) await page.screenshot({ path: `${shots}/keyboard-${name}.png` }); };

  // --- login ---------------------------------------------------------------------------------
  await page.goto(url);
  await page.waitForFunction(() => document.activeElement?.name === 'usuario');
  await page.keyboard.type(user);
  await key('Enter');
  assert.ok(await focused('input[name=senha]'), 'Enter goes to the password');
  await page.keyboard.type(password);
  await key('Enter');
  await key('Enter');
  await page.locator('.vbi-main').waitFor();

  // --- the menu tree: Menu, Dashboards, Comercial ----------------------------------------------
  await tabTo('[role=treeitem]');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-expanded')), 'false');
  await key('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-expanded')), 'true');
  await pressUntil('ArrowDown', 'Dashboards');
  await key('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-expanded')), 'true');
  await key('ArrowRight');
  await pressUntil('ArrowDown', 'Comercial');
  await shot('menu');
  await key('Enter');
  const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
  await tela.locator('[data-atualizado]', { hasText: 'Atualizado às' }).waitFor({ timeout: 30000 });
  await page.waitForFunction(() => [...document.querySelectorAll('.vbi-tab-pane.active .vbi-dash .vbi-widget')]
    .every((w) => window.vbi.widgets?.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'), null, { timeout: 30000 });
  await page.locator('#vbi-loading').waitFor({ state: 'hidden' });

  // --- the filter panel: a segment chosen in its list, then "Filtrar" ------------------------
  await tabTo('[data-abre-filtros]');
  await key('Enter');
  assert.ok(await focused('[data-painel-filtros] *'), 'the panel takes the focus');
  const segmento = tela.locator('.vbi-filtro', { hasText: 'Segmento' });
  await tabTo(`[id="${await segmento.locator('.ts-control input').getAttribute('id')}"]`);
  await key('ArrowDown');
  const ativa = segmento.locator('.ts-dropdown .option.active');
  for (let i = 0; i < 5 && !(await ativa.getAttribute('data-value')); i++) await key('ArrowDown');
  const escolhido = (await ativa.innerText()).trim();
  await key('Enter');
  if (await segmento.locator('.ts-wrapper.dropdown-active').count()) await key('Escape');
  assert.ok(await tela.locator('[data-painel-filtros]').isVisible(), 'Escape in an open list leaves the panel open');
  await tabTo('[data-painel-filtros] [data-click=filtrar]', { back: true });
  await key('Enter');
  await tela.locator('[data-faixa]', { hasText: `Segmento: ${escolhido}` }).waitFor();
  assert.ok(await tela.locator('[data-painel-filtros]').isHidden());
  assert.ok(await focused('[data-abre-filtros]'), 'the focus goes back to the funnel');
  await tela.locator('.vbi-hold').waitFor({ state: 'detached' });
  await page.waitForFunction(() => [...document.querySelectorAll('.vbi-tab-pane.active .vbi-dash .vbi-widget')]
    .every((w) => vbi.widgets.estado(w.id) !== 'carregando'), null, { timeout: 30000 });

  // --- the chart's menu from Shift+F10: "Exportar excel" -------------------------------------
  const grafico = tela.locator('.vbi-widget', { hasText: 'Faturamento por produto' });
  const idGrafico = `[id="${await grafico.getAttribute('id')}"]`;
  await tabTo(idGrafico);
  await key('Shift+F10');
  const menu = page.locator('.vbi-widget-menu');
  await menu.waitFor();
  assert.equal(await focusText(), 'Exportar excel');
  await shot('menu-widget');
  const [planilha] = await Promise.all([page.waitForEvent('download'), key('Enter')]);
  assert.ok(planilha.suggestedFilename().endsWith('.xls'), planilha.suggestedFilename());
  await menu.waitFor({ state: 'detached' });
  assert.ok(await focused(idGrafico), 'the focus goes back to the chart');
  await key('ContextMenu');
  await menu.waitFor();
  await key('Escape');
  await menu.waitFor({ state: 'detached' });
  assert.ok(await focused(idGrafico));

  // --- drill-down on the first bar, the window closed with Escape ----------------------------
  await key('ArrowRight');
  await key('Enter');
  const janela = page.locator('.vbi-window', { hasText: 'Análise detalhada' });
  await janela.waitFor();
  assert.equal(await janela.getAttribute('role'), 'dialog');
  assert.equal(await janela.getAttribute('aria-modal'), 'true');
  assert.equal(await page.evaluate(() => document.getElementById(document.querySelector('.vbi-window').getAttribute('aria-labelledby')).textContent),
    'Análise detalhada');
  await janela.locator('[data-abas] [data-aba]').waitFor();
  await janela.locator('.vbi-hold').waitFor({ state: 'detached' });
  const nivel = await janela.locator('[data-painel-aba]:not([hidden]) .vbi-widget').getAttribute('id');
  await page.waitForFunction((i) => vbi.widgets.ids().includes(i) && vbi.widgets.estado(i) !== 'carregando', nivel, { timeout: 30000 });
  assert.ok(await page.evaluate((i) => vbi.widgets.state(i).chart.getOption().series[0].data.length > 0, nivel), 'the product\'s clients');
  for (let i = 0; i < 8; i++) {
    await key(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
    assert.ok(await page.evaluate(() => document.querySelector('.vbi-window').contains(document.activeElement)), 'the focus stays in the window');
  }
  await shot('janela');
  await key('Escape');
  await janela.waitFor({ state: 'detached' });
  assert.ok(await focused(idGrafico), 'the focus goes back to the chart it was opened from');

  // --- tabs: arrows go from tab to tab, Delete closes one ------------------------------------
  await tabTo('[role=tab][aria-selected=true]', { back: true });
  assert.equal(await focusText(), 'Comercial');
  await key('ArrowLeft');
  assert.equal(await focusText(), 'Inicio');
  assert.equal(await page.locator('[data-pane="vbi-inicio"]').isVisible(), true);
  await key('ArrowRight');
  assert.equal(await focusText(), 'Comercial');
  await key('Delete');
  await page.locator('.vbi-dash').waitFor({ state: 'detached' });
  assert.equal(await focusText(), 'Inicio');
  assert.equal(await page.locator('.vbi-tab-row [role=tab]').count(), 1);

  // --- the dashboard editor: a widget moved and resized by keys reaches the server -----------
  await tabTo('[role=treeitem][tabindex="0"]', { back: true });
  await pressUntil('ArrowUp', 'Menu');
  if ((await page.evaluate(() => document.activeElement.getAttribute('aria-expanded'))) === 'false') await key('Enter');
  await pressUntil('ArrowDown', 'Cadastros');
  await key('ArrowRight');
  await key('ArrowRight');
  await pressUntil('ArrowDown', 'Dashboards');
  await key('Enter');
  const catalogo = page.locator('.vbi-tab-pane.active');
  await catalogo.locator('.tabulator-row', { hasText: 'Comercial' }).waitFor();
  await tabTo('.vbi-tab-pane.active .tabulator-cell');
  for (let i = 0; i < 30 && !(await page.evaluate(() => document.activeElement.closest('.tabulator-row').innerText.includes('Comercial'))); i++)
    await key('ArrowDown');
  await key('Space');
  await catalogo.locator('.tabulator-row.vbi-linha-atual', { hasText: 'Comercial' }).waitFor();
  await tabTo(['.vbi-tab-pane.active button', 'Incluir / Alterar dashboard']);

  const geometria = () => page.evaluate(() => {
    const w = document.querySelector('.vbi-cria-dashboard .vbi-widget');
    return [w.style.left, w.style.top, w.style.width, w.style.height].map(parseFloat);
  });
  const abreEditor = async () => {
    await key('Enter');
    await page.locator('.vbi-window .vbi-cria-dashboard .vbi-widget').first().waitFor();
    await page.locator('.vbi-window .vbi-hold').waitFor({ state: 'detached' });
  };
  await abreEditor();
  await tabTo(`[id="${await page.locator('.vbi-cria-dashboard .vbi-widget').first().getAttribute('id')}"]`);
  const [left, top, largura, altura] = await geometria();
  for (const k of ['ArrowRight', 'ArrowRight', 'ArrowDown', 'Shift+ArrowDown', 'Shift+ArrowLeft', 'Control+ArrowRight',
                   'Control+Shift+ArrowDown', 'Control+Shift+ArrowDown']) await key(k);
  const esperado = [left + 19, top + 11, largura + 10, altura + 2];
  assert.deepEqual(await geometria(), esperado);
  await tabTo(['.vbi-window button', 'Salvar']);
  await key('Enter');
  await page.locator('.notyf__toast', { hasText: 'Dashboard salva!' }).last().waitFor();
  await key('Escape');
  await page.locator('.vbi-window').waitFor({ state: 'detached' });
  assert.ok(await focused(['button', 'Incluir / Alterar dashboard']), 'the focus goes back to the button');
  await abreEditor();
  assert.deepEqual(await geometria(), esperado, 'the stored layout');
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
