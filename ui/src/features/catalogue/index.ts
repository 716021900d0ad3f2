// The catalogue: the list as the service publishes it (useCatalogue, which
// keeps the last one read for the times the service cannot be used), its
// page of cards, each card's install states and actions, the install records
// the cards keep, and the banner shown while the service cannot be used.
export { CataloguePage } from './CataloguePage';
export type { CataloguePageProps } from './CataloguePage';
export { installedApps } from './installedApps';
export type { InstalledApps } from './installedApps';
export { OfflineBanner } from './OfflineBanner';
export { useCatalogue } from './useCatalogue';
export type { Catalogue, Outage } from './useCatalogue';
