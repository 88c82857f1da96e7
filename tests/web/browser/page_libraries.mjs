// Each page loads only what it uses, in Debian's Chromium: the login form
// only the runtime and its styles, the main window its icons, and every screen
// opened later its own libraries, each file once per page, a library after
// those it needs.
// Usage: node page_libraries.mjs <server url> <user> <password>
import assert from 'node:assert/strict';
import { launch } from './steps.mjs';

const [url, user, password] = process.argv.slice(2);
const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  page.on('pageerror', (e) => errors.push(e.message));
  // The static files this document asked for, by path, as often as it asked.
  const loaded = () => page.evaluate(() => performance.getEntriesByType('resource')
    .map((r) => new URL(r.name).pathname).filter((p) => p.startsWith('/files/')));
  const named = (paths, part) => paths.filter((p) => p.includes(part));

  await page.goto(url);
  await page.waitForLoadState('networkidle');
  assert.deepEqual((await loaded()).sort(), [
    '/files/Images/bg01.jpg',
    '/files/Images/logo.png',
    '/files/css/veltrimaxBI.css',
    '/files/js/veltrimaxBI-runtime.js',
    '/files/js/veltrimaxBI-teclado.js',
    '/files/vendor/bootstrap/dist/css/bootstrap.min.css',
  ], 'the login form: the runtime, its keys and its styles');

  // The alert box comes with the first alert, once.
  await page.locator('input[name=usuario]').fill(user);
  for (let attempt = 0; attempt < 2; attempt++) {
    await page.locator('input[name=senha]').fill('errada');
    await page.getByRole('button', { name: 'Login' }).click();
    await page.locator('.swal2-confirm').click();
    await page.locator('.swal2-popup').waitFor({ state: 'detached' });
  }
  assert.equal(named(await loaded(), 'sweetalert2').length, 1, 'the alert box, once');
  await page.locator('input[name=senha]').fill(password);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.locator('.vbi-main').waitFor();
  await page.waitForLoadState('networkidle');
  const principal = await loaded();
  assert.equal(named(principal, 'bootstrap-icons.min.css').length, 1, 'the main window brings its icons');
  for (const library of ['tabulator', 'codemirror', 'tom-select', 'jquery', 'html2canvas', 'bootstrap.bundle'])
    assert.deepEqual(named(principal, library), [], library);

  const openOption = async (caption) => {
    await page.locator('.vbi-tree-node', { hasText: 'Menu' }).click();
    await page.waitForFunction(() => !document.querySelector('[data-menu]').classList.contains('vbi-menu-collapsed'));
    const option = page.locator('.vbi-tree-option', { hasText: caption });
    if (!(await option.isVisible())) await page.locator('.vbi-tree-node', { hasText: 'Cadastros' }).click();
    await option.click();
    await page.locator('.vbi-tab-pane.active .vbi-cadastro .tabulator-row').first().waitFor();
  };
  await openOption('Consultas');
  await openOption('Categoria');
  const consultas = page.locator('.vbi-tab-pane', { hasText: 'Consultas Cadastradas' });
  await page.locator('[data-tab]', { hasText: 'Consultas' }).click();
  await consultas.locator('.tabulator-row').first().locator('.tabulator-cell').first().click();
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active [data-alterar]').disabled);
  await consultas.getByRole('button', { name: 'Alterar consulta' }).click();
  await page.locator('.vbi-window .CodeMirror').waitFor();

  const telas = await loaded();
  for (const file of ['tabulator.min.js', 'tabulator_bootstrap5.min.css', 'veltrimaxBI-grid.js', 'veltrimaxBI-cadastro.js',
                      'tom-select.complete.min.js', 'codemirror.js', 'codemirror.css', 'mode/sql/sql.js', 'veltrimaxBI-codigo.js', 'bootstrap.bundle.min.js'])
    assert.equal(named(telas, file).length, 1, `${file} once for three screens`);
  assert.deepEqual(named(telas, 'jquery'), [], 'no screen here uses jQuery');
  // Our style sheet keeps the last word over the libraries'.
  const folhas = await page.evaluate(() => [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => new URL(l.href).pathname));
  assert.equal(folhas[folhas.length - 1], '/files/css/veltrimaxBI.css', folhas.join(', '));

  // A plug-in asked for with the library it needs runs after it.
  const anel = await page.evaluate(() => vbi.load(['/files/vendor/jquery/dist/jquery.min.js', '/files/js/widget_circle.min.js'])
    .then(() => typeof window.jQuery.fn.circleProgress));
  assert.equal(anel, 'function');

  assert.deepEqual(errors, [], 'no script errors on the page');
  console.log('page libraries path: ok');
} finally {
  await browser.close();
}
