import { expect, it } from 'vitest';

import { signInTokens } from './authUrls';

it.each<[string, unknown[] | null, string[]]>([
  ['a sign-in URL', ['corvane://auth?token=good1'], ['good1']],
  ['no token parameter', ['corvane://auth'], []],
  ['an empty token', ['corvane://auth?token=&x=1'], []],
  ['a token after #', ['corvane://auth#token=good1'], []],
  ['another beginning', ['https://corvane.dev/auth?token=good1', 'corvane://other?token=good1'], []],
  [
    'look-alike hosts, paths, users, ports and forms',
    [
      'corvane://authX?token=good1',
      'corvane://auth.evil?token=good1',
      'corvane://AUTH?token=good1',
      'corvane://auth/?token=good1',
      'corvane://auth/x?token=good1',
      'corvane://u@auth?token=good1',
      'corvane://auth:80?token=good1',
      'corvane:auth?token=good1',
      'corvane:///auth?token=good1',
      'corvanex://auth?token=good1',
      'corvane://auth?token=good1#',
      'corvane://auth?token=good1#x',
      'not a URL',
    ],
    [],
  ],
  ['the scheme in capitals', ['CORVANE://auth?token=good1'], ['good1']],
  ['other parameters, escapes and a plus sign', ['corvane://auth?a=1&token=good%2Fx%20y+z&b=2'], ['good/x y+z']],
  ['two token parameters, or a bare or empty second one', ['corvane://auth?token=good1&token=good2', 'corvane://auth?token=good1&token', 'corvane://auth?token=good1&token='], []],
  ['two URLs, in order', ['corvane://auth?token=good1', 'corvane://auth?token=good2'], ['good1', 'good2']],
  ['a malformed escape drops the rest', ['corvane://auth?token=good1', 'corvane://auth?token=%E0%A4%A', 'corvane://auth?token=good2'], ['good1']],
  ['entries that are not texts', [null, 7, 'corvane://auth?token=good1'], ['good1']],
  ['no list', null, []],
])('sign-in tokens of %s', (_name, urls, tokens) => {
  expect(signInTokens(urls)).toEqual(tokens);
});
