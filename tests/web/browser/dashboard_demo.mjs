// The demo company's dashboards as a user opens them from the menu in Debian's
// Chromium, on a laptop (1366 x 768) and on a phone (390 px): every widget
// loads (none left loading, none in error) and every chart's text is readable,
// no label over another one or cut by the chart's edge.
// Usage: node dashboard_demo.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, openOption } from './steps.mjs';
import { textosEmConflito } from './chart_text.mjs';

const [url, user, password, shots] = process.argv.slice(2);
const dashboards = ['Comercial', 'Produção', 'Armazenagem'];
const celular = {
  viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2,
  userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
};

const browser = await launch();
const errors = [];
const novaPagina = async (opcoes) => {
  const page = await (await browser.newContext(opcoes)).newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  return page;
};
// Every widget of the screen loaded, none in error, and the charts' text readable.
const conferido = async (page, tela, nome, arquivo) => {
  await page.waitForFunction((s) => [...document.querySelectorAll(`${s} .vbi-widget`)]
    .every((w) => vbi.widgets.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'), tela, { timeout: 60000 });
  const estados = await page.evaluate((s) => [...document.querySelectorAll(`${s} .vbi-widget`)].map((w) => vbi.widgets.estado(w.id)), tela);
  assert.ok(!estados.includes('erro'), `${nome}: ${estados}`);
  // The labels are laid out once the charts' entry animation ended.
  await page.waitForFunction((s) => [...document.querySelectorAll(`${s} [data-grafico]`)]
    .every((g) => echarts.getInstanceByDom(g)?.getZr().animation.isFinished()), tela, { timeout: 60000 });
  if (shots) {
    const graficos = page.locator(`${tela} .vbi-widget[data-widget="chart"]`);
    for (let k = 0; k < await graficos.count(); k++) await graficos.nth(k).screenshot({ path: `${shots}/${arquivo}-${k}.png` });
  }
  assert.deepEqual(await textosEmConflito(page, `${tela} [data-grafico]`), [], nome);
};

try {
  const page = await novaPagina({ viewport: { width: 1366, height: 768 } });
  await login(page, url, user, password);
  for (const nome of dashboards) {
    await openOption(page, 'Dashboards', nome);
    const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
    await tela.waitFor();
    // The time of the last refresh is written once every query landed.
    await tela.locator('[data-atualizado]', { hasText: 'Atualizado às' }).waitFor({ timeout: 30000 });
    await conferido(page, '.vbi-tab-pane.active .vbi-dash', nome, `dashboard-demo-${nome}`);
    assert.match(await tela.locator('[data-faixa]').innerText(), /\S/);
    await page.locator('#vbi-loading').waitFor({ state: 'hidden' });
    if (shots) await page.screenshot({ path: `${shots}/dashboard-demo-${nome}.png` });
  }

  const phone = await novaPagina(celular);
  await phone.goto(url);
  await phone.locator('input[name=usuario]').fill(user);
  await phone.locator('input[name=senha]').fill(password);
  await phone.getByRole('button', { name: 'Login' }).tap();
  for (const nome of dashboards) {
    await phone.locator('[data-arvore]').getByText(nome, { exact: true }).tap();
    await phone.locator('.vbi-dash-celular .vbi-widget').first().waitFor();
    await conferido(phone, '.vbi-dash-celular', `${nome} (celular)`, `phone-demo-${nome}`);
    await phone.locator('[data-back]').tap();
  }
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
