// An analyst lays out a dashboard in Debian's Chromium: open the editor from
// the dashboard catalogue, find a stored widget whose query fails shown with
// its error, drop an indicator onto the scrolled canvas, move and resize it,
// save while the move is still on its way, delete a second drop from its
// menu, reopen and find every widget where it was left.
// Usage: node dashboard_editor.mjs <server url> <user> <password> <dashboard> <indicator> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, openOption } from './steps.mjs';

const [url, user, password, dashboard, indicador, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  page.on('pageerror', (e) => errors.push(e.message));
  const shot = async (name) => { if (shots) await page.screenshot({ path: `${shots}/${name}.png` }); };

  await login(page, url, user, password);
  await openOption(page, 'Cadastros', 'Dashboards');
  const catalogo = page.locator('.vbi-tab-pane.active');
  const abreEditor = async () => {
    await catalogo.locator('.tabulator-row', { hasText: dashboard }).click();
    await catalogo.getByRole('button', { name: 'Incluir / Alterar dashboard' }).click();
    const editor = page.locator('.vbi-window .vbi-cria-dashboard');
    await editor.waitFor();
    return editor;
  };
  const geometria = (widget) => widget.evaluate((el) => [el.style.left, el.style.top, el.style.width, el.style.height].join(' '));
  const numeros = async (widget) => (await geometria(widget)).split(' ').map(parseFloat);
  // Layout puts the canvas at fractions of a pixel, the pointer at whole ones: a pixel either way.
  const perto = (real, esperado, nome) =>
    esperado.forEach((v, i) => assert.ok(Math.abs(real[i] - v) <= 1, `${nome}: ${real} not near ${esperado}`));
  // The click at once, as a user's would be, not after Playwright's wait for a quiet page.
  const salva = async (editor) => {
    await editor.getByRole('button', { name: 'Salvar' }).evaluate((b) => b.click());
    await page.locator('.notyf__toast', { hasText: 'Dashboard salva!' }).last().waitFor();
  };

  // --- the stored layout: a widget whose query fails keeps its place -------
  let editor = await abreEditor();
  assert.equal(await page.locator('.vbi-window-title').innerText(), 'Criação de dashboard');
  assert.equal(await editor.locator('h5').innerText(), dashboard);
  const falho = editor.locator('.vbi-widget[data-estado="erro"]');
  await falho.waitFor();
  assert.match(await falho.locator('.vbi-widget-aviso').innerText(), /^Erro ao abrir query do indicador: /);
  const lugarFalho = await geometria(falho);
  assert.equal(await editor.locator('[data-canvas]').evaluate((c) => c.style.height), '1000px');
  await editor.getByRole('button', { name: 'Expandir Tela' }).click();
  await page.waitForFunction(() => document.querySelector('.vbi-cria-dashboard [data-canvas]').style.height === '1200px');

  // --- a drop lands at the canvas point, its scroll included ----------------
  await editor.locator('summary', { hasText: 'Indicadores' }).click();
  const linha = editor.locator('[data-lista=indicadores] .tabulator-row', { hasText: indicador });
  await linha.waitFor();
  const canvas = editor.locator('[data-canvas]');
  await editor.locator('.vbi-cria-area').evaluate((a) => { a.scrollTop = 150; });
  await linha.dragTo(canvas, { targetPosition: { x: 300, y: 500 } });
  const solto = editor.locator('.vbi-widget:not([data-estado="erro"])').last();
  await page.waitForFunction(() => document.querySelectorAll('.vbi-cria-dashboard .vbi-widget').length === 2);
  await page.locator('.vbi-window .vbi-hold').waitFor({ state: 'detached' });
  const [left, top, largura, altura] = await numeros(solto);
  perto([left, top], [300, 400], 'left at the point, top 100 px above it');

  // --- a move still on its way when "Salvar" is clicked is saved -----------
  await page.route('**/widget', async (route) => { await new Promise((r) => setTimeout(r, 800)); await route.continue(); });
  const caixa = await solto.locator('.vbi-widget-titulo').boundingBox();
  await page.mouse.move(caixa.x + 20, caixa.y + 10);
  await page.mouse.down();
  await page.mouse.move(caixa.x + 120, caixa.y + 60, { steps: 8 });
  await page.mouse.up();
  await solto.evaluate((el) => el.scrollIntoView({ block: 'center', inline: 'center' }));
  const borda = await solto.boundingBox();
  await page.mouse.move(borda.x + borda.width - 3, borda.y + borda.height - 3);
  await page.mouse.down();
  await page.mouse.move(borda.x + borda.width + 57, borda.y + borda.height + 37, { steps: 8 });
  await page.mouse.up();
  await salva(editor);
  await page.unroute('**/widget');
  const lugarSolto = await geometria(solto);
  perto(await numeros(solto), [left + 100, top + 50, largura + 60, altura + 40], 'moved and resized');

  // --- a second drop deleted from its menu before saving again --------------
  await linha.dragTo(canvas, { targetPosition: { x: 700, y: 700 } });
  await page.waitForFunction(() => document.querySelectorAll('.vbi-cria-dashboard .vbi-widget').length === 3);
  await page.locator('.vbi-window .vbi-hold').waitFor({ state: 'detached' });
  await shot('editor-dashboard');
  await editor.locator('.vbi-widget').last().click({ button: 'right', position: { x: 30, y: 10 } });
  await editor.getByRole('button', { name: 'Deleta Indicador' }).click();
  await page.waitForFunction(() => document.querySelectorAll('.vbi-cria-dashboard .vbi-widget').length === 2);

  // --- reopened, every widget is where it was left --------------------------
  await page.locator('.vbi-window .vbi-window-close').click();
  await page.locator('.vbi-window').waitFor({ state: 'detached' });
  editor = await abreEditor();
  await page.waitForFunction(() => document.querySelectorAll('.vbi-cria-dashboard .vbi-widget').length === 2);
  assert.equal(await geometria(editor.locator('.vbi-widget[data-estado="erro"]')), lugarFalho);
  assert.equal(await geometria(editor.locator('.vbi-widget:not([data-estado="erro"])')), lugarSolto);

  await page.setViewportSize({ width: 390, height: 844 });
  await editor.locator('summary', { hasText: 'Indicadores' }).click();
  await shot('editor-dashboard-celular');
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
