#!/usr/bin/env node
'use strict';
// Builds HTML.dat, CSS.dat, Attribute.dat and insert.dat from the data packages (names and flags)
// and our own description tables. Usage: node generate.js [--out DIR] [--missing]

const fs = require('fs');
const path = require('path');

const { htmlFacts, cssFacts } = require('./lib/facts');
const { byTypedName, formatDictionary, formatInsert } = require('./lib/datfile');
const { colourWords } = require('./lib/colour-words');
const { Support, withSupport } = require('./lib/support');
const { English, shape } = require('./lib/english');

const HERE = __dirname;
const readJson = (name) => JSON.parse(fs.readFileSync(path.join(HERE, name), 'utf8'));

// Offered in every start tag after the element's own attributes, in this order.
const COMMON_GLOBALS = ['class', 'id', 'style', 'title', 'lang'];
// SVG has no title attribute and MathML no title or lang.
const COMMON_BY_NAMESPACE = {
  html: COMMON_GLOBALS,
  svg: ['class', 'id', 'style', 'lang'],
  mathml: ['class', 'id', 'style'],
};
const COMMENT_ENTRY = '!---->';
const COMMENT_TEMPLATE = '\\n<!--\\n\\n-->';
const DOCTYPE_ENTRY = '!DOCTYPE html';

function attributeRow(attr) {
  return attr.boolean ? attr.name : `${attr.name}=""`;
}

// Looks a text up by name, counting what was found and remembering what was used.
class Descriptions {
  constructor(file, { optional = false } = {}) {
    this.file = file;
    this.optional = optional;
    this.table = readJson(path.join('descriptions', file));
    this.used = new Set();
    this.missing = [];
  }

  get(scope, name, label) {
    const own = (table, key) => (table && Object.hasOwn(table, key) ? table[key] : undefined);
    const scoped = scope === null ? undefined : own(own(this.table, scope), name);
    if (typeof scoped === 'string') {
      this.used.add(`${scope}\u0000${name}`);
      return scoped;
    }
    const flat = scope === null ? own(this.table, name) : own(this.table['*'], name);
    if (typeof flat === 'string') {
      this.used.add(scope === null ? name : `*\u0000${name}`);
      return flat;
    }
    if (!this.optional) this.missing.push(label || name);
    return '';
  }

  unused() {
    const out = [];
    for (const [key, value] of Object.entries(this.table)) {
      if (typeof value === 'string') {
        if (!this.used.has(key)) out.push(key);
      } else {
        for (const name of Object.keys(value)) if (!this.used.has(`${key}\u0000${name}`)) out.push(`${key}/${name}`);
      }
    }
    return out;
  }
}

function buildHtml(html, elementText, attributeText, stats, support, lang) {
  const blocks = [
    { name: COMMENT_ENTRY, close: COMMENT_TEMPLATE, description: elementText.get(null, COMMENT_ENTRY), rows: [] },
    { name: DOCTYPE_ENTRY, close: '', description: elementText.get(null, DOCTYPE_ENTRY), rows: [] },
  ];
  for (const element of html.elements) {
    const common = COMMON_BY_NAMESPACE[element.namespace];
    const own = element.attributes
      .filter((a) => !common.includes(a.name))
      .sort((a, b) => byTypedName(attributeRow(a), attributeRow(b)));
    const rows = own.map((a) => ({
      name: attributeRow(a),
      description: withSupport(
        attributeText.get(element.name, a.name, `${element.name} ${a.name}`),
        support.line([`html.elements.${element.name}.${a.name}`, `html.global_attributes.${a.name}`], lang),
      ),
    }));
    for (const g of common) {
      rows.push({
        name: `${g}=""`,
        description: withSupport(
          attributeText.get(element.name, g, `${element.name} ${g}`),
          support.line([`html.global_attributes.${g}`], lang),
        ),
      });
    }
    stats.elementAttributes += own.length;
    stats.htmlRows += rows.length;
    stats.htmlRowsDescribed += rows.filter((r) => r.description).length;
    blocks.push({
      name: element.name,
      close: element.close,
      description: withSupport(
        elementText.get(null, element.name),
        support.line([`${element.namespace === 'html' ? 'html.elements' : element.namespace + '.elements'}.${element.name}`], lang),
      ),
      rows,
    });
  }
  blocks.sort((a, b) => byTypedName(a.name, b.name));
  stats.elements = blocks.length;
  stats.elementsDescribed = blocks.filter((b) => b.description).length;
  return blocks;
}

function buildAttributes(html, attributeText, stats, support, lang) {
  const blocks = html.attributes.map((a) => ({
    name: attributeRow(a),
    close: '',
    description: withSupport(attributeText.get('*', a.name), support.line([`html.global_attributes.${a.name}`], lang)),
    rows: [],
    kind: a.kind,
  }));
  blocks.sort((a, b) => byTypedName(a.name, b.name));
  stats.attributeEntries = blocks.length;
  stats.attributeKinds = {};
  for (const b of blocks) stats.attributeKinds[b.kind] = (stats.attributeKinds[b.kind] || 0) + 1;
  stats.attributeEntriesDescribed = blocks.filter((b) => b.description).length;
  return blocks;
}

const CUSTOM_PROPERTY_ENTRY = '--';
const VAR_ROW = 'var(--)';

// Row order: keywords and functions together (so min() stands before min-content), colours
// (currentcolor and transparent, the named ones, the system ones), var(--), then the global
// keywords. Within a group, by the names the user types.
function cssRowGroup(value, colors) {
  if (value.endsWith(')') || !colors.has(value)) return 0;
  if (/^[A-Z]/.test(value)) return 3;
  return value === 'currentcolor' || value === 'transparent' ? 1 : 2;
}

function buildCss(css, propertyText, valueText, colourTable, stats, support, lang) {
  const valueDescription = (p, v, colors) => {
    const words = v.split(' ');
    if (words.length === 2 && !v.endsWith(')')) {
      // A two-word value: its modifier's template around the second word's text.
      const template = valueText.get(p.name, `${words[0]} *`, `${p.name} ${v}`);
      return template.replace('{}', valueText.get(p.name, words[1], `${p.name} ${v}`));
    }
    const rgb = css.namedColors.get(v);
    if (rgb && colors.has(v)) return colourTable ? colourWords(rgb, colourTable) : englishColour(rgb);
    const text = valueText.get(p.name, v, `${p.name} ${v}`);
    return /^[a-z-]+$/.test(v) ? withSupport(text, support.line([`css.properties.${p.name}.${v}`], lang)) : text;
  };
  const blocks = css.properties.map((p) => {
    const own = [...p.values].sort(
      (a, b) => cssRowGroup(a, p.colors) - cssRowGroup(b, p.colors) || byTypedName(a, b),
    );
    const names = own.concat([VAR_ROW], css.globalKeywords);
    const rows = names.map((v) => ({ name: v, description: valueDescription(p, v, p.colors) }));
    const description = withSupport(propertyText.get(null, p.name), support.line([`css.properties.${p.name}`], lang));
    return { name: `${p.name}: ;`, close: '', description, rows };
  });
  blocks.push({
    name: CUSTOM_PROPERTY_ENTRY,
    close: '',
    description: propertyText.get(null, CUSTOM_PROPERTY_ENTRY),
    rows: [],
  });
  blocks.sort((a, b) => byTypedName(a.name, b.name));
  stats.cssProperties = blocks.length;
  stats.cssPropertiesDescribed = blocks.filter((b) => b.description).length;
  const rows = blocks.flatMap((b) => b.rows);
  stats.cssValueRows = rows.length;
  stats.cssValueRowsDescribed = rows.filter((r) => r.description).length;
  stats.cssValueRowsShort = rows.filter((r) => r.description && [...r.description].length < 5).length;
  stats.cssValueRowsShorterThanName = rows.filter((r) => r.description && r.description.length < r.name.length).length;
  stats.cssKeywords = new Set(css.properties.flatMap((p) => p.values)).size;
  return blocks;
}

// The English set's own few texts: the entries no package describes.
const ENGLISH_OWN = {
  [COMMENT_ENTRY]: 'A comment: text the browser does not show.',
  [DOCTYPE_ENTRY]: 'The document type declaration of an HTML document; it keeps the browser in standards mode.',
  [CUSTOM_PROPERTY_ENTRY]: 'A custom property (a CSS variable), read with var().',
  [VAR_ROW]: 'The value of a custom property.',
  'text-decoration-inset': 'Moves the two ends of a text decoration line inward or outward.',
  'role=""': 'The ARIA role of the element, for assistive technology.',
};

// An attribute no package describes, in words its name gives.
function englishAttribute(name) {
  if (name.startsWith('on')) return `The handler of the ${name.slice(2)} event.`;
  if (name.startsWith('aria-')) return `The ARIA state or property ${name}, for assistive technology.`;
  return ENGLISH_OWN[`${name}=""`] || '';
}

// A prefixed property no package describes: the text of the property it is a prefixed name of.
function englishPrefixed(en, name) {
  const m = /^-webkit-(.*)$/.exec(name);
  if (!m || !en.property(m[1])) return '';
  return `The -webkit- prefixed name of ${m[1]}. ${en.property(m[1])}`;
}

function englishColour(rgb) {
  const hex = rgb.map((n) => n.toString(16).padStart(2, '0')).join('');
  return `Named colour #${hex}`;
}

// The English descriptions behind the same lookups as the Japanese tables.
function englishTables() {
  const en = new English();
  const own = (name) => ENGLISH_OWN[name] || '';
  const globalKeyword = {
    inherit: 'The value of the parent element.',
    initial: "The property's initial value.",
    revert: 'The value of the previous cascade origin (the browser\'s own style sheet or the user\'s).',
    'revert-layer': 'The value of the previous cascade layer.',
    unset: 'inherit where the property inherits, otherwise initial.',
  };
  // Every English text, the package's and our own, shaped once for the popup.
  const fit = (text) => (text && text !== '{}' ? shape(text) : text);
  return {
    elementText: { get: (scope, name) => fit(own(name) || en.element(name)) },
    attributeText: {
      get: (scope, name) =>
        fit(en.attribute(scope === '*' ? null : scope, name) || (scope === '*' ? englishAttribute(name) : '')),
    },
    propertyText: { get: (scope, name) => fit(own(name) || en.property(name) || englishPrefixed(en, name)) },
    valueText: {
      get: (prop, value) =>
        value.endsWith(' *') ? '{}' : fit(en.value(prop, value) || own(value) || globalKeyword[value] || ''),
    },
  };
}

function generateSet(lang, html, css, support) {
  const stats = { elementAttributes: 0, htmlRows: 0, htmlRowsDescribed: 0 };
  let tables;
  let colourTable = null;
  if (lang === 'ja') {
    tables = {
      elementText: new Descriptions('elements.json'),
      attributeText: new Descriptions('attributes.json'),
      propertyText: new Descriptions('css-properties.json'),
      valueText: new Descriptions('css-values.json'),
    };
    colourTable = readJson(path.join('descriptions', 'css-colors.json'));
  } else {
    tables = englishTables();
  }
  const { elementText, attributeText, propertyText, valueText } = tables;
  const insert = readJson('insert.json').entries.map((e) => (lang === 'ja' ? e : { ...e, caption: e.captionEn }));
  const files = {
    'HTML.dat': formatDictionary(buildHtml(html, elementText, attributeText, stats, support, lang), 'HTML.dat'),
    'Attribute.dat': formatDictionary(buildAttributes(html, attributeText, stats, support, lang), 'Attribute.dat'),
    'CSS.dat': formatDictionary(buildCss(css, propertyText, valueText, colourTable, stats, support, lang), 'CSS.dat'),
    'insert.dat': formatInsert(insert),
  };
  return { files, stats, tables };
}

function generate() {
  const html = htmlFacts();
  const css = cssFacts();
  const support = new Support();
  const ja = generateSet('ja', html, css, support);
  const en = generateSet('en', html, css, support);
  const files = { ...ja.files };
  for (const [name, bytes] of Object.entries(en.files)) files[`en/${name}`] = bytes;
  const stats = ja.stats;
  const { elementText, attributeText, propertyText, valueText } = ja.tables;

  const tables = [elementText, attributeText, propertyText, valueText];
  return {
    files,
    stats,
    missing: Object.fromEntries(tables.map((t) => [t.file, t.missing])),
    unused: Object.fromEntries(tables.map((t) => [t.file, t.unused()])),
  };
}

function report(result) {
  const s = result.stats;
  const lines = [
    `HTML.dat: ${s.elements} elements (${s.elementsDescribed} described), ${s.elementAttributes} element attributes, ${s.htmlRows} attribute rows (${s.htmlRowsDescribed} described)`,
    `Attribute.dat: ${s.attributeEntries} attributes (${Object.entries(s.attributeKinds).map(([k, n]) => `${n} ${k}`).join(', ')}; ${s.attributeEntriesDescribed} described)`,
    `CSS.dat: ${s.cssProperties} properties (${s.cssPropertiesDescribed} described), ${s.cssKeywords} distinct keywords, ${s.cssValueRows} value rows (${s.cssValueRowsDescribed} described, ${s.cssValueRowsShort} under 5 characters, ${s.cssValueRowsShorterThanName} shorter than their name)`,
  ];
  for (const [file, list] of Object.entries(result.missing)) {
    if (list.length) lines.push(`${file}: ${list.length} without description`);
  }
  for (const [file, list] of Object.entries(result.unused)) {
    if (list.length) lines.push(`${file}: ${list.length} unused: ${list.join(', ')}`);
  }
  return lines.join('\n');
}

function main(argv) {
  const outIndex = argv.indexOf('--out');
  const outDir = outIndex >= 0 ? path.resolve(argv[outIndex + 1]) : path.resolve(HERE, '..', '..', 'data');
  const result = generate();
  fs.mkdirSync(outDir, { recursive: true });
  fs.mkdirSync(path.join(outDir, 'en'), { recursive: true });
  for (const [name, bytes] of Object.entries(result.files)) fs.writeFileSync(path.join(outDir, name), bytes);
  console.log(report(result));
  if (argv.includes('--missing')) {
    for (const [file, list] of Object.entries(result.missing)) for (const m of list) console.log(`missing ${file}: ${m}`);
  }
  console.log(`written to ${outDir}`);
}

module.exports = { generate, report };

if (require.main === module) main(process.argv.slice(2));
