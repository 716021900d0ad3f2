// The catalogue: the list as the service publishes it (useCatalogue), its
// page of cards, each card's install states and actions, and the install
// records the cards keep.
export { CataloguePage } from './CataloguePage';
export type { CataloguePageProps } from './CataloguePage';
export { readInstallRecord } from './installRecord';
export { useCatalogue } from './useCatalogue';
export type { Catalogue } from './useCatalogue';
