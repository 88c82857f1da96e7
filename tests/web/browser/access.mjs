// "Controle de acessos" in Debian's Chromium: every option offered before a
// user is chosen, the lists disabled until then; the administrator grants
// "Consultas" to a user, who sees it at her next login; "Recarrega menu" puts
// a grant made to oneself in one's own menu at once; a withdrawn option is
// refused when clicked; an option ID the lists did not show is refused;
// clearing the user disables the lists and keeps their rows; no response
// carries a user's password.
// Usage: node access.mjs <server url> <administrator> <password> <user> <password> <another user's password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, alertSays, openOption } from './steps.mjs';

const [url, admin, adminPassword, user, userPassword, otherPassword, shots] = process.argv.slice(2);
const browser = await launch();
const errors = [];
const bodies = [];
try {
  // A page of its own in the context, logged in.
  const loginIn = async (context, name, secret, viewport) => {
    const page = await context.newPage({ viewport });
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewportSize(viewport);
    await login(page, url, name, secret);
    return page;
  };
  const menuOptions = (page) => page.locator('.vbi-tree-option').allTextContents();

  const adminContext = await browser.newContext();
  const page = await loginIn(adminContext, admin, adminPassword, { width: 1366, height: 768 });
  page.on('response', async (r) => { try { bodies.push(await r.text()); } catch { /* redirects carry no body */ } });
  await openOption(page, 'Configuração', 'Controle de acessos');
  const screen = page.locator('.vbi-acessos');
  await screen.getByRole('heading', { name: 'Controle de acessos' }).waitFor();
  assert.ok(await screen.locator('[data-liberar]').isDisabled(), 'nothing to grant before a user is chosen');
  const available = screen.locator('[data-disponiveis]');
  const granted = screen.locator('[data-liberadas]');
  const rowOf = (grid, caption, menu) => grid.locator('.tabulator-row', { hasText: caption }).filter({ hasText: menu });
  const disabledLists = () => screen.locator('.vbi-acessos-listas').evaluate((l) => l.classList.contains('vbi-desabilitado'));

  // Both lists from the start: every option available, none granted, both disabled until a user is chosen.
  await rowOf(available, 'Consultas', 'Cadastros').waitFor();
  assert.equal(await granted.locator('.tabulator-row').count(), 0);
  assert.ok(await disabledLists(), 'the lists wait for a user');

  // The combo matches any part of a login or name; the lists come with the answer.
  const choose = async (name) => {
    await screen.locator('.ts-control').click();
    await page.keyboard.type(name.toLowerCase());
    const chosen = page.waitForResponse((r) => r.url().endsWith('/usuarioEscolhido'));
    await page.locator('.ts-dropdown .option').filter({ hasText: new RegExp('^' + name + ' ') }).click();
    await chosen;
    await screen.locator('[data-liberar]:not([disabled])').waitFor();
  };
  const grantConsultas = async () => {
    await rowOf(available, 'Consultas', 'Cadastros').locator('.tabulator-cell').first().click();
    await screen.locator('[data-liberar]').click();
    await rowOf(granted, 'Consultas', 'Cadastros').waitFor();
  };

  // A grant to oneself shows in one's own menu after "Recarrega menu".
  await choose(admin);
  await grantConsultas();
  assert.ok(!(await menuOptions(page)).includes('Consultas'), 'the menu is not rebuilt before it is asked to');
  await screen.getByRole('button', { name: 'Recarrega menu' }).click();
  await page.waitForFunction(() => [...document.querySelectorAll('.vbi-tree-option')].some((o) => o.textContent.includes('Consultas')));
  assert.equal(await page.locator('[data-tab]').count(), 2, 'the open tabs stay');

  // The user gets "Consultas" and sees it at her next login.
  await choose(user);
  if (shots) await page.screenshot({ path: `${shots}/controle-acessos-1366.png` });
  await grantConsultas();
  const userContext = await browser.newContext();
  const userPage = await loginIn(userContext, user, userPassword, { width: 1366, height: 768 });
  assert.ok((await menuOptions(userPage)).includes('Consultas'), 'granted: shown at the next login');
  await openOption(userPage, 'Cadastros', 'Consultas');
  await userPage.locator('.vbi-tab-pane.active').getByText('Cadastro de consultas').waitFor();
  await userPage.locator('[data-tab]', { hasText: 'Consultas' }).locator('.vbi-tab-close').click();

  // Withdrawn, the option still drawn in her menu is refused.
  await rowOf(granted, 'Consultas', 'Cadastros').locator('.tabulator-cell').first().click();
  await screen.locator('[data-retirar]').click();
  await rowOf(available, 'Consultas', 'Cadastros').waitFor();
  await openOption(userPage, 'Cadastros', 'Consultas');
  await alertSays(userPage, 'Acesso negado: a opção 51 não está liberada para este usuário.');
  assert.equal(await userPage.locator('[data-tab]').count(), 1, 'nothing opened');

  // An option ID the lists did not show.
  const status = await page.evaluate(async () => {
    const id = document.querySelector('.vbi-acessos').closest('.vbi-screen').id;
    const answer = await fetch('/s/' + id + '/libera', {
      method: 'POST', headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': document.body.dataset.csrf },
      body: JSON.stringify({ fields: {}, params: { ids: '999999' } })
    });
    return answer.status;
  });
  assert.equal(status, 403, 'a forged option ID is refused');

  // Clearing the user disables the lists and leaves their rows in place.
  const rows = async () => [await available.locator('.tabulator-row').count(), await granted.locator('.tabulator-row').count()];
  const shown = await rows();
  const cleared = page.waitForResponse((r) => r.url().endsWith('/usuarioEscolhido'));
  await screen.locator('.ts-wrapper .clear-button').click();
  await cleared;
  await screen.locator('[data-liberar][disabled]').waitFor();
  assert.ok(await screen.locator('[data-retirar]').isDisabled());
  assert.ok(await disabledLists());
  assert.deepEqual(await rows(), shown);
  assert.ok(shown[0] > 0, JSON.stringify(shown));

  // On a phone-sized window the lists stand one above the other.
  await page.setViewportSize({ width: 390, height: 844 });
  if (shots) await page.screenshot({ path: `${shots}/controle-acessos-390.png` });

  for (const secret of [userPassword, otherPassword])
    assert.ok(!bodies.some((b) => b.includes(secret)), 'no response carries a user\'s password');
  assert.ok(bodies.some((b) => b.includes('Consultas')), 'the responses were read');
  assert.deepEqual(errors, [], 'no script errors on the page');
  console.log('access path: ok');
} finally {
  await browser.close();
}
