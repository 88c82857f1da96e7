// What every path in the browser does the same way: Debian's Chromium, the
// login form, an alert box read and closed, a menu option opened.
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const launch = () => chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });

// A page as an Android phone of the given viewport shows it.
export async function phonePage(browser, viewport) {
  const context = await browser.newContext({
    viewport, isMobile: true, hasTouch: true,
    userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
  });
  return context.newPage();
}

// Logs in on a phone page through the form, as a finger does.
export async function phoneLogin(page, url, user, password) {
  await page.goto(url);
  await page.locator('input[name=usuario]').fill(user);
  await page.locator('input[name=senha]').fill(password);
  await page.getByRole('button', { name: 'Login' }).tap();
}

// Logs in through the form and waits for the main window.
export async function login(page, url, user, password) {
  await page.goto(url);
  await page.locator('input[name=usuario]').fill(user);
  await page.locator('input[name=senha]').fill(password);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.locator('.vbi-main').waitFor();
}

// The alert box says `text`; its "OK" closes it.
export async function alertSays(page, text) {
  await page.locator('.swal2-popup').waitFor();
  assert.equal(await page.locator('.swal2-html-container').innerText(), text);
  await page.locator('.swal2-confirm').click();
  await page.locator('.swal2-popup').waitFor({ state: 'detached' });
  // The box gives the focus back to what had it on a 100 ms timer after it
  // leaves; a later timer on the page runs after that one, so the next step's
  // keys cannot land in a field that is about to lose the focus.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 150)));
}

// Opens a menu option from the main window's tree, expanding the menu and its group when closed
// (the group "Dashboards" told from the catalogue option of that name).
export async function openOption(page, menu, caption) {
  await page.locator('.vbi-tree-node', { hasText: 'Menu' }).click();
  await page.waitForFunction(() => !document.querySelector('[data-menu]').classList.contains('vbi-menu-collapsed'));
  const option = page.locator('.vbi-tree-option', { hasText: caption });
  if (!(await option.isVisible())) await page.locator('.vbi-tree-node:not(.vbi-tree-option)', { hasText: menu }).click();
  await option.click();
}
