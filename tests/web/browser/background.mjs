// The runtime's side of background work in Debian's Chromium: a request of a
// hidden page is marked as such (so it keeps no session alive) and one of a
// visible page is not; the command "wait" opens the long poll, which stops once
// the server has nothing pending; a widget frame shows its loading, empty and
// error states and loses them with new data.
// Usage: node background.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);
const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);

  const sent = [];
  page.on('request', (r) => { if (r.method() === 'POST') sent.push({ path: new URL(r.url()).pathname, oculta: r.headers()['x-vbi-oculta'] }); });
  const openAs = async (visibility) => {
    await page.evaluate((v) => Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => v }), visibility);
    await page.evaluate(() => { window.vbi.open('fmNenhum'); });  // its answer is an alert box, which waits for "OK"
    await page.locator('.swal2-confirm').click();
    await page.locator('.swal2-popup').waitFor({ state: 'detached' });
    return sent.filter((r) => r.path === '/open').pop();
  };
  assert.equal((await openAs('hidden')).oculta, '1', 'a hidden page marks its request');
  assert.equal((await openAs('visible')).oculta, undefined, 'a visible page does not');

  // Nothing pending: one poll, answered at once, and no other.
  const answered = page.waitForResponse((r) => r.url().endsWith('/wait'));
  await page.evaluate(() => window.vbi.run([{ cmd: 'wait' }]));
  await answered;
  await page.waitForTimeout(500);
  assert.equal(sent.filter((r) => r.path === '/wait').length, 1, 'the poll stops when nothing is pending');

  // The states of a widget frame, as the server's commands set them.
  await page.evaluate(() => {
    const frame = document.createElement('div');
    frame.id = 'quadro1';
    frame.className = 'vbi-widget x-panel-bi';
    frame.style.cssText = 'left:10px;top:10px;width:300px;height:200px';
    frame.innerHTML = '<div class="vbi-widget-titulo">Vendas</div>';
    document.querySelector('.vbi-main').appendChild(frame);
  });
  const estado = (e, texto) => page.evaluate(([e, texto]) => window.vbi.run([{ cmd: 'widget', op: 'estado', id: 'quadro1', kind: 'card', screen: 'x', data: { estado: e, texto } }]), [e, texto]);
  const aviso = page.locator('#quadro1 .vbi-widget-aviso');
  await page.addScriptTag({ url: '/files/js/veltrimaxBI-widgets.js' });
  await estado('carregando');
  assert.ok(await page.locator('#quadro1.vbi-carregando').isVisible(), 'loading');
  await estado('vazio', 'Sem dados');
  assert.equal(await aviso.innerText(), 'Sem dados');
  assert.ok(!(await page.locator('#quadro1.vbi-carregando').count()), 'the loading mask goes');
  await estado('erro', "Erro ao abrir query do indicador: relation \"x\" does not exist");
  assert.equal(await aviso.innerText(), 'Erro ao abrir query do indicador: relation "x" does not exist');
  if (shots) await page.locator('#quadro1').screenshot({ path: `${shots}/widget-erro.png` });
  await estado(null);
  assert.equal(await aviso.count(), 0, 'new data clears the state');

  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
