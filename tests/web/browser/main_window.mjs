// The demo administrator's path in Debian's Chromium: log in, open the menu,
// click a "Configuração" option, log out.
// Usage: node main_window.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const [url, user, password, shots] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (e) => errors.push(e.message));
  const swalText = () => page.locator('.swal2-html-container').innerText();
  const pressOk = () => page.locator('.swal2-confirm').click();

  await page.goto(url);
  await page.waitForFunction(() => window.vbi);
  assert.equal(await page.evaluate(() => document.activeElement.name), 'usuario', 'the user field has the focus');

  // A wrong password first.
  await page.locator('input[name=usuario]').pressSequentially(user.toLowerCase());
  assert.equal(await page.inputValue('input[name=usuario]'), user.toUpperCase(), 'typing turns into upper case');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.name), 'senha', 'Enter moves to the password');
  await page.keyboard.press('Shift+Enter');
  assert.equal(await page.evaluate(() => document.activeElement.name), 'usuario', 'Shift+Enter moves back');
  await page.locator('input[name=senha]').fill('errada');
  await page.keyboard.press('F10');
  await page.locator('.swal2-popup').waitFor();
  assert.equal(await swalText(), 'Usuário ou Senha Inválidos!');
  await pressOk();
  if (shots) await page.screenshot({ path: `${shots}/login.png` });

  // The clear button, then the right password, pressing "Login".
  await page.locator('[data-clear-for=senha]').click();
  assert.equal(await page.inputValue('input[name=senha]'), '');
  await page.locator('input[name=senha]').fill(password);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.locator('.vbi-main').waitFor();

  const menu = page.locator('[data-menu]');
  assert.equal(Math.round((await menu.boundingBox()).width), 48, 'the menu starts collapsed');
  await page.locator('.vbi-tree-node', { hasText: 'Menu' }).click();
  await page.waitForFunction(() => document.querySelector('[data-menu]').getBoundingClientRect().width === 280);
  await page.locator('.vbi-tree-node', { hasText: 'Configuração' }).click();
  for (const option of ['Controle de acessos', 'Controle de sessão', 'Exportação/Importação', 'Parâmetros'])
    assert.ok(await page.locator('.vbi-tree-option', { hasText: option }).isVisible(), option);
  if (shots) await page.screenshot({ path: `${shots}/menu.png` });

  // The server out of reach: "Erro de conexão", then "Reconectando..." until it answers again.
  const offline = page.locator('#vbi-offline');
  await page.route('**/alive', (route) => route.abort());
  await page.route('**/s/**', (route) => route.abort());
  await page.locator('.vbi-tree-option', { hasText: 'Parâmetros' }).click();
  await offline.getByText('Erro de conexão').waitFor();
  await offline.getByText('Reconectando...').waitFor();
  await page.unroute('**/alive');
  await page.unroute('**/s/**');
  await offline.waitFor({ state: 'hidden' });
  await page.locator('#vbi-loading').waitFor({ state: 'hidden' });
  await page.locator('.vbi-tree-node', { hasText: 'Configuração' }).click();  // a collapsed menu expands

  // Its screen comes later: the class is not found and nothing opens.
  await page.locator('.vbi-tree-option', { hasText: 'Controle de sessão' }).click();
  await page.locator('.swal2-popup').waitFor();
  assert.equal(await swalText(), "Classe 'TfmControleSessao' não encontrada.");
  await pressOk();
  assert.equal(await page.locator('[data-tab]').count(), 1, 'only the "Inicio" tab');
  assert.ok(await page.locator('#vbi-loading').isHidden(), 'the loading mask is gone');
  await page.waitForFunction(() => document.querySelector('[data-menu]').classList.contains('vbi-menu-collapsed'));

  await page.locator('.vbi-tree-node', { hasText: 'Logout' }).click();
  await page.locator('input[name=usuario]').waitFor();
  assert.equal(await page.locator('.vbi-main').count(), 0);
  if (shots) await page.screenshot({ path: `${shots}/after-logout.png` });
  assert.deepEqual(errors, [], 'no script errors on the page');
  console.log('main window path: ok');
} finally {
  await browser.close();
}
