'use strict';
const fs = require('fs');
const path = require('path');

const DATA = path.resolve(__dirname, '..', '..', '..', 'data');
const NAMES = ['HTML.dat', 'CSS.dat', 'Attribute.dat', 'insert.dat'];
// The Japanese set, then the English one in en/ under the same names.
const FILES = NAMES.concat(NAMES.map((n) => `en/${n}`));

function committed(name) {
  return fs.readFileSync(path.join(DATA, name));
}

module.exports = { DATA, FILES, committed };
