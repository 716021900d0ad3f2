// The page's lint rules. Beyond the recommended sets, the import zones keep
// the layers apart: lib/ and components/ know nothing of features or the app;
// each feature stands alone (no feature imports another, not even through its
// index); only src/app composes features, and only through each feature's
// index.ts. The service client (lib/api.ts) and the host crossing
// (lib/host.ts) are reached only from features/<name>/api/, never from the
// app, components or a feature's other files.
import js from '@eslint/js';
import importPlugin from 'eslint-plugin-import';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const features = ['account', 'catalogue', 'plans', 'session', 'updates'];
const dataCalls = 'Call the service or the host from the owning feature\'s api/ folder (features/<name>/api/).';

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { import: importPlugin, 'react-hooks': reactHooks },
    settings: { 'import/resolver': { typescript: { project: './tsconfig.json' } } },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      '@typescript-eslint/no-explicit-any': 'error',
      'import/no-cycle': 'error',
      'import/no-restricted-paths': [
        'error',
        {
          zones: [
            // Shared code never reaches up.
            { target: ['./src/lib', './src/components'], from: ['./src/features', './src/app'] },
            { target: './src/lib', from: './src/components' },
            // Features do not know the app, nor each other.
            { target: './src/features', from: './src/app' },
            ...features.map((name) => ({
              target: `./src/features/${name}`,
              from: './src/features',
              except: [`./${name}`],
            })),
          ],
        },
      ],
    },
  },
  {
    // The bridge's scripts the host embeds (src/bridge/*.js): classic
    // scripts, each declaring the one function the host calls.
    files: ['src/bridge/**/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser } },
  },
  {
    // The app composes features through their public index only, and calls
    // neither the service nor the host itself: each call belongs to the
    // feature that owns its data.
    files: ['src/app/**/*.{ts,tsx}'],
    ignores: ['src/app/**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            { group: ['**/features/*/*'], message: 'Import a feature through its index.ts.' },
            { group: ['**/lib/api', '**/lib/host', '**/lib/tokenStore'], message: dataCalls },
          ],
        },
      ],
    },
  },
  {
    // Inside a feature, only its api/ folder calls the service or the host;
    // the rest of the feature goes through api/ and the feature's hooks.
    // Shared components call neither.
    files: ['src/features/**/*.{ts,tsx}', 'src/components/**/*.{ts,tsx}'],
    ignores: ['src/features/*/api/**', 'src/**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        { patterns: [{ group: ['**/lib/api', '**/lib/host'], message: dataCalls }] },
      ],
    },
  },
);
