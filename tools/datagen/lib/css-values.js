'use strict';
// The value rows of a property: what its grammar lets a person write as the whole value, each
// checked with css-tree's lexer. A row is a keyword (`auto`), a two-word value whose first word
// cannot stand alone (`safe center`, `first baseline`), a colour, or a function written with
// empty parentheses (`rgb()`), which the program fills in from between them.

const csstree = require('css-tree');

// Generic numeric types: wherever one is accepted, so are the math functions.
const NUMERIC = new Set([
  'length',
  'percentage',
  'number',
  'integer',
  'angle',
  'time',
  'frequency',
  'resolution',
  'dimension',
]);
const MATH_FUNCTIONS = ['calc()', 'min()', 'max()', 'clamp()'];
// Colour types that only exist for old pages, and interpolation methods, which are phrases.
const SKIPPED_TYPES = new Set(['deprecated-system-color', '-non-standard-color', 'color-interpolation-method']);
const MAX_WORDS = 2;
const MAX_PAIRS_PER_WORD = 12;

// Arguments tried, in order, to see whether a function row is valid for a property. The first
// that the lexer accepts stands for the row.
const SAMPLE_ARGUMENTS = [
  '0 0 0',
  '0 0% 0%',
  '50% 0 0',
  '0.5 0 0',
  'srgb 0 0 0',
  'in srgb, red, blue',
  'white, black',
  'red, blue',
  '1px',
  '1',
  '1%',
  '1deg',
  '1s',
  '1px, 2px',
  '1, 2',
  '1%, 2%',
  '1deg, 2deg',
  '1s, 2s',
  '1px, 2px, 3px',
  '1, 2, 3',
  '1%, 2%, 3%',
  '1deg, 2deg, 3deg',
  '1s, 2s, 3s',
  '2, 1fr',
  '1px, 1fr',
  'x.png',
  '"x.png" 1x',
  '0.25, 0.1, 0.25, 1',
  '2, end',
  '0, 1',
  '1, 0, 0, 1, 0, 0',
  '1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1',
  '1px, 1px, 1px',
  '1, 1, 1',
  '1, 1, 1, 1deg',
  '1px 1px red',
  '50%',
  '0 0 1px 1px',
  '0 1px 1px 0',
  '1px 1px',
  '0 0, 1px 1px, 1px 0',
  '"M0 0"',
  'x',
  'x, "."',
  '--x',
  '--x top',
  'width',
  'auto, size',
  '',
];

function parseValue(text) {
  return csstree.parse(text, { context: 'value' });
}

// css-tree's lexer, with the properties of the pinned mdn-data that its own copy of the grammar
// does not know yet (color-interpolation and a few more) added from that grammar.
let lexer = null;
function getLexer() {
  if (lexer) return lexer;
  const props = require('mdn-data/css/properties.json');
  const added = {};
  for (const [name, def] of Object.entries(props)) {
    if (!name.startsWith('--') && !csstree.lexer.properties[name]) added[name] = def.syntax;
  }
  lexer = csstree.fork({ properties: added }).lexer;
  return lexer;
}

function matches(property, text) {
  try {
    return Boolean(getLexer().matchProperty(property, parseValue(text)).matched);
  } catch {
    return false;
  }
}

// The text that stands for a row when it is checked: a function with sample arguments, a
// custom property reference with a name. Null when nothing makes the row valid.
function validExample(property, row) {
  if (row === 'var(--)') {
    // Any property may take var(); the lexer does not match such values, so only the syntax of
    // the reference is checked.
    try {
      const ast = parseValue('var(--x)');
      return ast.children.first && ast.children.first.type === 'Function' ? 'var(--x)' : null;
    } catch {
      return null;
    }
  }
  if (row.endsWith('()')) {
    const name = row.slice(0, -2);
    for (const args of SAMPLE_ARGUMENTS) {
      const text = `${name}(${args})`;
      if (matches(property, text)) return text;
    }
    return null;
  }
  return matches(property, row) ? row : null;
}

// Phrases a grammar can produce, each a list of words, at most MAX_WORDS long; a colour or a
// function is a word that stands only alone.
class Grammar {
  constructor(props, types) {
    this.props = props;
    this.types = types;
    this.memo = new Map();
    this.solo = new Set();
    this.colorWords = new Set();
  }

  ofSyntax(syntax) {
    return this.node(csstree.definitionSyntax.parse(syntax));
  }

  combine(lists) {
    let acc = [[]];
    for (const list of lists) {
      const next = new Map();
      for (const a of acc) {
        for (const b of list) {
          const p = a.concat(b);
          if (p.length > MAX_WORDS) continue;
          if (p.length > 1 && p.some((w) => this.solo.has(w))) continue;
          next.set(p.join(' '), p);
        }
      }
      acc = [...next.values()];
      if (!acc.length) return [];
    }
    return acc;
  }

  union(lists) {
    const out = new Map();
    for (const list of lists) for (const p of list) out.set(p.join(' '), p);
    return [...out.values()];
  }

  group(node) {
    // A function's arguments are not values of the property: the function is one word.
    const parts = [];
    let depth = 0;
    for (const t of node.terms) {
      if (t.type === 'Function') {
        if (depth === 0) {
          const word = `${t.name}()`;
          this.solo.add(word);
          parts.push([[word]]);
        }
        depth += 1;
      } else if (t.type === 'Token' && t.value === ')') {
        depth -= 1;
      } else if (depth === 0) {
        parts.push(this.node(t));
      }
    }
    if (node.combinator === '|' || node.combinator === '||') {
      return this.union(parts.map((list) => list.filter((p) => p.length > 0)));
    }
    return this.combine(parts);
  }

  type(name) {
    if (this.memo.has(name)) return this.memo.get(name) || [];
    this.memo.set(name, null);
    let out = [];
    if (SKIPPED_TYPES.has(name)) {
      out = [];
    } else if (name.endsWith('()')) {
      const word = name;
      this.solo.add(word);
      out = [[word]];
    } else if (name === 'url') {
      this.solo.add('url()');
      out = [['url()']];
    } else if (this.types[name]) {
      out = this.ofSyntax(this.types[name].syntax);
      if (name === 'color') {
        for (const p of out) {
          for (const w of p) {
            this.solo.add(w);
            this.colorWords.add(w);
          }
        }
      }
    } else if (NUMERIC.has(name)) {
      for (const w of MATH_FUNCTIONS) this.solo.add(w);
      out = MATH_FUNCTIONS.map((w) => [w]);
    }
    this.memo.set(name, out);
    return out;
  }

  node(node) {
    switch (node.type) {
      case 'Group':
        return this.group(node);
      case 'Multiplier': {
        const inner = this.node(node.term);
        if (node.min === 0) return this.union([[[]], inner]);
        if (node.min === 1 || node.comma) return inner;
        return this.combine(Array.from({ length: node.min }, () => inner));
      }
      case 'Keyword':
        // currentColor is written in lower case like every other keyword; system colours keep
        // their capitals, which is how they are written.
        return [[node.name === 'currentColor' ? 'currentcolor' : node.name]];
      case 'Type':
        return this.type(node.name);
      case 'Property': {
        const key = `'${node.name}'`;
        if (this.memo.has(key)) return this.memo.get(key) || [];
        this.memo.set(key, null);
        const def = this.props[node.name];
        const out = def ? this.ofSyntax(def.syntax) : [];
        this.memo.set(key, out);
        return out;
      }
      case 'Token':
      case 'Comma':
        return [[]];
      default:
        return [];
    }
  }
}

// Candidate rows of one property from its grammar, before the checks.
function grammarRows(grammar, syntax) {
  return grammar
    .ofSyntax(syntax)
    .filter((p) => p.length > 0)
    .map((p) => p.join(' '));
}

// Keeps the rows that are valid alone for the property. A two-word row stays only where its
// first word alone is not a value and its second word is: `safe center`, not `large serif`.
function validRows(property, rows) {
  const single = new Map();
  const valid = (row) => {
    if (!single.has(row)) single.set(row, validExample(property, row) !== null);
    return single.get(row);
  };
  const kept = rows.filter((row) => {
    const words = row.split(' ');
    if (words.length === 1) return valid(row);
    return !valid(words[0]) && valid(words[1]) && valid(row);
  });
  // A first word that goes with many second words is a list of its own, not a value to offer.
  const perFirst = new Map();
  for (const row of kept) {
    if (row.includes(' ')) perFirst.set(row.split(' ')[0], (perFirst.get(row.split(' ')[0]) || 0) + 1);
  }
  return kept.filter((row) => !row.includes(' ') || perFirst.get(row.split(' ')[0]) <= MAX_PAIRS_PER_WORD);
}

module.exports = { Grammar, grammarRows, validRows, validExample, matches };
