// An analyst's path through the dashboard catalogue in Debian's Chromium:
// register a dashboard with its category and refresh period, rename it, try
// to delete one that a user holds in the menu (refused), open the filter
// configuration of the new one, and delete it. Screenshots at desktop and
// phone widths.
// Usage: node dashboard_catalogue.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { launch, login, alertSays, openOption } from './steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  page.on('pageerror', (e) => errors.push(e.message));
  const shot = async (name) => { if (shots) await page.screenshot({ path: `${shots}/${name}.png` }); };

  await login(page, url, user, password);
  await openOption(page, 'Cadastros', 'Dashboards');
  const tela = page.locator('.vbi-tab-pane.active');
  await tela.getByText('Cadastro de Dashboards').waitFor();
  await tela.getByText('Dashboards cadastradas').waitFor();
  const editor = tela.getByRole('button', { name: 'Incluir / Alterar dashboard' });
  const filtros = tela.getByRole('button', { name: 'Carrega Filtros' });
  assert.ok(await editor.isDisabled() && await filtros.isDisabled(), 'no dashboard clicked yet');
  const linha = (texto) => tela.locator('.tabulator-row', { hasText: texto });
  const atual = (texto) => page.waitForFunction((t) =>
    document.querySelector('.vbi-tab-pane.active .vbi-linha-atual')?.textContent.includes(t), texto);
  const perguntaSim = async (texto) => {
    const caixa = page.locator('.swal2-popup', { hasText: texto });
    await caixa.waitFor();
    await caixa.getByRole('button', { name: 'Sim', exact: true }).click();
    await caixa.waitFor({ state: 'detached' });
  };

  // --- a new dashboard ------------------------------------------------------------
  await tela.getByRole('button', { name: 'Novo' }).click();
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active input[name=DESCRICAO]').disabled);
  await tela.locator('input[name=DESCRICAO]').fill('Vendas do trimestre');
  const categoria = tela.locator('select[name=ID_CATEGORIA] + .ts-wrapper');
  await categoria.locator('.ts-control').click();
  await categoria.locator('input').pressSequentially('merc');
  await page.waitForFunction(() =>
    document.querySelectorAll('.vbi-tab-pane.active select[name=ID_CATEGORIA] + .ts-wrapper .ts-dropdown .option').length === 1);
  await categoria.locator('.ts-dropdown .option', { hasText: 'Comercial' }).click();
  await tela.locator('input[name=TIMER]').fill('5');
  await shot('dashboards-novo');
  await tela.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  await atual('Vendas do trimestre');
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active [data-alterar]').disabled);

  // --- renamed ----------------------------------------------------------------------
  await tela.getByRole('button', { name: 'Editar' }).click();
  await page.waitForFunction(() => !document.querySelector('.vbi-tab-pane.active input[name=DESCRICAO]').disabled);
  assert.equal(await tela.locator('input[name=TIMER]').inputValue(), '5');
  await tela.locator('input[name=DESCRICAO]').fill('Vendas do trimestre 2026');
  await tela.getByRole('button', { name: 'Salvar' }).click();
  await alertSays(page, 'Registro salvo!');
  await linha('Vendas do trimestre 2026').waitFor();

  // --- a dashboard another user holds in the menu stays ---------------------------------
  await linha('Painel da diretoria').locator('.tabulator-cell').first().click();
  await atual('Painel da diretoria');
  await tela.getByRole('button', { name: 'Excluir' }).click();
  await perguntaSim('Excluir registro?');
  await alertSays(page, 'Dashboard vinculada a um usuário, não foi possível realizar a exclusão.');
  await linha('Painel da diretoria').waitFor();

  // --- the filter configuration opens for the dashboard clicked ---------------------------
  await linha('Vendas do trimestre 2026').locator('.tabulator-cell').first().click();
  await atual('Vendas do trimestre 2026');
  await filtros.click();
  const janela = page.locator('.vbi-window-maximised');
  await janela.waitFor();
  assert.equal(await janela.locator('.vbi-window-title').innerText(), 'Configuração dos filtros');
  await janela.getByText('Vendas do trimestre 2026').waitFor();
  await janela.getByText('Nenhum filtro').waitFor();
  await janela.locator('.vbi-window-close').click();
  await janela.waitFor({ state: 'detached' });
  await shot('dashboards-1366');

  // --- deleted ------------------------------------------------------------------------------
  await tela.getByRole('button', { name: 'Excluir' }).click();
  await perguntaSim('Excluir registro?');
  await alertSays(page, 'Registro excluido!');
  await linha('Vendas do trimestre').waitFor({ state: 'detached' });
  await page.waitForFunction(() => document.querySelector('.vbi-tab-pane.active [data-alterar]').disabled);

  await page.setViewportSize({ width: 390, height: 844 });
  await linha('Painel da diretoria').locator('.tabulator-cell').first().click();
  await atual('Painel da diretoria');
  await shot('dashboards-390');

  assert.deepEqual(errors, [], 'no script errors on the page');
  console.log('dashboard catalogue path: ok');
} finally {
  await browser.close();
}
