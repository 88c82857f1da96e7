// Every screen audited by axe-core in Debian's Chromium once it has loaded, at
// 1366 x 768 and at 390 px wide: the login form, the main window with its
// menu, the home's notification centre, each demo dashboard with its filter
// and sharing panels, drill-down, the saved filter sets, the catalogues and
// designers with their windows, access, parameters, sessions, transfer, the
// control panel and the phone screens. Any violation of impact "critical" or
// "serious" fails, named by rule, element and screen; the others are listed.
// Usage: node audit.mjs <server url> <user> <password> [screenshot folder]
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { launch, login, openOption, phoneLogin, phonePage } from './steps.mjs';
import { barra, clicaNaBarra } from './chart_steps.mjs';

const [url, user, password, shots] = process.argv.slice(2);
const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const larguras = [{ width: 1366, height: 768 }, { width: 390, height: 844 }];
const zoom200 = { width: 683, height: 384 };
const graves = [];
const moderadas = new Map();

// The runtime and the charts follow a resize on the next frames.
const assenta = (page) => page.evaluate(() => new Promise((r) => setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(r)), 300)));
const arquivo = (tela, sufixo) => `${shots}/audit-${tela.replace(/[^\w-]+/g, '_')}-${sufixo}.png`;

// Runs axe on the page as it is, at each width (a phone's screens at the phone's only).
async function audita(page, tela, { celular = false } = {}) {
  for (const tamanho of celular ? [larguras[1]] : larguras) {
    await page.setViewportSize(tamanho);
    await assenta(page);
    if (!(await page.evaluate(() => Boolean(window.axe)))) await page.addScriptTag({ path: axe });
    const violacoes = await page.evaluate(async () => {
      const r = await window.axe.run(document, { resultTypes: ['violations'] });
      return r.violations.map((v) => ({ id: v.id, impact: v.impact, alvos: v.nodes.map((n) => n.target.join(' ')) }));
    });
    const onde = `${tela} @${tamanho.width}`;
    for (const v of violacoes) {
      if (v.impact === 'critical' || v.impact === 'serious') graves.push(`${onde}: ${v.impact} ${v.id} on ${v.alvos.join(' | ')}`);
      else moderadas.set(`${v.id}: ${tela}`, v.alvos.slice(0, 3).join(' | '));
    }
    if (shots) await page.screenshot({ path: arquivo(tela, tamanho.width) });
  }
  if (shots && !celular) {
    // 1366 x 768 at 200 % zoom lays the page out in half the CSS pixels.
    await page.setViewportSize(zoom200);
    await assenta(page);
    await page.screenshot({ path: arquivo(tela, 'zoom200') });
  }
  await page.setViewportSize(larguras[0]);
}

const fechaAbaAtiva = async (page) => {
  await page.locator('.vbi-tab-row .nav-item:has(.nav-link.active) .vbi-tab-close').click();
};
const fechaJanela = async (page) => {
  await page.locator('.vbi-window-close').last().click();
};
const dashboardCarregado = async (page) => {
  const tela = page.locator('.vbi-tab-pane.active .vbi-dash');
  await tela.locator('[data-atualizado]', { hasText: 'Atualizado às' }).waitFor({ timeout: 30000 });
  await page.waitForFunction(() => [...document.querySelectorAll('.vbi-tab-pane.active .vbi-dash .vbi-widget')]
    .every((w) => vbi.widgets.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'), null, { timeout: 30000 });
  await page.locator('#vbi-loading').waitFor({ state: 'hidden' });
  return tela;
};
const semAnimacao = (locator) => locator.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));

const browser = await launch();
const errors = [];
try {
  const page = await browser.newPage({ viewport: larguras[0] });
  page.on('pageerror', (e) => errors.push(e.message));

  // --- login, main window, home -----------------------------------------------------
  await page.goto(url);
  await page.locator('input[name=usuario]').waitFor();
  await audita(page, 'login');
  await login(page, url, user, password);
  await page.locator('.vbi-inicio').waitFor();
  await page.locator('.vbi-tree-node', { hasText: 'Menu' }).click();
  await page.waitForFunction(() => !document.querySelector('[data-menu]').classList.contains('vbi-menu-collapsed'));
  await page.locator('.vbi-tree-node', { hasText: 'Cadastros' }).click();
  await audita(page, 'main window');
  await page.locator('.vbi-tree-node', { hasText: 'Menu' }).click();
  await page.locator('.vbi-inicio [data-sino]').click();
  await page.locator('.vbi-inicio [data-centro]').waitFor();
  await audita(page, 'home with notification centre');
  await page.locator('.vbi-inicio [data-sino]').evaluate((b) => b.click());
  await page.locator('.vbi-inicio [data-centro]').waitFor({ state: 'hidden' });

  // --- the demo dashboards, their panels, drill-down, saved filter sets -----------
  for (const nome of ['Comercial', 'Produção', 'Armazenagem']) {
    await openOption(page, 'Dashboards', nome);
    const tela = await dashboardCarregado(page);
    await tela.getByTitle('Abrir filtros').click();
    await semAnimacao(tela.locator('[data-painel-filtros]'));
    await audita(page, `${nome} with filters`);
    if (nome === 'Comercial') {
      await tela.locator('[data-painel-filtros]').getByTitle('Salva filtro').click();
      const filtros = page.locator('.vbi-window', { hasText: 'Filtros do usuário' });
      await filtros.locator('input[name=descricao]').waitFor();
      await audita(page, 'saved filter sets');
      await fechaJanela(page);
      await filtros.waitFor({ state: 'detached' });
      // Drill-down from the largest product's bar.
      const id = await tela.locator('.vbi-widget', { hasText: 'Faturamento por produto' }).getAttribute('id');
      await tela.locator(`#${id}`).scrollIntoViewIfNeeded();
      await clicaNaBarra(page, await barra(page, id, 0));
      const janela = page.locator('.vbi-window', { hasText: 'Análise detalhada' });
      await janela.waitFor();
      await page.waitForFunction(() => [...document.querySelectorAll('.vbi-window .vbi-widget')]
        .every((w) => vbi.widgets.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'), null, { timeout: 30000 });
      await audita(page, 'drill-down');
      await fechaJanela(page);
      await janela.waitFor({ state: 'detached' });
    } else {
      await tela.getByTitle('Abrir filtros').click();
    }
    await tela.getByTitle('Compartilhar').click();
    await tela.locator('[data-painel-compartilhar]').waitFor();
    await semAnimacao(tela.locator('[data-painel-compartilhar]'));
    await audita(page, `${nome} with sharing`);
    await fechaAbaAtiva(page);
  }

  // --- catalogues and designers ------------------------------------------------------
  const abre = async (menu, opcao, texto) => {
    await openOption(page, menu, opcao);
    const tela = page.locator('.vbi-tab-pane.active');
    await tela.getByText(texto).first().waitFor();
    await page.locator('#vbi-loading').waitFor({ state: 'hidden' });
    return tela;
  };
  const primeiraLinha = async (tela) => {
    await tela.locator('.tabulator-row').first().waitFor();
    await tela.locator('.tabulator-row .tabulator-cell').first().click();
  };
  const janelaAberta = async (titulo) => {
    const janela = page.locator('.vbi-window', { hasText: titulo });
    await janela.waitFor();
    await page.locator('#vbi-loading').waitFor({ state: 'hidden' });
    return janela;
  };

  let tela = await abre('Cadastros', 'Categoria', 'Cadastro de Categorias');
  await audita(page, 'categories');
  await fechaAbaAtiva(page);

  tela = await abre('Cadastros', 'Consultas', 'Consultas Cadastradas');
  await audita(page, 'query catalogue');
  await primeiraLinha(tela);
  await tela.getByRole('button', { name: 'Alterar consulta' }).click();
  await janelaAberta('Criação de consultas');
  await audita(page, 'query designer');
  await fechaJanela(page);
  await fechaAbaAtiva(page);

  tela = await abre('Cadastros', 'Indicadores', 'Faturamento por produto');
  await audita(page, 'indicator catalogue');
  await tela.locator('.tabulator-row', { hasText: 'Faturamento por produto' }).click();
  await tela.getByRole('button', { name: 'Incluir / Alterar Indicadores' }).click();
  await page.locator('.vbi-window .vbi-cria-indicador').waitFor();
  await page.locator('#vbi-loading').waitFor({ state: 'hidden' });
  await audita(page, 'indicator designer');
  await fechaJanela(page);
  await fechaAbaAtiva(page);

  tela = await abre('Cadastros', 'Dashboards', 'Incluir / Alterar dashboard');
  await tela.locator('.tabulator-row', { hasText: 'Comercial' }).first().waitFor();
  await audita(page, 'dashboard catalogue');
  await tela.locator('.tabulator-row', { hasText: 'Comercial' }).first().click();
  await tela.getByRole('button', { name: 'Incluir / Alterar dashboard' }).click();
  await page.locator('.vbi-window .vbi-widget').first().waitFor();
  await page.locator('#vbi-loading').waitFor({ state: 'hidden' });
  await audita(page, 'dashboard designer');
  await fechaJanela(page);
  await fechaAbaAtiva(page);

  // --- the notification designer and its windows ------------------------------------
  tela = await abre('Notificações', 'Cadastro', 'Lista de notificações');
  await tela.locator('.vbi-cadastro-lista .tabulator-row', { hasText: 'Resumo de vendas' }).waitFor();
  await audita(page, 'notification designer');
  const notificacao = (nome) => tela.locator('.vbi-cadastro-lista .tabulator-row', { hasText: nome });
  await notificacao('Resumo de vendas').locator('.tabulator-cell').nth(1).click();
  await notificacao('Resumo de vendas').getByTitle('Log da notificação').click();
  await janelaAberta('Log da notificação');
  await audita(page, 'notification log');
  await fechaJanela(page);
  // The linked queries' filters open while the notification is edited.
  await tela.getByRole('button', { name: 'Editar' }).click();
  await tela.locator('[data-aba="consulta"]').click();
  await tela.locator('[data-vinculos] .tabulator-row').first().getByTitle('Adicionar filtros').click();
  await janelaAberta('Filtros da notificação');
  await audita(page, 'notification filters');
  await fechaJanela(page);
  await tela.getByRole('button', { name: 'Cancelar' }).click();
  await notificacao('Ocupação média dos silos').locator('.tabulator-cell').nth(1).click();
  await tela.getByRole('button', { name: 'Editar' }).click();
  await tela.locator('[data-aba="mobile"]').click();
  await tela.locator('[data-lista="destinatariosMobile"] .tabulator-row').first().getByTitle('Devices do usuário').click();
  await janelaAberta('Aparelhos registrados');
  await audita(page, 'notification devices');
  await fechaJanela(page);
  await tela.getByRole('button', { name: 'Cancelar' }).click();
  await fechaAbaAtiva(page);

  // --- administration ----------------------------------------------------------------
  for (const [opcao, texto] of [['Controle de acessos', 'Telas disponíveis'], ['Controle de sessão', 'Limpar todas as sessões'],
                                ['Exportação/Importação', 'Exportação de painéis'], ['Parâmetros', 'EMAIL_NOTIFICACAO_EMAIL']]) {
    await abre('Configuração', opcao, texto);
    await audita(page, opcao);
    await fechaAbaAtiva(page);
  }

  // --- the control panel ----------------------------------------------------------------
  await page.goto(new URL('/painel', url).href);
  await audita(page, 'control panel login');
  await page.locator('#usuario').fill('veltrimax');
  await page.locator('#senha').fill('rabo3mul');
  await page.getByRole('button', { name: 'Entrar' }).click();
  await page.getByText('Todos os processos').first().waitFor();
  await audita(page, 'control panel');

  // --- the phone screens ---------------------------------------------------------------
  const celular = await phonePage(browser, larguras[1]);
  celular.on('pageerror', (e) => errors.push(e.message));
  await phoneLogin(celular, url, user, password);
  await celular.locator('.vbi-inicio-mobile').waitFor();
  await audita(celular, 'phone home', { celular: true });
  await celular.locator('[data-arvore]').getByText('Comercial', { exact: true }).tap();
  await celular.locator('.vbi-dash-celular .vbi-widget').first().waitFor();
  await celular.waitForFunction(() => [...document.querySelectorAll('.vbi-dash-celular .vbi-widget')]
    .every((w) => vbi.widgets.ids().includes(w.id) && vbi.widgets.estado(w.id) !== 'carregando'), null, { timeout: 60000 });
  await audita(celular, 'phone dashboard', { celular: true });
  await celular.locator('[data-back]').tap();
  await celular.locator('[data-sino]').tap();
  await celular.locator('.vbi-notificacao-mobile').waitFor();
  await audita(celular, 'phone notifications', { celular: true });

  for (const [regra, exemplo] of moderadas) console.log(`moderate: ${regra} (${exemplo})`);
  assert.deepEqual(graves, [], 'critical or serious violations');
  assert.deepEqual(errors, [], 'no script errors on the pages');
  console.log('audit: no critical or serious violation');
} catch (e) {
  if (shots) for (const [i, p] of browser.contexts().flatMap((c) => c.pages()).entries()) await p.screenshot({ path: `${shots}/audit-failed-${i}.png` });
  throw e;
} finally {
  await browser.close();
}
