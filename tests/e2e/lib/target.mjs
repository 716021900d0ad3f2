// Which launcher the flows drive: the Linux one (build/corvane in its GTK
// window), or with CORVANE_E2E_TARGET=windows the real corvane.exe under Wine
// (wine.mjs). Flows take Profile, Launcher and secondLaunch from here.
import { spawnSync } from 'node:child_process';

import { Launcher as GtkLauncher, launcherBinary } from './launcher.mjs';
import { Profile as LinuxProfile } from './profile.mjs';
import { WineLauncher, WineProfile, wineSecondLaunch } from './wine.mjs';

export const onWindows = process.env.CORVANE_E2E_TARGET === 'windows';
export const Launcher = onWindows ? WineLauncher : GtkLauncher;
export const Profile = onWindows ? WineProfile : LinuxProfile;

// A second start of the launcher with `args`, run to its end.
export function secondLaunch(profile, args) {
  if (onWindows) return wineSecondLaunch(profile, args);
  return spawnSync(launcherBinary, args, { env: profile.env, timeout: 20000 });
}
