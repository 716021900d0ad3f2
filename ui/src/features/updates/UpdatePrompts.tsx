import type { UpdateOffer } from './useUpdateOffer';

export interface UpdatePromptProps {
  offer: UpdateOffer;
  onInstall: () => void;
}

export function UpdateBanner(_props: UpdatePromptProps) {
  return null;
}

export function UpdateRequiredOverlay(_props: UpdatePromptProps) {
  return null;
}
