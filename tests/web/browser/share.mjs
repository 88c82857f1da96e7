// Sharing a demo dashboard in Debian's Chromium: the panel and its texts, the
// recipient search (nothing for three characters, at once for a text ending
// in "."), "Limpar lista", a forged recipient refused, the e-mail to three
// colleagues with its progress and outcome, and "Baixar PDF".
// Usage: node share.mjs <server url> <user> <password> <dashboard> <recipient searches...> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, openOption } from './steps.mjs';

const [url, user, password, dashboard, ...rest] = process.argv.slice(2);
const shots = rest.length > 3 ? rest.pop() : undefined;
const buscas = rest;

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 }, acceptDownloads: true });
  page.on('pageerror', (e) => errors.push(e.message));
  await login(page, url, user, password);
  await openOption(page, 'Dashboards', dashboard);
  const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
  await tela.locator('[data-atualizado]', { hasText: 'Atualizado às' }).waitFor({ timeout: 30000 });
  const screenId = await tela.evaluate((el) => el.closest('.vbi-screen').id);
  const growl = (texto) => page.locator('.notyf__toast', { hasText: texto }).last().waitFor({ timeout: 60000 });

  // --- the panel ---------------------------------------------------------------
  assert.equal(await page.evaluate(() => typeof window.html2canvas), 'undefined', 'the capture library waits for the panel');
  await tela.getByTitle('Compartilhar').click();
  const painel = tela.locator('[data-painel-compartilhar]');
  await painel.waitFor();
  await page.waitForFunction(() => typeof window.html2canvas === 'function' && typeof window.Quill === 'function');
  assert.equal(await painel.locator('.vbi-dash-filtros-titulo').innerText(), 'Compartilhar');
  assert.deepEqual(await painel.locator('.labelNotifica').allInnerTexts(),
    ['Compartilhar dashboard', 'Destinatário(s):', 'Assunto:', 'Corpo da mensagem:']);
  const assunto = painel.locator('[data-assunto]');
  assert.equal(await assunto.inputValue(), dashboard);
  const enviar = painel.locator('[data-enviar-email]');
  assert.equal((await enviar.innerText()).trim(), 'Enviar Email');

  // The icon again hides the panel and shows it once more; a click on the dashboard hides it too.
  const icone = tela.getByTitle('Compartilhar');
  for (const [clique, estado] of [[icone, 'hidden'], [icone, 'visible'], [tela.locator('[data-area]'), 'hidden'], [icone, 'visible']]) {
    await clique.click({ position: { x: 5, y: 5 } });
    await painel.waitFor({ state: estado });
  }

  // No recipient: nothing is captured.
  await enviar.click();
  await growl('Selecione ao menos um destinatário para enviar o email');
  await page.waitForFunction((id) => !document.querySelector(`#${id} [data-enviar-email]`).disabled, screenId);

  // --- recipients ----------------------------------------------------------------
  const busca = painel.locator('[data-busca-destinatario]');
  const sugestoes = painel.locator('[data-sugestoes]');
  const lista = painel.locator('[data-lista-destinatarios]');
  const escolhe = async (texto) => {
    await busca.fill(texto);
    const item = sugestoes.locator('[data-email]').first();
    await item.waitFor();
    const email = await item.getAttribute('data-email');
    await item.click();
    await page.waitForFunction(([id, e]) => document.querySelector(`#${id} [data-lista-destinatarios]`).value.split('\n').includes(e),
      [screenId, email]);
    return email;
  };
  // Three characters search nothing; the text ending in "." is searched at once.
  let pedidasBuscas = 0;
  page.on('request', (r) => { if (r.url().endsWith('/buscaDestinatario')) pedidasBuscas++; });
  await busca.fill(buscas[0].slice(0, 3));
  const primeiro = await escolhe(buscas[0]);
  assert.equal(pedidasBuscas, 1);
  assert.equal(await lista.inputValue(), primeiro);
  await painel.getByRole('button', { name: 'Limpar lista' }).click();
  await page.waitForFunction((id) => document.querySelector(`#${id} [data-lista-destinatarios]`).value === '', screenId);
  const escolhidos = [];
  for (const texto of buscas) escolhidos.push(await escolhe(texto));
  await escolhe(buscas[0]);  // once only
  assert.deepEqual((await lista.inputValue()).split('\n'), escolhidos);

  // An address the search never offered is refused and the list stays.
  await page.evaluate((id) => vbi.send(id, 'escolheDestinatario', { email: 'intruso@mal.example.com' }), screenId);
  await growl('Destinatário não encontrado na busca.');
  assert.deepEqual((await lista.inputValue()).split('\n'), escolhidos);

  // --- the mail ------------------------------------------------------------------
  await assunto.fill('Painel de produção da semana');
  await painel.locator('[data-corpo-email] .ql-editor').click();
  await page.keyboard.type('Bom dia, segue o painel de produção.');
  if (shots) await page.screenshot({ path: `${shots}/share-1366.png` });
  // The button says it is sending from the click until the outcome arrives.
  assert.deepEqual(await page.evaluate((id) => {
    const b = document.querySelector(`#${id} [data-enviar-email]`);
    b.click();
    return [b.disabled, b.innerText.trim()];
  }, screenId), [true, 'Enviando...']);
  await growl(`Dashboard enviado para ${escolhidos.length} destinatário(s).`);
  await page.waitForFunction((id) => document.querySelector(`#${id} [data-enviar-email]`).innerText.trim() === 'Enviar email', screenId);

  // --- the same PDF as a download ---------------------------------------------
  const [download] = await Promise.all([page.waitForEvent('download'), painel.locator('[data-baixar-pdf]').click()]);
  assert.equal(download.suggestedFilename(), 'Dashboard.pdf');
  const caminho = await download.path();
  const fs = await import('node:fs');
  assert.equal(fs.readFileSync(caminho).subarray(0, 5).toString(), '%PDF-');

  // A PNG capture makes the same PDF; a picture of any other kind is refused and said so.
  const capturaComo = (dados) => page.evaluate(([id, d]) => {
    vbi.telas[id].captura = (pedido) => {
      const c = document.createElement('canvas');
      c.width = 40; c.height = 20;
      vbi.send(id, 'enviaImagem', { pedido: pedido, base64Data: d || c.toDataURL('image/png') });
    };
  }, [screenId, dados]);
  await capturaComo('');
  const [png] = await Promise.all([page.waitForEvent('download'), painel.locator('[data-baixar-pdf]').click()]);
  assert.equal(fs.readFileSync(await png.path()).subarray(0, 5).toString(), '%PDF-');
  for (const falsa of ['data:image/gif;base64,R0lGODlhAQABAAAAACw=', 'data:image/png;base64,/9j/4AAQSkZJRg==']) {
    await capturaComo(falsa);
    await painel.locator('[data-baixar-pdf]').click();
    await growl('Erro ao capturar o dashboard: a imagem recebida não é JPEG nem PNG.');
    await page.waitForFunction((id) => !document.querySelector(`#${id} [data-baixar-pdf]`).disabled, screenId);
    await page.locator('.notyf__toast--error').last().waitFor({ state: 'detached', timeout: 60000 });
  }

  // At a phone's width the panel takes the screen.
  await page.setViewportSize({ width: 390, height: 800 });
  if (shots) await page.screenshot({ path: `${shots}/share-390.png` });
  await page.setViewportSize({ width: 1366, height: 900 });

  // The tab closed: what the page kept for it goes too.
  await page.locator('.vbi-tab-row .nav-item:has(.nav-link.active) .vbi-tab-close').click();
  await page.waitForFunction((id) => !document.getElementById(id), screenId);
  assert.deepEqual(errors, []);
} finally {
  await browser.close();
}
