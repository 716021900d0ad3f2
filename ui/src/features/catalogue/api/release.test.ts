import { afterAll, beforeAll, expect, it } from 'vitest';

import { pointPageAt, startRecorder } from '../../../test/loopback';

let service: Awaited<ReturnType<typeof startRecorder>>;

beforeAll(async () => {
  service = await startRecorder();
  pointPageAt(service.url);
});
afterAll(() => service.close());

it('asks for the Windows stable release unless told otherwise, the slug in the path as it is', async () => {
  const { fetchLatestRelease } = await import('./release');
  await fetchLatestRelease('my-app');
  await fetchLatestRelease('x', 'LINUX', 'BETA');
  expect(service.received.map((r) => [r.method, r.url, r.body])).toEqual([
    ['GET', '/api/apps/my-app/latest?platform=WINDOWS&channel=STABLE', ''],
    ['GET', '/api/apps/x/latest?platform=LINUX&channel=BETA', ''],
  ]);
});
