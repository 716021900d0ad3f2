export type NavKey = 'discover' | 'myapps' | 'plans' | 'account';

export const NAV_ENTRIES: ReadonlyArray<{ key: NavKey; label: string }> = [
  { key: 'discover', label: 'Discover' },
  { key: 'myapps', label: 'My apps' },
  { key: 'plans', label: 'Plans' },
  { key: 'account', label: 'Account' },
];
