import { afterAll, beforeAll, expect, it } from 'vitest';

import { pointPageAt, startRecorder } from '../../../test/loopback';

let service: Awaited<ReturnType<typeof startRecorder>>;

beforeAll(async () => {
  service = await startRecorder();
  pointPageAt(service.url);
});
afterAll(() => service.close());

it('sends the documented request', async () => {
  const { changePassword } = await import('./changePassword');
  await changePassword('old-pass', 'new-pass1');
  expect(service.received.map((r) => [r.method, r.url, r.body])).toEqual([
    ['POST', '/api/account/password', '{"currentPassword":"old-pass","newPassword":"new-pass1"}'],
  ]);
});
