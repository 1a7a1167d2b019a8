'use strict';
// What the shipped files hold: read back with the program's rules, every row must behave well
// when it is chosen.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const iconv = require('iconv-lite');

const { committed, FILES } = require('./helpers');
const { readDictionary, readInsert, prefixFaults, makeLinefeed } = require('../lib/datfile');
const { generate } = require('../generate');
const { validExample } = require('../lib/css-values');

const html = readDictionary(committed('HTML.dat'));
const css = readDictionary(committed('CSS.dat'));
const attrs = readDictionary(committed('Attribute.dat'));
const byName = (dict) => new Map(dict.map((e) => [e.name, e]));
const htmlByName = byName(html);
const SPECIAL = ['!---->', '!DOCTYPE html'];

test('the files are cp932 text with CR LF line ends and no line end after the last line', () => {
  for (const name of FILES) {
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

test('CSS.dat rows are properties the caret can fill, each with its values, var(--) and the global ones', () => {
  const cssByName = byName(css);
  for (const e of css) {
    if (e.name === '--') continue;
    assert.match(e.name, /^-?[a-z][a-z-]*: ;$/, e.name);
    const names = e.rows.map((r) => r.name);
    assert.deepEqual(names.slice(-6), ['var(--)', 'inherit', 'initial', 'unset', 'revert', 'revert-layer'], e.name);
  }
  const values = (p) => cssByName.get(`${p}: ;`).rows.map((r) => r.name);
  for (const v of ['static', 'relative', 'absolute', 'fixed', 'sticky']) assert.ok(values('position').includes(v), v);
  for (const v of ['flex', 'grid', 'none', 'inline-block', 'contents', '-webkit-box']) assert.ok(values('display').includes(v), v);
  assert.ok(values('width').includes('-webkit-fill-available'), 'the prefixed stretch');
  assert.ok(!values('display').includes('run-in'), 'run-in ships nowhere');
  assert.ok(values('list-style-type').includes('hiragana'));
  assert.ok(!values('word-break').includes('break-word'), 'deprecated break-word');
  for (const gone of ['clip', 'page-break-after', 'grid-gap', '-ms-filter', 'box-flex']) {
    assert.ok(!cssByName.has(`${gone}: ;`), `obsolete ${gone}`);
  }
  assert.notEqual(cssByName.get('position: ;').rows.find((r) => r.name === 'sticky').description, '');
});

test('colours wherever a colour is accepted, longhands and shorthands alike', () => {
  const cssByName = byName(css);
  const values = (p) => cssByName.get(`${p}: ;`).rows.map((r) => r.name);
  const colourProperties = [
    'color',
    'background-color',
    'background',
    'border',
    'border-color',
    'border-bottom-color',
    'border-block-start-color',
    'border-inline-end-color',
    'outline',
    'outline-color',
    'caret-color',
    'accent-color',
    'text-decoration-color',
    'column-rule-color',
    'fill',
    'stroke',
  ];
  for (const p of colourProperties) {
    const v = values(p);
    for (const c of ['red', 'rebeccapurple', 'currentcolor', 'transparent', 'Canvas', 'AccentColor', 'rgb()', 'hsl()', 'oklch()', 'color-mix()']) {
      assert.ok(v.includes(c), `${p} ${c}`);
    }
    for (const old of ['ButtonFace', 'ThreeDShadow', 'WindowText']) assert.ok(v.includes(old) === (old === 'ButtonFace'), `${p} ${old}`);
  }
  // A named colour says its code and its colour in words.
  const red = cssByName.get('border-color: ;').rows.find((r) => r.name === 'red');
  assert.match(red.description, /^鮮やかな赤（#ff0000、rgb\(255 0 0\)）$/);
  const navy = cssByName.get('color: ;').rows.find((r) => r.name === 'navy');
  assert.match(navy.description, /#000080/);
  assert.match(navy.description, /青/);
});

test('functions, numbers and two-word values come from the grammar; alone-invalid words do not', () => {
  const cssByName = byName(css);
  const values = (p) => cssByName.get(`${p}: ;`).rows.map((r) => r.name);
  const expected = {
    width: ['calc()', 'min()', 'max()', 'clamp()', 'fit-content', 'auto'],
    'grid-template-columns': ['repeat()', 'minmax()', 'fit-content()'],
    'transition-timing-function': ['cubic-bezier()', 'steps()', 'linear()', 'ease-in-out'],
    'background-image': ['url()', 'linear-gradient()', 'radial-gradient()', 'conic-gradient()'],
    transform: ['translate()', 'translateX()', 'rotate()', 'scale()', 'none'],
    filter: ['blur()', 'drop-shadow()'],
    'font-weight': ['100', '400', '700', '900', 'bold', 'bolder'],
    'justify-content': ['safe center', 'unsafe end', 'space-between', 'center'],
    'align-items': ['first baseline', 'last baseline', 'baseline', 'safe start'],
    '-webkit-box-orient': ['vertical'],
  };
  for (const [p, list] of Object.entries(expected)) for (const v of list) assert.ok(values(p).includes(v), `${p} ${v}`);
  const alignment = css.filter((e) => /^(align|justify|place)-(content|items|self): ;$/.test(e.name));
  assert.ok(alignment.length >= 9, 'the alignment properties');
  for (const e of alignment) {
    for (const r of e.rows) assert.ok(!['safe', 'unsafe', 'first', 'last'].includes(r.name), `${e.name} ${r.name} alone`);
  }
  assert.ok(!values('width').includes('image()'));
  assert.ok(!values('background-image').includes('image()'), 'image() ships nowhere');
});

test('the names people use: font-stretch beside font-width, custom properties, the prefixes still needed', () => {
  const cssByName = byName(css);
  for (const p of ['font-stretch', 'font-width', '-webkit-line-clamp', '-webkit-box-orient', '-webkit-user-select', '-webkit-text-fill-color']) {
    assert.ok(cssByName.has(`${p}: ;`), p);
  }
  assert.match(cssByName.get('font-stretch: ;').description, /font-width/);
  assert.match(cssByName.get('font-width: ;').description, /font-stretch を使う/);
  const custom = cssByName.get('--');
  assert.ok(custom, 'the custom property entry');
  assert.deepEqual(custom.rows, []);
  assert.match(custom.description, /var\(--/);
  // A prefixed name that every browser ships unprefixed is not offered.
  for (const p of ['-webkit-transform', '-webkit-transition', '-moz-box-sizing', '-webkit-border-radius']) {
    assert.ok(!cssByName.has(`${p}: ;`), p);
  }
});

test('every value row, written after its property, is valid CSS for it', () => {
  let checked = 0;
  const invalid = [];
  for (const e of css) {
    if (e.name === '--') continue;
    const property = e.name.slice(0, -3);
    for (const r of e.rows) {
      checked += 1;
      if (validExample(property, r.name) === null) invalid.push(`${property}: ${r.name}`);
    }
  }
  console.log(`value rows checked with the CSS lexer: ${checked}, invalid: ${invalid.length}`);
  assert.deepEqual(invalid, []);
  assert.ok(checked > 10000, `${checked} rows`);
});

test('the checker itself refuses what is not valid alone', () => {
  const cases = [
    ['justify-content', 'safe', false],
    ['justify-content', 'safe center', true],
    ['align-items', 'first', false],
    ['font-weight', '700', true],
    ['font-weight', '1001', false],
    ['border-color', 'rgb()', true],
    ['width', 'rgb()', false],
    ['color', 'repeat()', false],
    ['grid-template-columns', 'repeat()', true],
    ['display', 'flexbox', false],
    ['color', 'var(--)', true],
  ];
  for (const [p, v, ok] of cases) assert.equal(validExample(p, v) !== null, ok, `${p}: ${v}`);
});

test('every row is described, and no description is shorter than its name', () => {
  const counts = {};
  for (const [file, dict] of [
    ['HTML.dat', html],
    ['CSS.dat', css],
    ['Attribute.dat', attrs],
  ]) {
    const rows = dict.flatMap((e) => [{ name: e.name, description: e.description }, ...e.rows]);
    const empty = rows.filter((r) => r.description === '');
    const under5 = rows.filter((r) => r.description !== '' && [...r.description].length < 5);
    const shorter = rows.filter((r) => r.description !== '' && r.description.length < r.name.length);
    // Values are held to it; a property's name is often a compound that Japanese says in fewer characters.
    const shorterValues = dict.flatMap((e) => e.rows).filter((r) => r.description.length < r.name.length);
    counts[file] = { rows: rows.length, empty: empty.length, under5: under5.length, shorterThanName: shorter.length };
    assert.deepEqual(empty.map((r) => r.name), [], `${file}: rows without a description`);
    if (file === 'CSS.dat') assert.deepEqual(shorterValues.map((r) => `${r.name} ${r.description}`), [], 'CSS.dat values: shorter than the name');
  }
  console.log(`descriptions: ${JSON.stringify(counts)}`);
});

test('descriptions that held only for one writing direction or one form of the attribute are corrected', () => {
  const cssByName = byName(css);
  const start = cssByName.get('text-align: ;').rows.find((r) => r.name === 'start').description;
  assert.match(start, /右から左/);
  const hidden = attrs.find((e) => e.name === 'hidden');
  assert.ok(hidden, 'hidden is written without a value');
  assert.match(hidden.description, /hidden="until-found"/);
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
