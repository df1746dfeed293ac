#!/usr/bin/env python3
"""Writes a large, deterministic site project for the search benchmark.

Usage: make_search_corpus.py PROJECT_DIR [--collections N] [--entries N] [--seed N]
                             [--foreign-share F]

PROJECT_DIR gets a package.json and src/content/<collection>/... with about 10 KB Markdown
entries (frontmatter, headings, prose, lists, code fences, quotes), one in six of them .mdx and
a few named .MD. A share F (0.2 unless given) of the prose lines and short texts (headings,
list items, table cells) is in accented Latin, Greek, CJK or with emoji; 0.8 makes a mostly
non-ASCII site. A few non-Markdown files hold the needles too, so a search that reads them
shows up.

Needles, so the searches have a moderate number of hits:
  wayfinder    literal, lowercase in about 1% of lines (and "Wayfinder" in 0.3%, which a
               case-sensitive search must not count)
  marigold     about 1% of lines, in four spellings (marigold, Marigold, MARIGOLD, MariGold)
  2023-04-17   dates in every frontmatter and in about 0.4% of lines, some of them glued
               to CJK text, some near misses (2023-4-17, 120230-01-01)
They are planted per line, whatever its script, so their rates do not depend on F.
Same arguments, same bytes.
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
    "lighthouse market station library bicycle journey workshop studio paper ink the a of "
    "and to in is it for on with as at by from this that we our you they every some many "
    "most when while before after during because although never always often sometimes "
    "ferry valley orchard meadow granite pebble compass lantern kettle teapot saucer glass "
    "stone bridge tunnel platform signal ticket carriage luggage pocket notebook pencil"
).split()

# Prose in other scripts: words joined with spaces, or runs of characters without them.
LATIN_ACCENTED = (
    "café crème brûlée déjà naïve façade résumé über Straße Größe Müller fiancée jalapeño "
    "señor mañana año niño São Paulo Zürich Kraków łódź Dvořák Ørsted smørrebrød Ærø "
    "coração ação élève hôtel forêt île garçon Grüße schön Fräulein été château"
).split()
GREEK = (
    "καλημέρα θάλασσα ήλιος βιβλίο γράμμα ταξίδι πόλη νύχτα πρωί καφές ψωμί χειμώνας "
    "καλοκαίρι σελίδα ιστορία έκδοση αλλαγή απλό ήσυχο μικρό γρήγορο"
).split()
CJK_RUNS = (
    "静的サイト", "コンテンツ", "編集者", "ページを作成", "テーマ", "レイアウト", "記事を書く",
    "旅行の記録", "朝のコーヒー", "冬の山", "内容编辑器", "发布说明", "教程", "食谱", "花园",
    "城市的夜晚", "图书馆", "自行车旅行", "更新日志", "草稿", "콘텐츠", "편집기", "여행",
    "도서관", "아침", "커피", "，", "。", "、",
)
EMOJI = "🚀 ✨ 📝 🌍 ☕ 🎉 🔥 🌸 📷 🏔️ 🚲 🍞 ❄️ 🌙 👋🏽 👩‍💻 🇫🇷".split()

CODE_LINES = (
    "const site = defineConfig({ output: 'static' });",
    "export default function Card({ title, href }) {",
    "  return <a href={href}>{title}</a>;",
    "}",
    "import { getCollection } from 'site:content';",
    "const posts = await getCollection('blog');",
    "npm run build && npm run preview",
    "for (const post of posts) console.log(post.slug);",
    "def render(page):",
    "    return template.format(**page)",
    "SELECT id, title FROM entries WHERE draft = 0;",
    "git commit -m \"Publish the weekly notes\"",
    "  margin: 0 auto; max-width: 72ch;",
    "<div class=\"grid\">{items.map((i) => <Item {...i} />)}</div>",
)

COLLECTION_STEMS = (
    "blog docs notes recipes travel guides changelog authors projects talks "
    "photos events press jobs faq"
).split()

# Where an entry goes inside its collection: the top, a year, a month, or deeper.
FOLDERS = ("", "2022", "2022/03", "2022/11", "2023", "2023/06", "2023/06/drafts", "2024",
           "2024/01", "archive/old", "archive/old/imported")

CJK_PREFIXES = ("发布于", "更新日期", "公開日", "작성일")


def ascii_sentence(rng, low, high):
    words = rng.choices(WORDS, k=rng.randint(low, high))
    words[0] = words[0].capitalize()
    return " ".join(words) + rng.choice(".....,?!:")


def foreign_sentence(rng):
    kind = rng.random()
    if kind < 0.35:
        pool = WORDS * 2 + LATIN_ACCENTED
        words = rng.choices(pool, k=rng.randint(6, 18))
        return " ".join(words).capitalize() + "."
    if kind < 0.55:
        return " ".join(rng.choices(GREEK, k=rng.randint(5, 14))) + "."
    if kind < 0.85:
        return "".join(rng.choices(CJK_RUNS, k=rng.randint(4, 16))) + "。"
    words = rng.choices(WORDS, k=rng.randint(5, 14))
    for _ in range(rng.randint(1, 3)):
        words.insert(rng.randrange(len(words) + 1), rng.choice(EMOJI))
    return " ".join(words).capitalize() + "."


def make_pools(rng, foreign_share):
    prose = []
    for _ in range(30000):
        if rng.random() < foreign_share:
            parts = [foreign_sentence(rng) for _ in range(rng.randint(1, 4))]
        else:
            parts = [ascii_sentence(rng, 4, 18) for _ in range(rng.randint(1, 6))]
        prose.append(" ".join(parts))
    foreign_short = round(5000 * foreign_share)
    short = [ascii_sentence(rng, 2, 8).rstrip(".,?!:") for _ in range(5000 - foreign_short)]
    short += [foreign_sentence(rng)[:40] for _ in range(foreign_short)]
    return prose, short


def date(rng):
    return f"{rng.randint(2019, 2026)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"


def insert_word(rng, line, word):
    """Puts word after a random space of the line (or at its end)."""
    at = line.find(" ", rng.randrange(len(line) + 1)) if line else -1
    if at < 0:
        return line + " " + word if line else word
    return line[: at + 1] + word + " " + line[at + 1:]


def plant(rng, line):
    roll = rng.random()
    if roll < 0.018:
        line = insert_word(rng, line, rng.choice(("wayfinder", "wayfinder", "wayfinders", "wayfinder,")))
    elif roll < 0.023:
        line = insert_word(rng, line, "Wayfinder")
    roll = rng.random()
    if roll < 0.018:
        line = insert_word(rng, line, rng.choice(("marigold", "Marigold", "MARIGOLD", "MariGold")))
    roll = rng.random()
    if roll < 0.005:
        line = insert_word(rng, line, rng.choice(("on", "since", "until", "(")) + " " + date(rng))
    elif roll < 0.006:
        line = line + " " + rng.choice(CJK_PREFIXES) + date(rng) + "。"
    elif roll < 0.007:
        line = insert_word(rng, line, rng.choice(("2023-4-17", "v2.1.3-20230417", "120230-01-01")))
    return line


def body_lines(rng, prose, short, target):
    lines = []
    size = 0
    while size < target:
        kind = rng.random()
        block = []
        if kind < 0.50:  # a paragraph: one long line, or wrapped at about 80 columns
            text = rng.choice(prose)
            if rng.random() < 0.3 and len(text) > 100:
                while len(text) > 80:
                    cut = text.rfind(" ", 0, 80)
                    if cut <= 0:
                        break
                    block.append(text[:cut])
                    text = text[cut + 1:]
            block.append(text)
        elif kind < 0.62:
            block.append("#" * rng.randint(2, 4) + " " + rng.choice(short))
        elif kind < 0.78:
            bullet = rng.choice(("- ", "* ", "1. "))
            block += [bullet + rng.choice(short if rng.random() < 0.5 else prose)[:160]
                      for _ in range(rng.randint(2, 7))]
        elif kind < 0.86:
            block.append("```" + rng.choice(("js", "ts", "sh", "python", "sql", "css", "")))
            block += rng.choices(CODE_LINES, k=rng.randint(2, 10))
            block.append("```")
        elif kind < 0.92:
            block.append("> " + rng.choice(prose)[:300])
        elif kind < 0.96:
            block += ["| Name | Value |", "| --- | --- |"]
            block += [f"| {rng.choice(short)[:30]} | {rng.randint(1, 9999)} |"
                      for _ in range(rng.randint(2, 5))]
        else:
            block.append(f"![{rng.choice(short)[:40]}](/images/{rng.randint(1, 5000)}.jpg)")
        if not block[0].startswith("```"):
            block = [plant(rng, line) for line in block]
        lines += block
        lines.append("")
        size += sum(len(line) + 1 for line in block) + 1
    return lines


def entry_text(rng, prose, short, title, index, mdx):
    lines = [
        "---",
        f'title: "{title}"',
        f"date: {date(rng)}",
        "tags: [" + ", ".join(sorted(set(rng.sample(WORDS, rng.randint(1, 4))))) + "]",
        f'description: "{rng.choice(short)}"',
        f"draft: {'true' if index % 17 == 0 else 'false'}",
    ]
    if index % 3 == 0:
        lines.append(f"updated: {date(rng)}")
    lines += ["---", ""]
    if mdx:
        lines += ["import Figure from '../../components/Figure';", ""]
    lines += [f"# {title}", ""]
    # Mostly 2-16 KB, now and then a long one; the mean stays near 10 KB.
    target = int(rng.triangular(2000, 16000, 5500)) if rng.random() < 0.96 else rng.randint(20000, 60000)
    lines += body_lines(rng, prose, short, target)
    if mdx:
        lines += [f'<Figure src="/images/{index}.jpg" alt="{title}" />', ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("project")
    parser.add_argument("--collections", type=int, default=50)
    parser.add_argument("--entries", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=20240917)
    parser.add_argument("--foreign-share", type=float, default=0.2)
    args = parser.parse_args()
    if not 0 <= args.foreign_share <= 1:
        parser.error("--foreign-share must be between 0 and 1")

    rng = random.Random(args.seed)
    prose, short = make_pools(rng, args.foreign_share)
    content = os.path.join(args.project, "src", "content")
    os.makedirs(content, exist_ok=True)
    with open(os.path.join(args.project, "package.json"), "w") as out:
        json.dump({"name": "search-bench-site", "private": True, "type": "module"}, out, indent=2)
        out.write("\n")

    per_collection = -(-args.entries // args.collections)
    for index in range(args.entries):
        c, e = divmod(index, per_collection)
        collection = os.path.join(content, f"{COLLECTION_STEMS[c % len(COLLECTION_STEMS)]}-{c:02d}")
        folder = os.path.join(collection, FOLDERS[e % len(FOLDERS)])
        if e < len(FOLDERS):
            os.makedirs(folder, exist_ok=True)
        slug = f"{e:04d}-{rng.choice(WORDS)}-{rng.choice(WORDS)}"
        extension = ".mdx" if index % 6 == 5 else ".MD" if index % 97 == 0 else ".md"
        title = slug[5:].replace("-", " ").title()
        with open(os.path.join(folder, slug + extension), "w", encoding="utf-8", newline="\n") as out:
            out.write(entry_text(rng, prose, short, title, index, extension == ".mdx"))
        if e == 0:
            # Files a search must pass over: not Markdown, though they hold every needle.
            with open(os.path.join(collection, "_data.json"), "w", encoding="utf-8") as out:
                json.dump({"note": "wayfinder marigold 2024-02-02"}, out)
            with open(os.path.join(collection, "notes.txt"), "w", encoding="utf-8") as out:
                out.write("wayfinder\nMARIGOLD\nreleased 2024-02-02\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
