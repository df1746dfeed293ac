// The core's answer to a native dialog in browser mode, where there is no window to hang it on;
// the page then shows its own form instead.
export const NO_NATIVE_DIALOGS = 'Native dialogs are not available in browser mode.';
