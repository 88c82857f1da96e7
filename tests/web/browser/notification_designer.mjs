// An analyst's e-mail notification in Debian's Chromium: registered, two demo
// queries linked, a body with a total and a loop typed in the code editor,
// two recipients moved across, the lists' action columns by their titles, the preview composed by the server in a
// sandboxed frame (the body's script does not run in the page), "Enviar" to the
// loopback SMTP server with its outcome, and the rows in " Log". Screenshots
// at desktop and phone widths.
// Usage: node notification_designer.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, alertSays } from './steps.mjs';
import { abreCadastro, vinculaConsulta, enviaEAbreLog } from './notification_steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 } });
  page.on('pageerror', (e) => errors.push(e.message));
  const shot = async (name) => { if (shots) await page.screenshot({ path: `${shots}/${name}.png`, fullPage: true }); };

  await login(page, url, user, password);
  const { tela, screenId, habilitado, aba } = await abreCadastro(page);
  const subaba = (nome) => tela.locator(`[data-subaba="${nome}"]`);

  // --- the record ---------------------------------------------------------------
  await tela.getByRole('button', { name: 'Novo' }).click();
  await habilitado('input[name=DESCRICAO]');
  await tela.locator('input[name=DESCRICAO]').fill('Vendas para a diretoria');
  await tela.locator('select[name=TIPO]').selectOption('Email');
  await habilitado('[data-aba="email"]');
  assert.ok(await aba('mobile').isDisabled(), 'an e-mail has no Mobile tab');
  await tela.locator('input[name=USER_DEST]').check();
  await tela.locator('input[name=SEGUNDA]').check();
  await tela.locator('input[name=TIMER_DIARIO]').check();
  assert.ok(await tela.locator('input[name=TIMER_HORAS]').isDisabled(), '"A cada 24 horas" rules out "A cada hora"');
  await tela.locator('input[name=HORA_ESPECIFICA]').fill('08:30');
  await shot('notificacao-nova');
  await tela.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  await page.waitForFunction((id) => document.querySelector(`#${id} .vbi-linha-atual`)?.textContent.includes('Vendas para a diretoria'), screenId);
  assert.equal(await tela.locator('input[name=HORA_ESPECIFICA]').inputValue(), '08:30');

  // --- two linked queries ---------------------------------------------------------
  await tela.getByRole('button', { name: 'Editar' }).click();
  await habilitado('input[name=DESCRICAO]');
  await aba('consulta').click();
  const ids = [];
  for (const consulta of ['Resumo de vendas (30 dias)', 'Maiores clientes (30 dias)'])
    ids.push(await vinculaConsulta(page, tela, screenId, consulta));
  const [resumo, clientes] = ids;
  // The lists' action columns by their titles, a leading blank included.
  const titulos = (lista) => tela.locator(`${lista} .tabulator-col-title`).evaluateAll((ts) => ts.map((t) => t.textContent));
  assert.deepEqual((await titulos('[data-grade]')).slice(-2), ['Enviar', ' Log']);
  assert.deepEqual(await titulos('[data-vinculos]'), ['Id', 'Descrição', 'Excluir', ' Add Filtros']);
  assert.deepEqual((await titulos('[data-lista="destinatariosMobile"]')).slice(1), ['Usuário', 'Email', 'Aparelhos']);

  // --- the body and the recipients ----------------------------------------------------
  await aba('email').click();
  await tela.locator('input[name=ASSUNTO]').fill('Vendas dos últimos 30 dias');
  await tela.locator('input[name=NOME_EMAIL]').fill('BI Cerrado Verde');
  const corpo = `<h2>Vendas</h2><p>Total: R$ {CONSULTA_${resumo}_TOTAL_VENDAS}</p>\n` +
    `<ul><LOOP_${clientes}><li>{NOME_CLIENTE}</li><FLOOP_${clientes}></ul>\n` +
    '<script>window.parent.scriptDoCorpo = true;</script>';
  await page.evaluate(([id, texto]) => document.querySelector(`#${id} [data-corpo-email]`).vbiEditor.setValue(texto), [screenId, corpo]);
  assert.ok(await tela.locator('.CodeMirror .cm-tag').count() > 0, 'the body is coloured as HTML');

  await subaba('destinatarios').click();
  const disponiveis = tela.locator('[data-lista="disponiveis"]');
  for (const nome of ['Ana Paula Ferreira', 'Carlos Eduardo Martins'])
    await disponiveis.locator('.tabulator-row', { hasText: nome }).locator('input[type=checkbox]').check();
  await tela.locator('[data-seta="adiciona"][data-canal="email"]').click();
  const destinatarios = tela.locator('[data-lista="destinatarios"] .tabulator-row');
  await page.waitForFunction((id) => document.querySelectorAll(`#${id} [data-lista="destinatarios"] .tabulator-row`).length === 2, screenId);
  assert.equal(await disponiveis.locator('.tabulator-row', { hasText: 'Ana Paula Ferreira' }).count(), 0, 'a recipient leaves the available list');
  await shot('notificacao-destinatarios');
  await tela.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  assert.equal(await destinatarios.count(), 2);

  // --- the preview ------------------------------------------------------------------
  await subaba('preview').click();
  const frame = page.frameLocator(`#${screenId} iframe[data-preview]`);
  await frame.locator('h2', { hasText: 'Vendas' }).waitFor({ timeout: 60000 });
  assert.match(await frame.locator('p').innerText(), /^Total: R\$ \d+,\d+$/);
  assert.ok(await frame.locator('li').count() >= 1, 'the loop gave one item per client');
  assert.equal(await frame.locator('body').innerText().then((t) => t.includes('CONSULTA_')), false);
  assert.equal(await page.evaluate(() => window.scriptDoCorpo), undefined, "the body's script does not run in the page");
  assert.match(await tela.locator('[data-preview-destinatarios]').innerText(), /Ana Paula Ferreira.*Carlos Eduardo Martins/);
  await shot('notificacao-preview');

  // --- send now and the log ---------------------------------------------------------------
  const janela = await enviaEAbreLog(page, tela, 'Vendas para a diretoria', 'Envio concluído: 2 SUCESSO, 0 ERRO.');
  assert.deepEqual(await janela.locator('[data-log] tbody tr td:nth-child(5)').allInnerTexts(), ['SUCESSO', 'SUCESSO']);
  await shot('notificacao-log');
  await page.setViewportSize({ width: 360, height: 740 });
  await shot('notificacao-log-celular');
  await janela.locator('.vbi-window-close').click();
  await janela.waitFor({ state: 'detached' });
  await aba('cadastro').click();
  await shot('notificacao-celular');

  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
