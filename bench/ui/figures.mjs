// The benchmark's figures: medians over runs with their spread, each beside its goal.

export function median(values) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** The nearest-rank percentile (0–100) of the values. */
export function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

/**
 * One row per figure. A figure holds one value per run; `goal` is { text, met(median) } or
 * absent for a figure printed for comparison only; a failed step keeps its error instead.
 */
export function figureTable() {
  const rows = [];
  return {
    rows,
    add(name, values, unit, goal, failedRuns = 0) {
      rows.push({ name, values, unit, goal, failedRuns });
    },
    fail(name, error) {
      rows.push({ name, error: error.message ?? String(error) });
    },
    print(write = console.log) {
      write(formatTable(rows));
    },
  };
}

function formatNumber(value, unit) {
  if (!Number.isFinite(value)) return '–';
  if (unit === 'B') return `${Math.round(value).toLocaleString('en')} B`;
  if (unit === '×') return `${value.toFixed(2)}×`;
  if (unit === '') return String(Math.round(value));
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${unit}`;
}

export function formatRow(row, previous) {
  if (row.error !== undefined) {
    const why = row.error === previous?.error ? '(as above)' : shortened(row.error.split('\n')[0], 100);
    return [row.name, 'FAILED', '', '', why];
  }
  const middle = median(row.values);
  const spread = row.values.length > 1
    ? `${formatNumber(Math.min(...row.values), row.unit)} – ${formatNumber(Math.max(...row.values), row.unit)}`
    : '';
  const verdict = row.goal === undefined ? '' : row.goal.met(middle) ? 'met' : 'NOT met';
  const failures = row.failedRuns > 0 ? `(${row.failedRuns} run${row.failedRuns > 1 ? 's' : ''} failed)` : '';
  return [row.name, formatNumber(middle, row.unit), spread, row.goal?.text ?? '', [verdict, failures].filter(Boolean).join(' ')];
}

export function formatTable(rows) {
  const header = ['figure', 'median', 'min – max', 'goal', ''];
  const cells = [header, ...rows.map((row, i) => formatRow(row, rows[i - 1]))];
  const widths = header.map((_, column) => Math.max(...cells.map((row) => row[column].length)));
  const line = (row) => row.map((cell, column) => (column === 1 ? cell.padStart(widths[column]) : cell.padEnd(widths[column]))).join('  ').trimEnd();
  return [line(header), widths.map((width) => '-'.repeat(width)).join('  '), ...cells.slice(1).map(line)].join('\n');
}

function shortened(text, length) {
  return text.length <= length ? text : `${text.slice(0, length - 1)}…`;
}

/** A goal met when the median is below `limit` (or at most, with `orEqual`). */
export function under(limit, text, orEqual = false) {
  return { text, met: (value) => (orEqual ? value <= limit : value < limit) };
}
