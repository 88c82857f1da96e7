// "Parametrização do sistema" in Debian's Chromium: the stored SMTP password is
// in no response, a new one typed over the mask is stored, and "Testar envio"
// sends with it to the administrator's own address and shows the outcome.
// Usage: node parameters.mjs <server url> <administrator> <password> <stored SMTP password> <new SMTP password> <administrator's e-mail> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login } from './steps.mjs';

const [url, admin, adminPassword, storedSecret, newSecret, adminEmail, shots] = process.argv.slice(2);
const browser = await launch();
const errors = [];
const bodies = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('response', async (r) => { try { bodies.push(await r.text()); } catch { /* redirects carry no body */ } });
  await login(page, url, admin, adminPassword);
  await page.locator('.vbi-tree-node', { hasText: 'Menu' }).click();
  await page.locator('.vbi-tree-node', { hasText: 'Configuração' }).click();
  await page.locator('.vbi-tree-option', { hasText: 'Parâmetros' }).click();

  const screen = page.locator('.vbi-parametros');
  await screen.getByText('Parametrização do sistema').waitFor();
  const row = (key) => screen.locator('.tabulator-row', { hasText: key });
  const valueCell = (key) => row(key).locator('.tabulator-cell[tabulator-field=VALOR]');
  await row('SENHA_NOTIFICACAO_EMAIL').waitFor();
  assert.equal(await valueCell('SENHA_NOTIFICACAO_EMAIL').innerText(), '********', 'a stored password shows as a mask');
  if (shots) await page.screenshot({ path: `${shots}/parametros-1366.png` });

  // The mail keys cannot be renamed: their cells open no editor.
  await row('SMTP_NOTIFICACAO_EMAIL').locator('.tabulator-cell[tabulator-field=DESCRICAO]').click();
  assert.equal(await screen.locator('.tabulator-cell input').count(), 0, 'no editor on a mail key');

  // The filter finds a key whatever the letter case.
  const filter = screen.locator('.tabulator-header-filter input');
  await filter.pressSequentially('senha');
  await page.waitForFunction(() => document.querySelectorAll('.vbi-parametros .tabulator-row').length === 1);
  for (let i = 0; i < 5; i++) await filter.press('Backspace');
  await page.waitForFunction(() => document.querySelectorAll('.vbi-parametros .tabulator-row').length === 5);

  // A new password typed over the mask.
  await valueCell('SENHA_NOTIFICACAO_EMAIL').click();
  const editor = valueCell('SENHA_NOTIFICACAO_EMAIL').locator('input');
  assert.equal(await editor.getAttribute('type'), 'password');
  assert.equal(await editor.inputValue(), '', 'the editor starts empty');
  await editor.fill(newSecret);
  await editor.press('Enter');
  await page.locator('.notyf__toast', { hasText: 'Senha alterada.' }).waitFor();
  assert.equal(await valueCell('SENHA_NOTIFICACAO_EMAIL').innerText(), '********');

  // "Testar envio" to the administrator's own address, with the new settings.
  await screen.getByRole('button', { name: 'Testar envio' }).click();
  await page.locator('.swal2-popup').waitFor({ timeout: 60000 });
  assert.equal(await page.locator('.swal2-html-container').innerText(), `E-mail de teste enviado para ${adminEmail}.`);
  await page.locator('.swal2-confirm').click();
  await page.locator('.swal2-popup').waitFor({ state: 'detached' });

  await page.setViewportSize({ width: 390, height: 844 });
  if (shots) await page.screenshot({ path: `${shots}/parametros-390.png` });

  for (const secret of [storedSecret, newSecret])
    assert.ok(!bodies.some((b) => b.includes(secret)), 'no response carries the SMTP password');
  assert.ok(bodies.some((b) => b.includes('SENHA_NOTIFICACAO_EMAIL')), 'the responses were read');
  assert.deepEqual(errors, [], 'no script errors on the page');
  console.log('parameters path: ok');
} finally {
  await browser.close();
}
