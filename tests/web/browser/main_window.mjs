// The demo administrator's path in Debian's Chromium: log in, open the menu,
// click a "Configuração" option, end another user's session from "Controle de
// sessão", log out.
// Usage: node main_window.mjs <server url> <user> <password> <other user> <other password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch } from './steps.mjs';

const [url, user, password, otherUser, otherPassword, shots] = process.argv.slice(2);
const browser = await launch();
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
  assert.equal(await page.evaluate(() => document.querySelector('.vbi-login-area').offsetHeight), 800,
               'the form stays as high as the window behind the box');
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

  // An option whose screen this server does not have: the class is not found and nothing opens.
  await page.locator('.vbi-tree-option', { hasText: 'Relatórios de safra' }).click();
  await page.locator('.swal2-popup').waitFor();
  assert.equal(await swalText(), "Classe 'TfmRelatorioSafra' não encontrada.");
  await pressOk();
  assert.equal(await page.locator('[data-tab]').count(), 1, 'only the "Inicio" tab');
  assert.ok(await page.locator('#vbi-loading').isHidden(), 'the loading mask is gone');
  await page.waitForFunction(() => document.querySelector('[data-menu]').classList.contains('vbi-menu-collapsed'));

  // Another user logs in on a browser of her own.
  const other = await browser.newContext();
  const otherPage = await other.newPage();
  await otherPage.goto(url);
  await otherPage.locator('input[name=usuario]').fill(otherUser);
  await otherPage.locator('input[name=senha]').fill(otherPassword);
  await otherPage.getByRole('button', { name: 'Login' }).click();
  await otherPage.locator('.vbi-main').waitFor();

  // "Controle de sessão" opens in a tab; opened again, it is only activated.
  const openOption = async (caption) => {
    await page.locator('.vbi-tree-node', { hasText: 'Menu' }).click();
    await page.waitForFunction(() => !document.querySelector('[data-menu]').classList.contains('vbi-menu-collapsed'));
    const option = page.locator('.vbi-tree-option', { hasText: caption });
    if (!(await option.isVisible())) await page.locator('.vbi-tree-node', { hasText: 'Configuração' }).click();
    await option.click();
  };
  await openOption('Controle de sessão');
  const screen = page.locator('.vbi-controle-sessao');
  await screen.waitFor();
  assert.equal(await page.locator('[data-tab]').count(), 2, 'a tab of its own');
  await page.locator('[data-tab]', { hasText: 'Inicio' }).click();
  assert.ok(await screen.isHidden(), 'behind the home tab');
  await openOption('Controle de sessão');
  await screen.waitFor();
  assert.equal(await page.locator('[data-tab]').count(), 2, 'opened again: the same tab, activated');
  const rowOf = (name) => screen.locator('[data-grid=sessoesAtivas] tbody tr', { hasText: name });
  assert.equal(await rowOf(otherUser).count(), 1, 'the other user\'s session is listed');
  assert.equal(await screen.locator('[data-grid=logAcesso] tbody tr', { hasText: 'Ultimo acesso a: 0 dias.' }).count() >= 2, true);
  if (shots) await page.screenshot({ path: `${shots}/controle-sessao.png` });

  // Ending the other user's session: "Limpar todas as sessões" leaves only the
  // administrator's; the other browser goes back to the login form by itself.
  await screen.getByRole('button', { name: 'Limpar todas as sessões' }).click();
  await page.waitForFunction((name) => ![...document.querySelectorAll('.vbi-controle-sessao [data-grid=sessoesAtivas] tbody tr')]
    .some((tr) => tr.textContent.includes(name)), otherUser);
  assert.equal(await screen.locator('[data-grid=sessoesAtivas] tbody tr').count(), 1, 'only the administrator\'s own session');
  await otherPage.locator('input[name=usuario]').waitFor({ timeout: 10000 });
  assert.equal(await otherPage.locator('.vbi-main').count(), 0, 'the ended session\'s page shows a fresh login form');
  await other.close();

  // The action column asks before deleting a row; "Não" keeps it.
  await screen.locator('[title="Excluir Sessão"]').first().click();
  await page.locator('.swal2-popup').waitFor();
  assert.equal(await swalText(), 'Deseja Excluir a sessão?');
  await page.locator('.swal2-cancel').click();
  await page.locator('.swal2-popup').waitFor({ state: 'hidden' });
  assert.equal(await screen.locator('[data-grid=sessoesAtivas] tbody tr').count(), 1);

  // Closing the tab.
  await page.locator('[data-tab]', { hasText: 'Controle de sessão' }).locator('.vbi-tab-close').click();
  await screen.waitFor({ state: 'detached' });
  assert.equal(await page.locator('[data-tab]').count(), 1, 'only the "Inicio" tab again');

  await page.locator('.vbi-tree-node', { hasText: 'Logout' }).click();
  await page.locator('input[name=usuario]').waitFor();
  assert.equal(await page.locator('.vbi-main').count(), 0);
  if (shots) await page.screenshot({ path: `${shots}/after-logout.png` });
  assert.deepEqual(errors, [], 'no script errors on the page');
  console.log('main window path: ok');
} finally {
  await browser.close();
}
