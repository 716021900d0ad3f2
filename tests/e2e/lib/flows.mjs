// Steps that several flows share.
import { By } from 'selenium-webdriver';

import { cardXPath } from './stack.mjs';

export async function signIn(launcher, email, password) {
  await launcher.waitText('Sign in', { tag: 'button' });
  await launcher.type('Email', email);
  await launcher.type('Password', password);
  await launcher.click('Sign in');
  await launcher.waitText('All apps');
}

export async function cardButton(launcher, appName, label, timeoutMs = 15000) {
  return launcher.find(By.xpath(`${cardXPath(appName)}//button[normalize-space(.)='${label}']`), timeoutMs);
}

export async function cardText(launcher, appName) {
  const card = await launcher.find(By.xpath(cardXPath(appName)));
  return card.getText();
}
