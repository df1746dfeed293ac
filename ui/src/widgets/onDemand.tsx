// A component whose code loads when it is first shown. Not React.lazy: a suspended update is
// revealed only after React's fallback throttle (some 300 ms), which a dialog opened from the
// keyboard would wait out every first time. This one renders nothing until its code is there
// (a few ms from the app's own server), then renders at once.
import { useEffect, useSyncExternalStore, type ComponentType } from 'react';
import { loadOnce } from '../lib/loadOnce';

// `preload` fetches the code ahead of the first showing (as soon as it is likely wanted).
export type OnDemand<P extends object> = ComponentType<P> & { preload: () => void };

export function onDemand<P extends object>(load: () => Promise<ComponentType<P>>): OnDemand<P> {
  const code = loadOnce(load);
  function OnDemand(props: P) {
    const Component = useSyncExternalStore(code.subscribe, code.loaded);
    useEffect(() => {
      if (!Component) void code.load().catch(() => undefined);
    }, [Component]);
    return Component ? <Component {...props} /> : null;
  }
  OnDemand.preload = () => void code.load().catch(() => undefined);
  return OnDemand;
}
