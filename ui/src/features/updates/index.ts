// The shell's side of self-update: the prompts, their install action, the
// changelog dialog and the running launcher's version.
export { UpdateBanner, UpdateRequiredOverlay } from './UpdatePrompts';
export type { UpdatePromptProps } from './UpdatePrompts';
export { WhatsNewDialog } from './WhatsNewDialog';
export { useRunningVersion } from './useRunningVersion';
export { useUpdateOffer } from './useUpdateOffer';
export type { UpdateOffer } from './useUpdateOffer';
export { compareDottedVersions } from './versions';
