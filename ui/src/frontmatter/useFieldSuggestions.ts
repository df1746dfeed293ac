// Values seen in the other entries of the open entry's collection, offered as completions.
import { useEffect, useRef, useState } from 'react';
import { readFrontmatters } from './readFrontmatters';
import { collectionOf, schemaForPath, type SchemaMap } from '../lib/schema';
import type { ContentCollection } from '../lib/sidebar';
import type { Suggestions } from './formRules';

const NONE: Suggestions = { byName: new Map(), tags: [] };

export function useFieldSuggestions(
  projectRoot: string | null,
  openPath: string | null,
  collections: ContentCollection[],
  schema: SchemaMap | null,
): Suggestions {
  const [suggestions, setSuggestions] = useState<Suggestions>(NONE);
  const generation = useRef(0);
  useEffect(() => {
    const own = ++generation.current;
    const collection = openPath ? collectionOf(openPath) : null;
    if (!projectRoot || !openPath || !collection) {
      setSuggestions(NONE);
      return;
    }
    const paths = collections.find((c) => c.name === collection)?.files.map((file) => file.path) ?? [];
    // The rules come with the form; the first screen does not carry them.
    void Promise.all([readFrontmatters(projectRoot, paths, () => own === generation.current), import('./formRules')]).then(
      ([read, { collectSuggestions }]) => {
        if (own !== generation.current) return;
        setSuggestions(collectSuggestions([...read.values()], schemaForPath(schema, openPath)));
      },
    );
  }, [projectRoot, openPath, collections, schema]);
  return suggestions;
}
