import { defineCollection, z } from 'astro:content';
import { file, glob } from 'astro/loaders';

// A blog theme's layout: the collection is `post`, its folder content/posts.
const post = defineCollection({
  loader: glob({ base: "./content/posts", pattern: "**/*.{md,mdx}" }),
  schema: ({ image }) =>
    z.object({
      title: z.string().max(80),
      description: z.string().optional(),
      pubDate: z.coerce.date(),
      updatedDate: z.coerce.date().optional(),
      category: z.enum(['news', 'guide', 'release']).default('news'),
      draft: z.boolean().default(false),
      tags: z.array(z.string()).default([]),
      cover: image().optional(),
      seo: z
        .object({
          title: z.string().optional(),
          noindex: z.boolean().default(false),
        })
        .optional(),
    }),
});

// Only the top-level Markdown files are pages; the archive folder beside them is not.
const page = defineCollection({
  loader: glob({ base: './content/pages', pattern: `*.md` }),
  schema: z.object({
    title: z.string(),
    slug: z.string().regex(/^[a-z0-9-]+$/).optional(),
    order: z.number().default(0),
  }),
});

// Data from one JSON file: not Markdown, so not an editable collection.
const author = defineCollection({
  loader: file('./content/data/authors.json'),
  schema: z.object({
    name: z.string(),
    url: z.string().url().optional(),
  }),
});

export const collections = { post, page, author };
