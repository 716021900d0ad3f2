// Lint rules for the project's Node code outside the page: the demo service
// (service/), the end-to-end and integration suites with their shared helpers
// (tests/e2e/, tests/integration/, tests/support/) and the benchmarks (bench/). Run from the repository
// root with this file as --config (scripts/test.d/05-style), so that the
// paths below are the repository's; the packages come from ui/node_modules.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['**/node_modules/**'] },
  {
    files: ['service/**/*.mjs', 'tests/{e2e,integration,support}/**/*.mjs', 'bench/**/*.mjs'],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module', globals: { ...globals.node } },
  },
  {
    // Scripts the end-to-end suites run inside the page (executeScript).
    files: ['tests/e2e/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
