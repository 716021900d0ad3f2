import { useId, useRef, useState, type FormEvent } from 'react';

import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/TextField';
import { limitFieldText, limitText, readLimitInput } from './downloadLimit';
import type { DownloadLimitSetting } from './useDownloadLimit';

export interface DownloadsSectionProps {
  setting: DownloadLimitSetting;
}

type Mode = 'off' | 'limit';

// The download speed limit: none, or a speed the user types in MB/s. Saved
// with the button (or Enter), then kept and handed to the launcher at once.
// A limit the launcher did not take is said so, with a way to try again; the
// kept setting stays either way.
export function DownloadsSection({ setting }: DownloadsSectionProps) {
  const [mode, setMode] = useState<Mode>(setting.limit === null ? 'off' : 'limit');
  const [typed, setTyped] = useState(setting.limit === null ? '' : limitFieldText(setting.limit));
  const [problem, setProblem] = useState<string | null>(null);
  const [saved, setSaved] = useState('');
  const [saving, setSaving] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const problemId = useId();
  const name = useId();

  async function save(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (saving) return;
    setSaved('');
    let next: number | null = null;
    if (mode === 'limit') {
      const read = readLimitInput(typed);
      if ('problem' in read) {
        setProblem(read.problem);
        field.current?.focus();
        return;
      }
      next = read.bytesPerSecond;
    }
    setProblem(null);
    setSaving(true);
    try {
      if (await setting.change(next)) {
        setSaved(next === null ? 'Saved. Downloads run at full speed.' : `Saved. Downloads are limited to ${limitText(next)}.`);
      }
    } catch {
      setProblem('Corvane could not keep the setting on this computer.');
    } finally {
      setSaving(false);
    }
  }

  const fieldWrong = problem !== null && mode === 'limit';
  return (
    <section className="account-card account-downloads" aria-labelledby={titleId}>
      <h2 id={titleId} className="account-card-title">
        Downloads
      </h2>
      <form className="downloads-form" noValidate onSubmit={(e) => void save(e)}>
        <fieldset className="downloads-speed">
          <legend className="form-label">Download speed</legend>
          <label className="downloads-choice">
            <input type="radio" name={name} checked={mode === 'off'} onChange={() => setMode('off')} />
            No limit
          </label>
          <div className="downloads-limit-row">
            <label className="downloads-choice">
              <input type="radio" name={name} checked={mode === 'limit'} onChange={() => setMode('limit')} />
              Limit to
            </label>
            <input
              ref={field}
              className="text-field downloads-limit-field"
              type="text"
              inputMode="decimal"
              autoComplete="off"
              aria-label="Speed limit in MB/s"
              aria-invalid={fieldWrong || undefined}
              aria-describedby={fieldWrong ? problemId : undefined}
              value={typed}
              onChange={(e) => {
                setTyped(e.target.value);
                setMode('limit');
              }}
            />
            <span className="downloads-unit" aria-hidden="true">
              MB/s
            </span>
          </div>
        </fieldset>
        <ErrorLine id={problemId} message={problem} />
        {setting.unapplied && (
          <div className="downloads-unapplied">
            <p className="error-line" role="alert">
              Your setting is saved, but Corvane could not apply it to downloads.
            </p>
            <Button variant="secondary" compact onClick={() => void setting.retry()}>
              Try again
            </Button>
          </div>
        )}
        <p className="account-success" role="status">
          {saved}
        </p>
        <div className="downloads-save">
          <Button type="submit" aria-disabled={saving || undefined}>
            Save
          </Button>
        </div>
      </form>
    </section>
  );
}
