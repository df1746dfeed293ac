import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { bridgeToken, NO_TOKEN } from './lib/bridgeToken';
import { beginStartupReads } from './shell/startupReads';
import { TessalineApp } from './shell/TessalineApp';
import './shell/app.css';

const root = document.getElementById('root');
if (!root) throw new Error('Missing #root element');

// Read first thing, so the token leaves the address bar before anything else runs.
const signedIn = bridgeToken() !== null;
// The core's answers for the start-up travel while the first render runs.
if (signedIn) beginStartupReads();

createRoot(root).render(
  <StrictMode>
    {signedIn ? <TessalineApp /> : <p className="no-token">{NO_TOKEN}</p>}
  </StrictMode>,
);
