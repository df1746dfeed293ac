#!/usr/bin/env python3
"""Writes a large, deterministic site project for the content benchmark.

Usage: make_content_corpus.py PROJECT_DIR [--collections N] [--entries-per-collection N] [--seed N]

PROJECT_DIR gets a package.json and src/content/<collection>/... with small Markdown entries
(frontmatter + a few paragraphs, about 1-3 KB each), one in five of them .mdx, spread over two
levels of sub-folders so the listing has real folders to walk. Same arguments, same bytes.
"""

import argparse
import json
import os
import random
import sys

WORDS = (
    "static site content editor page build deploy theme layout component markdown "
    "frontmatter release note guide tutorial recipe travel garden kitchen photo camera "
    "mountain river city night morning coffee bread winter summer project update draft "
    "review schedule team design research interface keyboard window folder archive search "
    "index preview history version change simple quiet careful small fast honest clear "
    "writing reading notes ideas letters stories weekly monthly spring autumn harbour "
    "lighthouse market station library bicycle journey workshop studio paper ink"
).split()

COLLECTION_STEMS = (
    "blog docs notes recipes travel guides changelog authors projects talks "
    "photos events press jobs faq"
).split()

# Where an entry goes inside its collection: the top, a year, or a year/month two levels down.
FOLDERS = ("", "2022", "2022/03", "2022/11", "2023", "2023/06", "2024", "2024/01", "archive/old")


def sentence(rng):
    words = rng.choices(WORDS, k=rng.randint(6, 16))
    words[0] = words[0].capitalize()
    return " ".join(words) + rng.choice(".....?!")


def paragraph(rng):
    return " ".join(sentence(rng) for _ in range(rng.randint(3, 6)))


def entry_text(rng, title, index, mdx):
    tags = sorted(set(rng.sample(WORDS, rng.randint(1, 4))))
    lines = [
        "---",
        f'title: "{title}"',
        f"date: {2022 + index % 3}-{1 + index % 12:02d}-{1 + index % 28:02d}",
        "tags: [" + ", ".join(tags) + "]",
        f'description: "{sentence(rng)}"',
        f"draft: {'true' if index % 17 == 0 else 'false'}",
        "---",
        "",
    ]
    if mdx:
        lines += ["import Figure from '../../components/Figure';", ""]
    lines += [f"## {title}", ""]
    target = rng.randint(1000, 2800)
    size = sum(len(line) + 1 for line in lines)
    while size < target:
        text = paragraph(rng)
        lines += [text, ""]
        size += len(text) + 2
    if mdx:
        lines += [f'<Figure src="/images/{index}.jpg" alt="{title}" />', ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("project")
    parser.add_argument("--collections", type=int, default=50)
    parser.add_argument("--entries-per-collection", type=int, default=200)
    parser.add_argument("--seed", type=int, default=20240607)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    content = os.path.join(args.project, "src", "content")
    os.makedirs(content, exist_ok=True)
    with open(os.path.join(args.project, "package.json"), "w") as out:
        json.dump({"name": "bench-site", "private": True, "type": "module",
                   "scripts": {"build": "site build"}}, out, indent=2)
        out.write("\n")

    for c in range(args.collections):
        collection = os.path.join(content, f"{COLLECTION_STEMS[c % len(COLLECTION_STEMS)]}-{c:02d}")
        for folder in FOLDERS:
            os.makedirs(os.path.join(collection, folder), exist_ok=True)
        for e in range(args.entries_per_collection):
            index = c * args.entries_per_collection + e
            mdx = index % 5 == 4
            slug = f"{e:03d}-{rng.choice(WORDS)}-{rng.choice(WORDS)}"
            title = slug[4:].replace("-", " ").title()
            path = os.path.join(collection, FOLDERS[e % len(FOLDERS)], slug + (".mdx" if mdx else ".md"))
            with open(path, "w", newline="\n") as out:
                out.write(entry_text(rng, title, index, mdx))
    return 0


if __name__ == "__main__":
    sys.exit(main())
