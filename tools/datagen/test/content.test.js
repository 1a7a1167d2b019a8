'use strict';
// What the shipped files hold: read back with the program's rules, every row must behave well
// when it is chosen.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const iconv = require('iconv-lite');

const { committed } = require('./helpers');
const { readDictionary, readInsert, prefixFaults, makeLinefeed } = require('../lib/datfile');
const { generate } = require('../generate');

const html = readDictionary(committed('HTML.dat'));
const css = readDictionary(committed('CSS.dat'));
const attrs = readDictionary(committed('Attribute.dat'));
const byName = (dict) => new Map(dict.map((e) => [e.name, e]));
const htmlByName = byName(html);
const SPECIAL = ['!---->', '!DOCTYPE html'];

test('the files are cp932 text with CR LF line ends and no line end after the last line', () => {
  for (const name of ['HTML.dat', 'CSS.dat', 'Attribute.dat', 'insert.dat']) {
    const raw = committed(name);
    const text = iconv.decode(raw, 'cp932');
    assert.ok(iconv.encode(text, 'cp932').equals(raw), `${name} does not round-trip through cp932`);
    assert.doesNotMatch(text, /\r(?!\n)|(?<!\r)\n/, `${name} has a lone CR or LF`);
    assert.doesNotMatch(text, /\r\n$/, `${name} ends with a line break`);
    assert.doesNotMatch(text, /\uFFFD/, `${name} holds a replacement character`);
  }
});

test('names come before the longer names they begin, in every list the program scans', () => {
  for (const [file, dict] of [
    ['HTML.dat', html],
    ['CSS.dat', css],
    ['Attribute.dat', attrs],
  ]) {
    assert.deepEqual(prefixFaults(dict.map((e) => e.name)), [], `${file} elements`);
    for (const e of dict) assert.deepEqual(prefixFaults(e.rows.map((r) => r.name)), [], `${file} ${e.name}`);
  }
});

test('every element, attribute and property has a description, and no table holds unused texts', () => {
  const result = generate();
  assert.deepEqual(result.missing, {
    'elements.json': [],
    'attributes.json': [],
    'css-properties.json': [],
    'css-values.json': [],
  });
  assert.deepEqual(result.unused, {
    'elements.json': [],
    'attributes.json': [],
    'css-properties.json': [],
    'css-values.json': [],
  });
  for (const dict of [html, css, attrs]) for (const e of dict) assert.notEqual(e.description, '', e.name);
  for (const e of html) for (const r of e.rows) assert.notEqual(r.description, '', `${e.name} ${r.name}`);
});

test('HTML.dat closes each element with its end tag and void elements with nothing', () => {
  const voids = html.filter((e) => e.close === '' && !SPECIAL.includes(e.name)).map((e) => e.name);
  assert.deepEqual(voids.sort(), ['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);
  for (const e of html) {
    if (e.close && !SPECIAL.includes(e.name)) assert.equal(e.close, `</${e.name}>`);
  }
  for (const name of ['html', 'body', 'div', 'p', 'a', 'table', 'ruby', 'dialog', 'search', 'svg', 'math']) {
    assert.ok(htmlByName.has(name), name);
  }
  for (const gone of ['font', 'center', 'marquee', 'frame', 'tt', 'big', 'acronym', 'param', 'rb']) {
    assert.ok(!htmlByName.has(gone), `obsolete ${gone}`);
  }
});

test('the comment and doctype entries are plain entries without rows', () => {
  const comment = htmlByName.get('!---->');
  assert.equal(comment.close, '\\n<!--\\n\\n-->');
  assert.equal(makeLinefeed(comment.close), '\r\n<!--\r\n\r\n-->');
  assert.deepEqual(comment.rows, []);
  const doctype = htmlByName.get('!DOCTYPE html');
  assert.equal(doctype.close, '');
  assert.deepEqual(doctype.rows, []);
});

test('attribute rows: quotes for values, bare names for booleans, then the common globals', () => {
  const rows = (name) => htmlByName.get(name).rows.map((r) => r.name);
  assert.ok(rows('a').includes('href=""'));
  for (const bare of ['disabled', 'required', 'checked', 'multiple', 'autofocus', 'readonly']) {
    assert.ok(rows('input').includes(bare), `input ${bare}`);
  }
  for (const [element, bare] of [
    ['script', 'defer'],
    ['script', 'async'],
    ['video', 'controls'],
    ['details', 'open'],
    ['option', 'selected'],
    ['ol', 'reversed'],
  ]) {
    assert.ok(rows(element).includes(bare), `${element} ${bare}`);
  }
  assert.ok(rows('img').includes('alt=""') && rows('img').includes('src=""'));
  assert.ok(!rows('img').includes('align=""'), 'deprecated img align');
  for (const e of html) {
    if (SPECIAL.includes(e.name)) continue;
    const names = e.rows.map((r) => r.name);
    assert.ok(names.includes('style=""'), `${e.name} offers style=""`);
    const common = ['class=""', 'id=""', 'style=""', 'title=""', 'lang=""'].filter((g) => names.includes(g));
    assert.deepEqual(names.slice(names.length - common.length), common, `${e.name} ends with the common globals`);
    for (const r of e.rows) assert.match(r.name, /^[a-zA-Z][a-zA-Z0-9-]*(="")?$/, `${e.name} ${r.name}`);
  }
  // SVG has no title attribute.
  assert.ok(!rows('svg').includes('title=""'));
  assert.ok(rows('svg').includes('viewBox=""'));
});

test('CSS.dat rows are properties the caret can fill, each with its keywords and the global ones', () => {
  const cssByName = byName(css);
  for (const e of css) {
    assert.match(e.name, /^-?[a-z][a-z-]*: ;$/, e.name);
    const names = e.rows.map((r) => r.name);
    assert.deepEqual(names.slice(-5), ['inherit', 'initial', 'unset', 'revert', 'revert-layer'], e.name);
  }
  const values = (p) => cssByName.get(`${p}: ;`).rows.map((r) => r.name);
  for (const v of ['static', 'relative', 'absolute', 'fixed', 'sticky']) assert.ok(values('position').includes(v), v);
  for (const v of ['flex', 'grid', 'none', 'inline-block', 'contents']) assert.ok(values('display').includes(v), v);
  assert.ok(values('list-style-type').includes('hiragana'));
  assert.ok(values('color').includes('white') && values('color').includes('currentcolor'));
  assert.ok(!values('word-break').includes('break-word'), 'deprecated break-word');
  for (const gone of ['clip', 'page-break-after', 'grid-gap', '-ms-filter', 'box-flex']) {
    assert.ok(!cssByName.has(`${gone}: ;`), `obsolete ${gone}`);
  }
  assert.notEqual(cssByName.get('position: ;').rows.find((r) => r.name === 'sticky').description, '');
});

test('Attribute.dat offers global, ARIA and event attributes', () => {
  const names = attrs.map((e) => e.name);
  for (const n of ['class=""', 'id=""', 'tabindex=""', 'role=""', 'aria-label=""', 'aria-hidden=""', 'onclick=""', 'hidden', 'inert']) {
    assert.ok(names.includes(n), n);
  }
  assert.ok(!names.includes('onkeypress=""'), 'deprecated onkeypress');
  for (const e of attrs) {
    assert.equal(e.close, '');
    assert.deepEqual(e.rows, []);
  }
});

test('insert.dat: ten entries whose left count puts the caret after the text or inside an empty element', () => {
  const entries = readInsert(committed('insert.dat'));
  assert.equal(entries.length, 10);
  const captions = new Set();
  for (const e of entries) {
    const first = e.caption[0];
    assert.ok(!captions.has(first) && first !== 'e', `caption letter ${first} is taken`);
    captions.add(first);
    const pasted = makeLinefeed(e.open) + 'SELECTION' + makeLinefeed(e.close);
    const caret = pasted.length - e.left;
    if (e.left === 0) continue;
    // Moved back: the caret stands between a start tag and its end tag, with nothing between.
    assert.match(pasted.slice(0, caret), />$/, e.caption);
    const after = pasted.slice(caret);
    const tag = /^<\/([a-z]+)>/.exec(after);
    assert.ok(tag, `${e.caption}: ${after}`);
    assert.match(pasted.slice(0, caret), new RegExp(`<${tag[1]}[^>]*>$`), e.caption);
  }
  const opens = entries.map((e) => e.open);
  for (const tag of ['<strong>', '<em>', '<p>', '<div>', '<li>', '<code>', '<ruby>']) assert.ok(opens.includes(tag), tag);
  assert.ok(opens.some((o) => o.startsWith('<span class=')));
  assert.ok(opens.some((o) => o.startsWith('<a href=')));
  assert.ok(opens.some((o) => o.startsWith('<!--')));
});
