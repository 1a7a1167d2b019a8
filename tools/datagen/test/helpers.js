'use strict';
const fs = require('fs');
const path = require('path');

const DATA = path.resolve(__dirname, '..', '..', '..', 'data');
const FILES = ['HTML.dat', 'CSS.dat', 'Attribute.dat', 'insert.dat'];

function committed(name) {
  return fs.readFileSync(path.join(DATA, name));
}

module.exports = { DATA, FILES, committed };
