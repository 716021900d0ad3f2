export function WhatsNewDialog(_props: { onClose: () => void }) {
  return null;
}
