import { ConfirmDialog } from '../../components/ConfirmDialog';

// A sign-in link that is asked about before it is taken: the account it
// signs in to, and the one it would replace (null when nobody is signed in,
// '' when a session is held whose e-mail is not known).
export interface SignInLinkQuestion {
  email: string;
  replaces: string | null;
}

function message({ email, replaces }: SignInLinkQuestion): string {
  const instead = replaces === null ? '' : replaces ? `, in place of ${replaces}` : ', in place of the account signed in now';
  return `A sign-in link asks to sign Corvane in to ${email}${instead}. Continue only if you started this sign-in yourself.`;
}

// Cancel (or Escape, or a click beside the box) declines the link.
export function SignInLinkDialog({ question, onAnswer }: { question: SignInLinkQuestion | null; onAnswer: (agreed: boolean) => void }) {
  return (
    <ConfirmDialog
      open={question !== null}
      title={question ? `Sign in as ${question.email}?` : ''}
      message={question ? message(question) : ''}
      confirmLabel="Sign in"
      onConfirm={() => onAnswer(true)}
      onCancel={() => onAnswer(false)}
    />
  );
}
