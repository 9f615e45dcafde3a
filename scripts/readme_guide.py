#!/usr/bin/env python3
"""Writes the usage guide the package installs: the named sections of the
README (## headings), as one HTML page. Knows the Markdown the README uses:
headings, paragraphs, lists (with tables and paragraphs inside), tables,
indented code, `code`, **bold**, [links](url), ![pictures](path) and backslash escapes.
Usage: readme_guide.py README.md guide.html SECTION...
The output depends on nothing but the README, so that builds agree."""

import html
import re
import sys

TITLE = "Velunka の使い方"
STYLE = """body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.6; }
code, pre { font-family: monospace; background: #f4f4f4; }
pre { padding: 0.5em; overflow-x: auto; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }"""


def inline(text):
    """A line of Markdown text as HTML: code spans are taken as they are."""
    spans = []

    def keep(match):
        spans.append("<code>" + html.escape(match.group(1), quote=False) + "</code>")
        return "\0%d\0" % (len(spans) - 1)

    text = re.sub(r"`([^`]+)`", keep, text)
    text = html.escape(text, quote=False)
    text = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", text)
    # A picture: installed beside the guide under the path the README gives.
    text = re.sub(
        r"!\[([^\]]+)\]\(([^)\s]+)\)",
        lambda m: '<img src="%s" alt="%s"/>' % (html.escape(m.group(2)), m.group(1)),
        text,
    )
    text = re.sub(
        r"\[([^\]]+)\]\(([^)\s]+)\)",
        lambda m: '<a href="%s">%s</a>' % (html.escape(m.group(2)), m.group(1)),
        text,
    )
    text = re.sub(r"\\([!-/:-@\[-`{-~])", r"\1", text)
    return re.sub(r"\0(\d+)\0", lambda m: spans[int(m.group(1))], text)


def join_lines(lines):
    """The lines of a paragraph as one text. Japanese has no spaces between
    words, so a line break between two Japanese characters is dropped rather
    than shown as a space."""
    text = lines[0]
    for line in lines[1:]:
        text += ("" if not text[-1].isascii() and not line[0].isascii() else "\n") + line
    return text


def heading_text(text):
    """A heading without its English half ("使い方 / Using the window")."""
    return re.sub(r" / [A-Za-z].*$", "", text.strip())


def table_cells(line):
    """A table row's cells; a pipe after a backslash is a pipe in a cell."""
    line = line.strip()
    line = line[1:] if line.startswith("|") else line
    if line.endswith("|") and not line.endswith("\\|"):
        line = line[:-1]
    return [inline(cell.strip().replace("\\|", "|")) for cell in re.split(r"(?<!\\)\|", line)]


def list_item(line):
    """The marker's width and the tag of a list item's first line, or None."""
    if line.startswith("- "):
        return 2, "ul"
    match = re.match(r"\d+\. ", line)
    return (len(match.group(0)), "ol") if match else None


def blocks(lines):
    """The HTML of lines of Markdown blocks, none of them indented."""
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("#"):
            level = len(line) - len(line.lstrip("#"))
            out.append("<h%d>%s</h%d>" % (level, inline(heading_text(line[level:])), level))
            i += 1
        elif line.startswith("    "):
            code = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                code.append(lines[i][4:])
                i += 1
            while code and not code[-1].strip():
                code.pop()
            out.append("<pre><code>" + html.escape("\n".join(code), quote=False) + "</code></pre>")
        elif line.startswith("|") and i + 1 < len(lines) and re.match(r"\|[-:| ]+\|\s*$", lines[i + 1]):
            rows = ["<tr>" + "".join("<th>%s</th>" % c for c in table_cells(line)) + "</tr>"]
            i += 2
            while i < len(lines) and lines[i].startswith("|"):
                rows.append("<tr>" + "".join("<td>%s</td>" % c for c in table_cells(lines[i])) + "</tr>")
                i += 1
            out.append("<table>\n" + "\n".join(rows) + "\n</table>")
        elif list_item(line):
            tag = list_item(line)[1]
            items = []
            while i < len(lines) and list_item(lines[i]) and list_item(lines[i])[1] == tag:
                width = list_item(lines[i])[0]
                item = [lines[i][width:]]
                i += 1
                # The item goes on over indented lines, and over blank lines before more of them.
                indent = " " * width
                while i < len(lines):
                    if lines[i].startswith(indent):
                        item.append(lines[i][width:])
                    elif not lines[i].strip() and i + 1 < len(lines) and lines[i + 1].startswith(indent):
                        item.append("")
                    else:
                        break
                    i += 1
                inner = blocks(item)
                # A tight item of one paragraph stays without <p>.
                if inner.count("<p>") == 1 and inner.startswith("<p>") and inner.endswith("</p>"):
                    inner = inner[3:-4]
                items.append("<li>" + inner + "</li>")
            out.append("<%s>\n%s\n</%s>" % (tag, "\n".join(items), tag))
        else:
            paragraph = []
            while i < len(lines) and lines[i].strip():
                if paragraph and (lines[i].startswith("#") or lines[i].startswith("|") or list_item(lines[i])):
                    break
                paragraph.append(lines[i].strip())
                i += 1
            out.append("<p>" + inline(join_lines(paragraph)) + "</p>")
    return "\n".join(out)


def sections(markdown, names):
    """The lines of each ## section whose heading starts with a name, in that order."""
    found = {}
    current = None
    for line in markdown.splitlines():
        if line.startswith("## "):
            title = heading_text(line[3:])
            current = next((n for n in names if title.startswith(n)), None)
            if current is not None:
                found[current] = []
        if current is not None:
            found[current].append(line)
    missing = [n for n in names if n not in found]
    if missing:
        sys.exit("readme_guide.py: the README has no section " + ", ".join(missing))
    return [line for n in names for line in found[n]]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__.split("\n")[-2])
    with open(sys.argv[1], encoding="utf-8") as f:
        markdown = f.read()
    body = blocks(sections(markdown, sys.argv[3:]))
    page = (
        '<!DOCTYPE html>\n<html lang="ja">\n<head>\n<meta charset="utf-8"/>\n'
        '<meta name="viewport" content="width=device-width, initial-scale=1"/>\n'
        "<title>%s</title>\n<style>\n%s\n</style>\n</head>\n<body>\n<h1>%s</h1>\n%s\n</body>\n</html>\n"
        % (TITLE, STYLE, TITLE, body)
    )
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
