// The shell's side of self-update. Placeholders until the prompts land; the
// names and props are the ones MainShell uses.
export { UpdateBanner, UpdateRequiredOverlay } from './UpdatePrompts';
export { WhatsNewDialog } from './WhatsNewDialog';
export { useUpdateOffer } from './useUpdateOffer';
export type { UpdateOffer } from './useUpdateOffer';
