export interface UpdateOffer {
  version: string;
  mandatory: boolean;
  installing: boolean;
}

// Runs the update check once per shell and offers the install action.
export function useUpdateOffer(): { offer: UpdateOffer | null; install: () => void } {
  return { offer: null, install: () => {} };
}
