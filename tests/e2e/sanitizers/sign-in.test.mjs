// The launcher built with AddressSanitizer and UBSan (CORVANE_E2E_BINARY),
// driven through one sign-in in the real window. The suite that runs this
// reads the sanitizers' report files afterwards; here the window only has
// to work as usual.
import { after, before, test } from 'node:test';

import { signIn } from '../lib/flows.mjs';
import { Launcher } from '../lib/launcher.mjs';
import { Profile } from '../lib/profile.mjs';
import { startDemoService } from '../lib/stack.mjs';

let stack;
let launcher;
const profile = new Profile('sanitizers');

before(async () => {
  stack = await startDemoService();
  launcher = await Launcher.open(profile);
});

after(async () => {
  await launcher?.close();
  profile.endPrograms();
  await stack?.service.close();
});

test('signing in with the demo account shows the catalogue', async () => {
  await signIn(launcher, stack.email, stack.password);
  await launcher.waitText('Quill Notes');
  await launcher.screenshot('sanitizers-catalogue');
});
