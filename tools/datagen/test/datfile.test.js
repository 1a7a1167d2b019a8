'use strict';
// The writer refuses what the program could not read or would offer badly, and the reader used by
// the other tests fails where the program fails.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const iconv = require('iconv-lite');

const { formatDictionary, formatInsert, readDictionary, readInsert, makeLinefeed, prefixFaults, byTypedName } = require('../lib/datfile');

const block = (name, rows = [], close = '') => ({
  name,
  close,
  description: `${name} の説明`,
  rows: rows.map((r) => ({ name: r, description: `${r} の説明` })),
});
const bytes = (text) => iconv.encode(text, 'cp932');

test('a written dictionary reads back with its close texts and rows', () => {
  const out = formatDictionary([block('a', ['href=""', 'download=""'], '</a>'), block('br')], 'test');
  const text = iconv.decode(out, 'cp932');
  assert.equal(
    text,
    '2\r\n/\r\na,</a>\r\na の説明\r\nhref=""\r\nhref="" の説明\r\ndownload=""\r\ndownload="" の説明\r\n/\r\nbr\r\nbr の説明',
  );
  const back = readDictionary(out);
  assert.deepEqual(
    back.map((e) => [e.name, e.close, e.rows.map((r) => r.name)]),
    [
      ['a', '</a>', ['href=""', 'download=""']],
      ['br', '', []],
    ],
  );
});

test('the writer refuses names the program would never accept or could not read', () => {
  const cases = [
    [[block('abbr'), block('a')], /order of elements: a after abbr/],
    [[block('a'), block('a')], /a twice/],
    [[block('input', ['disabledx', 'disabled'])], /order of rows of input: disabled after disabledx/],
    [[block('a,b')], /comma in element name/],
    [[block('p', ['/x'])], /row name/],
    [[{ ...block('p'), description: '仿' }], /not in code page 932/],
    [[{ ...block('p'), description: 'two\nlines' }], /line break/],
    [[{ ...block('p', ['x']), rows: [{ name: 'x', description: '' }] }], /last line is empty/],
    [[], /0 elements/],
  ];
  for (const [blocks, message] of cases) assert.throws(() => formatDictionary(blocks, 'test'), message);
});

test('prefix faults name every shorter name that comes too late, read as the user types it', () => {
  assert.deepEqual(prefixFaults(['a', 'abbr', 'b']), []);
  assert.deepEqual(prefixFaults(['repeat-x', 'repeat', 'space']), ['repeat after repeat-x']);
  assert.deepEqual(prefixFaults(['color-scheme: ;', 'color: ;']), ['color: ; after color-scheme: ;']);
  assert.deepEqual(prefixFaults(['accept-charset=""', 'accept=""']), ['accept="" after accept-charset=""']);
  assert.deepEqual(prefixFaults(['xlink:href=""', 'xlink:title=""', 'rgb()', 'rgba()']), []);
  // A function named like a keyword is reached by its "("; a longer name before it is still a fault.
  assert.deepEqual(prefixFaults(['linear', 'linear()']), []);
  assert.deepEqual(prefixFaults(['min-content', 'min()']), ['min() after min-content']);
});

test('rows sort by the name the user types, whatever is written after it', () => {
  const cases = [
    [['color-scheme: ;', 'color: ;', 'colorx: ;'], ['color: ;', 'color-scheme: ;', 'colorx: ;']],
    [['accept-charset=""', 'accept=""'], ['accept=""', 'accept-charset=""']],
    [['rgba()', 'rgb()', 'rgb-x()'], ['rgb()', 'rgb-x()', 'rgba()']],
  ];
  for (const [input, sorted] of cases) {
    assert.deepEqual([...input].sort(byTypedName), sorted);
    assert.deepEqual(prefixFaults(sorted), [], sorted.join(' '));
  }
});

test('the reader fails the way the program does', () => {
  const cases = [
    ['', 'ファイルの読み取りに失敗しました'],
    ['x\r\n/\r\na\r\nd', '要素の数の読み取りに失敗しました'],
    ['1\n/\na\nd', '要素の数の読み取りに失敗しました'],
    ['1\r\n/\r\na\r\nd\r\n/', '要素の読み取りに失敗しました'],
    ['1\r\n/\r\na\r\nd\r\nrow\r\nrd\r\n\r\n', '要素の読み取りに失敗しました'],
    ['2\r\n/\r\na\r\nd', '要素の数が指定されている値と違います'],
    ['1\r\n/\r\na\r\nd\r\n/\r\nb\r\nd', '要素の数が指定されている数よりも多いです'],
    ['1\r\n/\r\na', '説明の読み取りに失敗しました'],
    ['0\r\n/\r\na\r\nd', 'データファイルの読み込みに失敗しました'],
  ];
  for (const [text, message] of cases) assert.throws(() => readDictionary(bytes(text)), { message }, JSON.stringify(text));
  // A last line with its terminator is still the last line.
  assert.equal(readDictionary(bytes('1\r\n/\r\na\r\nd\r\n')).length, 1);
});

test('insert.dat lines keep their four fields and need ten entries', () => {
  const entries = Array.from({ length: 10 }, (_, i) => ({ caption: `c${i}`, open: '<b>', close: '</b>', left: i }));
  const back = readInsert(formatInsert(entries));
  assert.deepEqual(back, entries);
  assert.throws(() => formatInsert(entries.slice(1)), /10 are read/);
  assert.throws(() => formatInsert([{ ...entries[0], open: 'a,b' }, ...entries.slice(1)]), /comma/);
  assert.throws(() => readInsert(bytes('caption only')), /「,」/);
  assert.throws(() => readInsert(bytes('c,o,c,x')), /数値/);
});

test('escapes decode as the program decodes them', () => {
  const cases = [
    ['plain', 'plain'],
    ['', ''],
    ['a\\nb', 'a\r\nb'],
    ['a\\\\b', 'a\\b'],
    ['\\\\n', '\\n'],
    ['\\\\\\n', '\\\r\n'],
    ['\\x\\', '\\x\\'],
    ['\\n<!--\\n\\n-->', '\r\n<!--\r\n\r\n-->'],
  ];
  for (const [source, decoded] of cases) assert.equal(makeLinefeed(source), decoded, source);
});
