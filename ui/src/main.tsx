import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { TessalineApp } from './shell/TessalineApp';
import './shell/app.css';

const root = document.getElementById('root');
if (!root) throw new Error('Missing #root element');

createRoot(root).render(
  <StrictMode>
    <TessalineApp />
  </StrictMode>,
);
