'use strict';
// The dictionary file format: writing it, and a reader that follows the program's own rules so
// the tests can check what the program will see.

const iconv = require('iconv-lite');

const CRLF = '\r\n';

function byCodePoint(a, b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// What is written after a name: the quotes of an attribute, the colon of a property, the
// parentheses of a function.
const WRITTEN_AFTER = ['=""', ': ;', '()'];

// The name as the user types it to reach a row.
function typedName(row) {
  const suffix = WRITTEN_AFTER.find((s) => row.length > s.length && row.endsWith(s));
  return suffix ? row.slice(0, -suffix.length) : row;
}

// Rows by their typed names, so a name stands before the longer names that begin with it
// ("color: ;" before "color-scheme: ;", although "-" sorts before ":").
function byTypedName(a, b) {
  return byCodePoint(typedName(a), typedName(b)) || byCodePoint(a, b);
}

// Enter takes the first row that begins with the typed text, so a row whose name, typed in
// full, also begins an earlier row could never be chosen that way. A function right after the
// keyword of its name (linear, linear()) is reached by typing its "(" as well.
function prefixFaults(names) {
  const faults = [];
  for (let i = 0; i < names.length; i += 1) {
    for (let j = i + 1; j < names.length; j += 1) {
      const functionOfKeyword = names[j].endsWith('()') && names[i] === typedName(names[j]);
      if (names[i] === names[j]) faults.push(`${names[i]} twice`);
      else if (names[i].startsWith(typedName(names[j])) && !functionOfKeyword) faults.push(`${names[j]} after ${names[i]}`);
    }
  }
  return faults;
}

function checkText(text, what) {
  if (/[\r\n]/.test(text)) throw new Error(`${what}: line break in text ${JSON.stringify(text)}`);
  const round = iconv.decode(iconv.encode(text, 'cp932'), 'cp932');
  if (round !== text) {
    const bad = [...text].filter((ch) => iconv.decode(iconv.encode(ch, 'cp932'), 'cp932') !== ch);
    throw new Error(`${what}: not in code page 932: ${JSON.stringify(bad.join(''))} in ${JSON.stringify(text)}`);
  }
}

// blocks: [{ name, close, description, rows: [{ name, description }] }]
function formatDictionary(blocks, what) {
  if (blocks.length < 1 || blocks.length > 32767) throw new Error(`${what}: ${blocks.length} elements`);
  const faults = prefixFaults(blocks.map((b) => b.name));
  if (faults.length) throw new Error(`${what}: order of elements: ${faults.join(', ')}`);
  const lines = [String(blocks.length), '/'];
  blocks.forEach((block, i) => {
    if (i > 0) lines.push('/');
    if (block.name.includes(',')) throw new Error(`${what}: comma in element name ${block.name}`);
    lines.push(block.close ? `${block.name},${block.close}` : block.name, block.description);
    const rowFaults = prefixFaults(block.rows.map((r) => r.name));
    if (rowFaults.length) throw new Error(`${what}: order of rows of ${block.name}: ${rowFaults.join(', ')}`);
    for (const row of block.rows) {
      if (row.name === '' || row.name.startsWith('/')) throw new Error(`${what}: row name ${JSON.stringify(row.name)}`);
      lines.push(row.name, row.description);
    }
  });
  // A last empty line could not be told from the end of the file.
  if (lines[lines.length - 1] === '') throw new Error(`${what}: the last line is empty`);
  lines.forEach((line) => checkText(line, what));
  return iconv.encode(lines.join(CRLF), 'cp932');
}

// entries: [{ caption, open, close, left }]
function formatInsert(entries) {
  if (entries.length !== 10) throw new Error(`insert.dat: ${entries.length} entries, 10 are read`);
  const lines = entries.map((e) => {
    for (const part of [e.caption, e.open, e.close]) {
      if (part.includes(',')) throw new Error(`insert.dat: comma in ${JSON.stringify(part)}`);
    }
    if (!Number.isInteger(e.left) || e.left < 0) throw new Error(`insert.dat: left count ${e.left}`);
    return `${e.caption},${e.open},${e.close},${e.left}`;
  });
  lines.forEach((line) => checkText(line, 'insert.dat'));
  return iconv.encode(lines.join(CRLF), 'cp932');
}

// Lines as the program splits them: CR LF or a lone CR ends a line, a lone LF does not.
function splitLines(text) {
  const lines = [];
  let start = 0;
  for (let i = 0; i < text.length; i += 1) {
    if (text[i] === '\r') {
      lines.push(text.slice(start, i));
      if (text[i + 1] === '\n') i += 1;
      start = i + 1;
    }
  }
  if (start < text.length) lines.push(text.slice(start));
  return lines;
}

// Reads a dictionary file the way the program does; throws with the program's fault message.
function readDictionary(bytes) {
  if (bytes.length === 0) throw new Error('ファイルの読み取りに失敗しました');
  const lines = splitLines(iconv.decode(bytes, 'cp932'));
  let pos = 0;
  const eof = () => pos >= lines.length;
  const next = () => {
    if (eof()) throw new Error('データファイルの読み込みに失敗しました');
    return lines[pos++];
  };
  const first = next().trim();
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(first)) throw new Error('要素の数の読み取りに失敗しました');
  const count = Math.round(Number(first));
  if (count < 1 || count > 32767) throw new Error('データファイルの読み込みに失敗しました');
  next();
  const elements = [];
  for (;;) {
    if (eof()) throw new Error('要素の読み取りに失敗しました');
    if (elements.length >= count) throw new Error('要素の数が指定されている数よりも多いです');
    const nameLine = next();
    const comma = nameLine.indexOf(',');
    const element = {
      name: comma < 0 ? nameLine : nameLine.slice(0, comma),
      close: comma < 0 ? '' : nameLine.slice(comma + 1),
      description: '',
      rows: [],
    };
    if (eof()) throw new Error('説明の読み取りに失敗しました');
    element.description = next();
    elements.push(element);
    for (;;) {
      if (eof()) {
        if (elements.length === count) return elements;
        throw new Error('要素の数が指定されている値と違います');
      }
      const line = next();
      if (line.startsWith('/')) break;
      if (eof()) throw new Error('要素の読み取りに失敗しました');
      element.rows.push({ name: line, description: next() });
    }
  }
}

function readInsert(bytes) {
  const lines = splitLines(iconv.decode(bytes, 'cp932')).slice(0, 10);
  return lines.map((line) => {
    const m = /^([^,]*),([^,]*),([^,]*),(.*)$/.exec(line);
    if (!m) throw new Error('insert.dat で「,」の読み取りに失敗しました');
    if (!/^\s*\d+\s*$/.test(m[4])) throw new Error('insert.dat で数値の読み取りに失敗しました');
    return { caption: m[1], open: m[2], close: m[3], left: Number(m[4]) };
  });
}

// Backslash-n to CR LF, two backslashes to one, as the program decodes data texts.
function makeLinefeed(source) {
  return source
    .split('\\\\')
    .map((piece) => piece.split('\\n').join(CRLF))
    .join('\\');
}

module.exports = {
  byCodePoint,
  byTypedName,
  typedName,
  prefixFaults,
  formatDictionary,
  formatInsert,
  readDictionary,
  readInsert,
  splitLines,
  makeLinefeed,
};
