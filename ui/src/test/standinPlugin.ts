import type { Plugin } from 'vite';

import { standinHostScript } from './standinHost.ts';

// Development only: with CORVANE_STANDIN=1 the development server puts the
// stand-in host into the page, so that the page can be used in an ordinary
// browser against the demo service. Builds never contain it.
export function standinHostPlugin(): Plugin {
  return {
    name: 'corvane-standin-host',
    apply: 'serve',
    transformIndexHtml() {
      if (process.env.CORVANE_STANDIN !== '1') return [];
      return [{ tag: 'script', children: standinHostScript(), injectTo: 'head-prepend' }];
    },
  };
}
