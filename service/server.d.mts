// Types of the demo service's JavaScript interface, for the page's browser tests.

export const DEMO_EMAIL: string;
export const DEMO_PASSWORD: string;

export interface ServiceOptions {
  port?: number;
  testControls?: boolean;
  updateKeyFile?: string;
  log?: boolean;
}

export interface RequestLogEntry {
  method: string;
  path: string;
  query: string;
  authorization: string | null;
}

export interface AppsMode {
  mode?: 'normal' | 'fail' | 'empty' | 'malformed';
  status?: number;
  error?: string | null;
  delayMs?: number;
}

export interface PublishedRelease {
  platform: string;
  channel: string;
  version: string;
  fileName: string;
  sha256: string;
  path: string;
  size: number;
}

export interface DownloadFault {
  afterBytes: number;
  action?: 'cut' | 'stall';
  every?: boolean;
}

export interface LauncherRelease {
  version: string;
  minimumVersion?: string | null;
  notes?: string;
  pubDate?: string;
  file?: Uint8Array;
  fileName?: string;
}

export interface DemoService {
  url: string;
  port: number;
  requests: RequestLogEntry[];
  reset(): void;
  setAppsMode(mode?: AppsMode): void;
  setOutage(outage?: { status?: number | null; drop?: boolean }): void;
  withdrawApp(app: { slug: string; withdrawn?: boolean }): void;
  publishAppRelease(release: {
    slug: string;
    version: string;
    platform?: string;
    channel?: string;
    file?: { url: string; sha256: string; size: number; fileName: string };
    padBytes?: number;
  }): PublishedRelease;
  setDownloadMode(mode?: { ranges?: boolean; fault?: DownloadFault | null }): void;
  downloadBytesSent(): Record<string, number>;
  clearDownloadCounters(): void;
  publishLauncherRelease(release: LauncherRelease): Promise<Record<string, unknown>>;
  clearLauncherRelease(): void;
  setChangelog(changelog?: { entries?: unknown; status?: number; body?: string | null }): void;
  // Stops listening with its state kept (connections refused), and listens
  // again on the same port.
  pause(): Promise<void>;
  resume(): Promise<void>;
  issueToken(email?: string): string;
  close(): Promise<void>;
}

export function startService(options?: ServiceOptions): Promise<DemoService>;
