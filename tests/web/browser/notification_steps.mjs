// What the browser paths of the notification designer do the same way: the
// screen opened from the menu, a catalogue query linked, and a notification
// sent now with its " Log" window opened.
import { alertSays, openOption } from './steps.mjs';

// Opens "Notificações" -> "Cadastro"; gives its pane, its screen id, a wait
// for one of its controls to be enabled, and its tabs by name.
export async function abreCadastro(page) {
  await openOption(page, 'Notificações', 'Cadastro');
  const tela = page.locator('.vbi-tab-pane.active');
  await tela.getByText('Cadastro de notificações').waitFor();
  await tela.getByText('Lista de notificações').waitFor();
  const screenId = await tela.locator('.vbi-screen').first().getAttribute('id');
  const habilitado = (seletor) => page.waitForFunction(([id, s]) => {
    const el = document.querySelector(`#${id} ${s}`);
    return el && !el.disabled;
  }, [screenId, seletor], { timeout: 30000 });
  const aba = (nome) => tela.locator(`[data-aba="${nome}"]`);
  return { tela, screenId, habilitado, aba };
}

// Links the catalogue query with that caption (on the "Consulta" tab) and gives its id.
export async function vinculaConsulta(page, tela, screenId, consulta) {
  // Chosen by its caption among the combo's options, as the typed search finds it.
  await page.evaluate(([id, texto]) => {
    const combo = document.querySelector(`#${id} select[name=cbConsultas]`).tomselect;
    const opcao = Object.values(combo.options).find((o) => o.text === texto);
    combo.setValue(opcao.value);
    combo.close();
    combo.blur();
  }, [screenId, consulta]);
  await tela.getByTitle('Vincular consulta').click();
  const linha = tela.locator('[data-vinculos] .tabulator-row', { hasText: consulta });
  await linha.waitFor();
  return (await linha.locator('.tabulator-cell').first().innerText()).trim();
}

// Sends the listed notification now, reads `desfecho` in the alert and opens
// its " Log"; gives the log's window once its first row is in.
export async function enviaEAbreLog(page, tela, descricao, desfecho) {
  const linha = tela.locator('.vbi-cadastro-lista .tabulator-row', { hasText: descricao });
  await linha.getByTitle('Envia Notificação').click();
  await alertSays(page, desfecho);
  await linha.getByTitle('Log da notificação').click();
  const janela = page.locator('.vbi-window', { hasText: 'Log da notificação' });
  await janela.locator('[data-log] tbody tr').first().waitFor();
  return janela;
}
