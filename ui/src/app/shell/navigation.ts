// The pages of the sidebar. The catalogue's entry reads "Discover" and its
// page is headed "All apps"; everywhere else it is the catalogue.
export type NavKey = 'catalogue' | 'myapps' | 'plans' | 'account';

export const NAV_ENTRIES: ReadonlyArray<{ key: NavKey; label: string }> = [
  { key: 'catalogue', label: 'Discover' },
  { key: 'myapps', label: 'My apps' },
  { key: 'plans', label: 'Plans' },
  { key: 'account', label: 'Account' },
];
