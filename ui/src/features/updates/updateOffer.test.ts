import { afterEach, describe, expect, it } from 'vitest';

import { serviceBaseUrl } from '../../lib/config';
import { json, stubFetch } from '../../test/fetchStub';
import { installStandinHost, type StandinOptions } from '../../test/standinHost';
import { fetchUpdateOffer, forgetKeptUpdateForTests, installOfferedUpdate } from './updateOffer';

const update = { handle: 7, currentVersion: '0.4.0', version: '0.5.0', date: null, body: null, rawJson: {} };

const host = (options: StandinOptions = {}) =>
  installStandinHost(window, { ...options, replies: { 'updater.check': update, ...options.replies } });

afterEach(() => forgetKeptUpdateForTests());

describe('fetchUpdateOffer', () => {
  it.each([
    ['0.4.0', false],
    ['0.4', false],
    ['0.4.1', true],
    ['0.5.0', true],
    ['v1.0.0', false],
    ['', false],
    [41, false],
    [undefined, false],
  ])('minimumVersion %j makes the offer mandatory: %s', async (minimumVersion, mandatory) => {
    host();
    stubFetch({ '/launcher/latest.json': () => json({ version: '0.5.0', minimumVersion }) });
    expect(await fetchUpdateOffer()).toEqual({ version: '0.5.0', mandatory, installing: false, failure: null });
  });

  it('offers nothing without a newer release and then never reads the manifest', async () => {
    host({ replies: { 'updater.check': null } });
    const fetchMock = stubFetch({ '/launcher/latest.json': () => json({ minimumVersion: '9.0.0' }) });
    expect(await fetchUpdateOffer()).toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('offers nothing when the host check fails', async () => {
    host({ failing: { 'updater.check': 'network down' } });
    expect(await fetchUpdateOffer()).toBeNull();
  });

  it.each([
    ['a network failure', () => Promise.reject(new TypeError('Load failed'))],
    ['a body that is not JSON', () => json('<html>oops</html>', 500)],
    ['an empty body', () => new Response(null, { status: 204 })],
    ['a JSON null body', () => json('null')],
  ])('stays optional after %s', async (_name, answer) => {
    host();
    stubFetch({ '/launcher/latest.json': answer });
    expect(await fetchUpdateOffer()).toEqual({ version: '0.5.0', mandatory: false, installing: false, failure: null });
  });

  it('stays optional when the running version cannot be had', async () => {
    host({ version: null });
    stubFetch({ '/launcher/latest.json': () => json({ minimumVersion: '9.0.0' }) });
    expect((await fetchUpdateOffer())?.mandatory).toBe(false);
  });

  it('reads the manifest with a plain GET and no credentials', async () => {
    host();
    const fetchMock = stubFetch({ '/launcher/latest.json': () => json({}) });
    await fetchUpdateOffer();
    expect(fetchMock).toHaveBeenCalledWith(`${serviceBaseUrl}/launcher/latest.json`);
  });
});

describe('installOfferedUpdate', () => {
  it('installs the kept update by its handle and passes a failure on', async () => {
    const standin = host({ failing: { 'updater.download_and_install': 'signature mismatch' } });
    stubFetch({});
    await installOfferedUpdate();
    expect(standin.calls.map((c) => c.cmd)).not.toContain('updater.download_and_install');

    await fetchUpdateOffer();
    await expect(installOfferedUpdate()).rejects.toBe('signature mismatch');
    expect(standin.calls).toContainEqual({ cmd: 'updater.download_and_install', args: { handle: 7 } });
  });
});
