// The launcher built with AddressSanitizer and UBSan (CORVANE_E2E_BINARY),
// driven through one sign-in in the real window. The suite that runs this
// reads the sanitizers' report files afterwards; here the window only has
// to work as usual.
import { test } from 'node:test';

import { signIn } from '../lib/flows.mjs';
import { launcherForThisFile } from '../lib/stack.mjs';

const run = launcherForThisFile('sanitizers');

test('signing in with the demo account shows the catalogue', async () => {
  await signIn(run.launcher, run.stack.email, run.stack.password);
  await run.launcher.waitText('Quill Notes');
  await run.launcher.screenshot('sanitizers-catalogue');
});
