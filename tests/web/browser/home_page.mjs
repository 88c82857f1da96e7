// The home page in Debian's Chromium: three favourites added through the
// dialog, one opened under the hold mask, one removed, one changed with "Alterar" (it keeps its
// slot), "Consultas" found by the search and opened likewise, and a notification read
// that makes the badge drop; the page at a desktop and a phone width.
// Usage: node home_page.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { alertSays, launch, login } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 } });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);
  const inicio = page.locator('.vbi-inicio');
  const slot = (n) => inicio.locator(`[data-slot="${n}"]`);
  const legenda = (n) => slot(n).locator('span').innerText();
  const voltaAoInicio = () => page.locator('.vbi-tab-row .nav-link', { hasText: 'Inicio' }).click();
  // The texts of the hold masks shown from now on (again after a reload).
  const observaEsperas = () => page.evaluate(() => {
    window.esperas = [];
    new MutationObserver((ms) => ms.forEach((m) => m.addedNodes.forEach((n) => {
      if (n.classList?.contains('vbi-hold')) window.esperas.push(n.textContent);
    }))).observe(document.body, { childList: true, subtree: true });
  });
  const esperas = () => page.evaluate(() => window.esperas.splice(0));

  // --- three favourites through "Adicionar favoritos" -------------------------
  const escolhidas = [];
  for (const n of [1, 2, 3]) {
    assert.equal(await legenda(n), 'Adicionar');
    await slot(n).click();
    const dialogo = page.locator('.vbi-window', { hasText: 'Adicionar favoritos' });
    const linha = dialogo.locator('tr[data-dashboard]').first();
    await linha.waitFor();
    escolhidas.push(await linha.innerText());
    await linha.click();
    await dialogo.waitFor({ state: 'detached' });
    await page.waitForFunction((k) => document.querySelector(`.vbi-inicio [data-slot="${k}"]`).classList.contains('cheio'), n);
  }
  for (const [k, nome] of escolhidas.entries()) assert.equal(await legenda(k + 1), nome);
  if (shots) await page.screenshot({ path: `${shots}/inicio-1366.png` });

  // --- one opened in its tab, under "Aguarde...." --------------------------------
  await observaEsperas();
  await slot(1).click();
  await page.locator('.vbi-tab-row .nav-link.active', { hasText: escolhidas[0] }).waitFor();
  assert.deepEqual(await esperas(), ['Aguarde....']);
  await voltaAoInicio();

  // --- "Remover" on the second, "Alterar" on the third -------------------------
  await slot(2).click({ button: 'right' });
  await inicio.locator('[data-acao="remover"]').click();
  await page.waitForFunction(() => !document.querySelector('.vbi-inicio [data-slot="2"]').classList.contains('cheio'));
  await slot(3).click({ button: 'right' });
  await inicio.locator('[data-acao="alterar"]').click();
  const dialogo = page.locator('.vbi-window', { hasText: 'Adicionar favoritos' });
  const outra = dialogo.locator('tr[data-dashboard]').first();
  await outra.waitFor();
  const nova = await outra.innerText();
  assert.ok(!escolhidas.includes(nova) || nova === escolhidas[1], 'the dialog offers no favourite held');
  await outra.click();
  await page.waitForFunction((n) => document.querySelector('.vbi-inicio [data-slot="3"] span').textContent === n, nova);
  await page.reload();
  await page.locator('.vbi-inicio').waitFor();
  assert.equal(await legenda(1), escolhidas[0]);
  assert.equal(await legenda(2), nova, 'after a reload the slots follow the favourites in their order');

  // --- the search opens "Consultas" --------------------------------------------
  await inicio.locator('[data-pesquisa]').fill('consul');
  await observaEsperas();
  await inicio.locator('[data-sugestoes] a', { hasText: 'Consultas' }).first().click();
  await page.locator('.vbi-tab-row .nav-link.active', { hasText: 'Consultas' }).waitFor();
  assert.deepEqual(await esperas(), ['Aguarde....']);
  await voltaAoInicio();

  // --- a notification read: the badge drops ------------------------------------
  const badge = inicio.locator('[data-badge]');
  assert.equal(await badge.innerText(), '2');
  await inicio.locator('[data-sino]').click();
  const centro = inicio.locator('[data-centro]');
  await centro.waitFor();
  assert.equal(await centro.locator('[data-lista="pendente"] .vbi-inicio-notificacao').count(), 2);
  await centro.locator('[data-lista="pendente"] .vbi-inicio-notificacao').first().click();
  await page.waitForFunction(() => document.querySelector('.vbi-inicio [data-badge]').textContent === '1');
  assert.equal(await centro.locator('[data-lista="lidas"] .vbi-inicio-notificacao').count(), 1);
  await inicio.locator('[data-logo]').click();
  await alertSays(page, 'total de linhas: 1');
  // A click on the page hides the panel.
  await inicio.locator('[data-sino]').click();
  await centro.waitFor();
  await inicio.locator('[data-favoritos]').click({ position: { x: 2, y: 2 } });
  await centro.waitFor({ state: 'hidden' });

  await page.setViewportSize({ width: 390, height: 844 });
  if (shots) await page.screenshot({ path: `${shots}/inicio-390.png` });
  assert.deepEqual(errors, [], 'no script errors on the page');
} finally {
  await browser.close();
}
