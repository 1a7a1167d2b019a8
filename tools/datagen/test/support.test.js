'use strict';
// The support line beside the descriptions, in both sets.

const { test } = require('node:test');
const assert = require('node:assert/strict');

const { readDictionary } = require('../lib/datfile');
const { Support } = require('../lib/support');
const { committed } = require('./helpers');

const load = (name) => readDictionary(committed(name));
const entry = (dict, name) => dict.find((e) => e.name === name);
const row = (e, name) => e.rows.find((r) => r.name === name);

const sets = {
  ja: { html: load('HTML.dat'), css: load('CSS.dat'), attrs: load('Attribute.dat'), prefix: 'ブラウザー対応: ' },
  en: { html: load('en/HTML.dat'), css: load('en/CSS.dat'), attrs: load('en/Attribute.dat'), prefix: 'Browser support: ' },
};

test('dialog, popover, gap and text-wrap carry their support line in both languages', () => {
  for (const [lang, s] of Object.entries(sets)) {
    const shown = [
      entry(s.html, 'dialog').description,
      entry(s.attrs, 'popover=""').description,
      entry(s.css, 'gap: ;').description,
      entry(s.css, 'text-wrap: ;').description,
    ];
    for (const d of shown) {
      const lines = d.split('\\n');
      assert.ok(lines.length >= 2 && lines[0].length > 0, `${lang}: a description and its line: ${d}`);
      assert.ok(lines[lines.length - 1].startsWith(s.prefix), `${lang}: ${d}`);
    }
    // popover is newly available: the year of its Baseline.
    assert.match(shown[1], lang === 'ja' ? /Baseline 20\d\d \(新しく利用可能\)$/ : /Baseline 20\d\d newly available$/);
    // A limited attribute names the browsers that lack it.
    assert.match(row(entry(s.html, 'dialog'), 'closedby=""').description, lang === 'ja' ? /未対応: .*Safari/ : /not in .*Safari/);
    // A value has its own line where the data has one.
    assert.match(row(entry(s.css, 'display: ;'), 'grid').description, /Baseline/);
  }
});

test('the English set is English and describes what the Japanese set describes', () => {
  const japanese = /[\u3000-\u30FF\u4E00-\u9FFF\uFF00-\uFFEF]/;
  for (const name of ['en/HTML.dat', 'en/CSS.dat', 'en/Attribute.dat']) {
    for (const e of load(name)) {
      assert.doesNotMatch(e.description, japanese, `${name} ${e.name}`);
      for (const r of e.rows) assert.doesNotMatch(r.description, japanese, `${name} ${e.name} ${r.name}`);
    }
  }
  assert.match(entry(sets.en.html, 'dialog').description, /^The dialog element/);
  assert.deepEqual(sets.en.html.map((e) => e.name), sets.ja.html.map((e) => e.name));
  assert.deepEqual(sets.en.css.map((e) => e.name), sets.ja.css.map((e) => e.name));
});

test('a deprecated key says so, with its Baseline status where it has one', () => {
  const support = new Support();
  // The dictionaries leave deprecated entries out; the line itself is checked on such keys.
  assert.match(support.line(['html.elements.marquee'], 'en'), /Deprecated$/);
  assert.match(support.line(['html.elements.marquee'], 'ja'), /非推奨$/);
  assert.match(support.line(['css.properties.clip'], 'en'), /Deprecated/);
  assert.equal(support.line(['html.elements.no-such-element'], 'en'), '');
});

test('an English description fits the popup: short lines, the first sentences of a long text', () => {
  const { shape } = require('../lib/english');
  const long = `${'A sentence of words. '.repeat(30)}`.trim();
  const shaped = shape(long).split('\\n');
  assert.ok(shaped.every((l) => l.length <= 64), shaped.join('|'));
  assert.ok(shaped.join(' ').length <= 320 && shaped.join(' ').endsWith('words.'), shaped.join(' '));
  assert.equal(shape('Short text.'), 'Short text.');
  // One sentence past the bound is cut at a word and says so.
  assert.match(shape('word '.repeat(100).trim()), / \.\.\.$/);

  for (const name of ['en/HTML.dat', 'en/CSS.dat', 'en/Attribute.dat']) {
    for (const e of load(name)) {
      for (const d of [e.description, ...e.rows.map((r) => r.description)]) {
        for (const line of d.split('\\n')) {
          // Only a single word longer than a line (a URL, say) may stand alone past it; the
          // support line is one line of its own, as long as its list of browsers.
          if (line.startsWith(sets.en.prefix)) continue;
          assert.ok(line.length <= 64 || !line.includes(' '), `${name} ${e.name}: ${line}`);
        }
      }
    }
  }
});
