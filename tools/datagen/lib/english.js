'use strict';
// The English descriptions: the texts of @vscode/web-custom-data (its HTML and CSS data), with
// their markdown reduced to plain text and their characters kept inside code page 932.

const htmlData = require('@vscode/web-custom-data/data/browsers.html-data.json');
const cssData = require('@vscode/web-custom-data/data/browsers.css-data.json');

const REPLACEMENTS = [
  [/[\u2018\u2019\u2032]/g, "'"],
  [/[\u201C\u201D\u2033]/g, '"'],
  [/[\u2013\u2014\u2212]/g, '-'],
  [/\u2026/g, '...'],
  [/[\u00A0\u2009\u200A\u202F]/g, ' '],
  [/\u00D7/g, 'x'],
];

function plain(value) {
  if (!value) return '';
  let s = typeof value === 'string' ? value : value.value || '';
  s = s.replace(/\[([^\]]*)\]\([^)]*\)/g, '$1').replace(/`/g, '').replace(/\*\*/g, '');
  s = s.replace(/\s+/g, ' ').trim();
  for (const [re, to] of REPLACEMENTS) s = s.replace(re, to);
  // Whatever is still outside printable ASCII and Latin-1 letters is dropped.
  s = s.replace(/[^\x20-\x7E\u00C0-\u00FF]/g, '');
  return s.replace(/\\/g, '\\\\');
}

// The popup shows each line of a description as one line and sizes itself to the widest, so a
// long text is cut to its first sentences and broken into short lines (the data's \n escape).
const MOST_CHARS = 320;
const LINE_CHARS = 64;

function shape(text) {
  let s = text;
  if (s.length > MOST_CHARS) {
    const head = s.slice(0, MOST_CHARS);
    const end = head.lastIndexOf('. ');
    s = end >= 80 ? head.slice(0, end + 1) : `${head.slice(0, head.lastIndexOf(' '))} ...`;
  }
  const lines = [];
  let line = '';
  for (const word of s.split(' ')) {
    if (line && line.length + 1 + word.length > LINE_CHARS) {
      lines.push(line);
      line = word;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  if (line) lines.push(line);
  return lines.join('\\n');
}

class English {
  constructor() {
    this.tags = new Map(htmlData.tags.map((t) => [t.name, t]));
    this.globals = new Map(htmlData.globalAttributes.map((a) => [a.name, a]));
    this.properties = new Map(cssData.properties.map((p) => [p.name, p]));
  }

  element(name) {
    const t = this.tags.get(name);
    return t ? plain(t.description) : '';
  }

  attribute(element, name) {
    const t = element ? this.tags.get(element) : undefined;
    const own = t && (t.attributes || []).find((a) => a.name === name);
    if (own && own.description) return plain(own.description);
    const g = this.globals.get(name);
    return g ? plain(g.description) : '';
  }

  property(name) {
    const p = this.properties.get(name);
    return p ? plain(p.description) : '';
  }

  value(property, value) {
    const p = this.properties.get(property);
    const v = p && (p.values || []).find((x) => x.name === value);
    return v ? plain(v.description) : '';
  }
}

module.exports = { English, plain, shape };
