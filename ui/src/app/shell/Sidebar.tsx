import { Brand } from '../../components/Brand';
import { TextButton } from '../../components/Button';
import { NAV_ENTRIES, type NavKey } from './navigation';

export interface SidebarProps {
  page: NavKey;
  onNavigate: (page: NavKey) => void;
  email: string;
  // Empty until the host has answered; the version button shows only then.
  version: string;
  onWhatsNew: () => void;
}

export function Sidebar({ page, onNavigate, email, version, onWhatsNew }: SidebarProps) {
  return (
    <aside className="sidebar">
      <Brand className="sidebar-brand" />

      <nav className="sidebar-nav">
        {NAV_ENTRIES.map((entry) => (
          <button
            key={entry.key}
            type="button"
            className={entry.key === page ? 'nav-entry nav-entry-active' : 'nav-entry'}
            aria-current={entry.key === page ? 'page' : undefined}
            onClick={() => onNavigate(entry.key)}
          >
            {entry.label}
          </button>
        ))}
      </nav>

      <div className="sidebar-foot">
        <div className="sidebar-email">
          {email}
        </div>
        {version && (
          <TextButton className="sidebar-version" title="What's new" onClick={onWhatsNew}>
            v{version} · What's new
          </TextButton>
        )}
      </div>
    </aside>
  );
}
