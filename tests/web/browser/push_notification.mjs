// An analyst's push notification in Debian's Chromium: a Mobile record with a
// linked demo query, its opening dashboard and text, a user with a registered
// phone as recipient, that phone switched on in the devices window, the text
// the server composes in the preview, "Envia Notificação" to the push
// service's stand-in with its outcome, and the SUCESSO row in " Log".
// Screenshots of the designer's four tabs at phone width.
// Usage: node push_notification.mjs <server url> <user> <password> <recipient's name> <device token> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, alertSays } from './steps.mjs';
import { abreCadastro, vinculaConsulta, enviaEAbreLog } from './notification_steps.mjs';

const [url, user, password, recipient, token, shots] = process.argv.slice(2);
const composed = /^Vendas em 30 dias: R\$ [\d.]+,\d{2}$/;

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 } });
  page.on('pageerror', (e) => errors.push(e.message));
  const shot = async (name) => { if (shots) await page.screenshot({ path: `${shots}/${name}.png`, fullPage: true }); };

  await login(page, url, user, password);
  const { tela, screenId, habilitado, aba } = await abreCadastro(page);
  const linhas = (lista) => page.evaluate(([id, l]) => document.querySelectorAll(`#${id} [data-lista="${l}"] .tabulator-row`).length,
    [screenId, lista]);

  // --- the record -------------------------------------------------------------------
  await tela.getByRole('button', { name: 'Novo' }).click();
  await habilitado('input[name=DESCRICAO]');
  await tela.locator('input[name=DESCRICAO]').fill('Vendas no celular');
  await tela.locator('select[name=TIPO]').selectOption('Mobile');
  await habilitado('[data-aba="mobile"]');
  assert.ok(await aba('email').isDisabled(), 'a push has no Email tab');
  await tela.locator('input[name=SEGUNDA]').check();
  await tela.locator('input[name=TIMER_DIARIO]').check();
  await tela.locator('input[name=HORA_ESPECIFICA]').fill('07:00');
  await tela.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  await page.waitForFunction((id) => document.querySelector(`#${id} .vbi-linha-atual`)?.textContent.includes('Vendas no celular'), screenId);

  // --- a linked query -----------------------------------------------------------------
  await tela.getByRole('button', { name: 'Editar' }).click();
  await habilitado('input[name=DESCRICAO]');
  await page.setViewportSize({ width: 360, height: 740 });
  await shot('push-cadastro-celular');
  await page.setViewportSize({ width: 1366, height: 900 });
  await aba('consulta').click();
  const resumo = await vinculaConsulta(page, tela, screenId, 'Resumo de vendas (30 dias)');
  await page.setViewportSize({ width: 360, height: 740 });
  await shot('push-consulta-celular');
  await page.setViewportSize({ width: 1366, height: 900 });

  // --- the opening dashboard, the text and the recipient ---------------------------------
  await aba('mobile').click();
  const paineis = tela.locator('select[name=PARAM_MOBILE_ID_DASH] option:not([value=""])');
  await paineis.first().waitFor({ state: 'attached' });
  const painel = await paineis.first().getAttribute('value');
  await tela.locator('select[name=PARAM_MOBILE_ID_DASH]').selectOption(painel);
  await tela.locator('input[name=CORPO_MENSAGEM_MOBILE]').fill(`Vendas em 30 dias: R$ {CONSULTA_${resumo}_TOTAL_VENDAS}`);

  const comAparelho = tela.locator('[data-lista="comAparelho"]');
  await comAparelho.locator('.tabulator-row', { hasText: recipient }).locator('input[type=checkbox]').check();
  await tela.locator('[data-seta="adiciona"][data-canal="mobile"]').click();
  await page.waitForFunction((id) => document.querySelectorAll(`#${id} [data-lista="destinatariosMobile"] .tabulator-row`).length === 1, screenId);
  assert.equal(await comAparelho.locator('.tabulator-row', { hasText: recipient }).count(), 0, 'a recipient leaves the list of users with a phone');
  assert.ok(await linhas('comAparelho') >= 1, 'other users with a phone stay offered');

  // --- the recipient's phone, switched on ------------------------------------------------
  await tela.locator('[data-lista="destinatariosMobile"] .tabulator-row', { hasText: recipient }).getByTitle('Devices do usuário').click();
  const aparelhos = page.locator('.vbi-window', { hasText: 'Aparelhos registrados' });
  const aparelho = aparelhos.locator('tbody tr', { hasText: token });
  await aparelho.waitFor();
  assert.equal((await aparelho.locator('.vbi-rotulo-check').innerText()).trim(), 'Não');
  await aparelho.locator('input[type=checkbox]').check();
  await page.waitForFunction(([t]) => [...document.querySelectorAll('.vbi-window tbody tr')]
    .some((tr) => tr.textContent.includes(t) && tr.querySelector('.vbi-rotulo-check').textContent.trim() === 'Sim'), [token], { timeout: 30000 });
  await shot('push-aparelhos');
  await aparelhos.locator('.vbi-window-close').click();
  await aparelhos.waitFor({ state: 'detached' });

  // --- the preview ---------------------------------------------------------------------
  await tela.getByTitle('Preview', { exact: true }).click();
  const previa = tela.locator('[data-preview-push]');
  await page.waitForFunction((id) => {
    const caixa = document.querySelector(`#${id} [data-preview-push]`);
    return !caixa.hidden && caixa.textContent !== '';
  }, screenId, { timeout: 60000 });
  assert.match(await previa.innerText(), composed);
  await page.setViewportSize({ width: 360, height: 740 });
  await shot('push-mobile-celular');
  await page.setViewportSize({ width: 1366, height: 900 });
  await tela.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');

  // --- send now and the log ---------------------------------------------------------------
  const janela = await enviaEAbreLog(page, tela, 'Vendas no celular', 'Envio concluído: 1 SUCESSO, 0 ERRO.');
  assert.deepEqual(await janela.locator('[data-log] tbody tr td:nth-child(2)').allInnerTexts(), ['Mobile']);
  assert.deepEqual(await janela.locator('[data-log] tbody tr td:nth-child(5)').allInnerTexts(), ['SUCESSO']);
  await janela.locator('.vbi-window-close').click();
  await janela.waitFor({ state: 'detached' });

  // --- the Email tab at phone width, on a demo e-mail ----------------------------------------
  if (shots) {
    await tela.locator('.vbi-cadastro-lista .tabulator-row', { hasText: 'Email' }).first().click();
    await habilitado('[data-aba="email"]');
    await aba('email').click();
    await page.setViewportSize({ width: 360, height: 740 });
    await shot('push-email-celular');
  }

  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
