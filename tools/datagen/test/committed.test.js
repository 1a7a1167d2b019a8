'use strict';
// The committed files must be exactly what the generator writes today.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { FILES, committed } = require('./helpers');

test('two runs of the generator write the committed files byte for byte', () => {
  for (let run = 1; run <= 2; run += 1) {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'datagen-'));
    try {
      const log = execFileSync(process.execPath, [path.join(__dirname, '..', 'generate.js'), '--out', out], {
        encoding: 'utf8',
      });
      assert.match(log, /HTML\.dat: \d+ elements/);
      for (const name of FILES) {
        const fresh = fs.readFileSync(path.join(out, name));
        assert.ok(fresh.equals(committed(name)), `run ${run}: ${name} differs from the generator's output: run npm run generate`);
      }
    } finally {
      fs.rmSync(out, { recursive: true, force: true });
    }
  }
});
