'use strict';
// Collects names and flags from the data packages. Only names, flags and keyword lists are taken:
// the packages' description texts are licensed prose and never leave this module.

const fs = require('fs');
const path = require('path');
const webidl = require('webidl2');

const extras = require('../extras.json');

function pkgDir(name) {
  return path.dirname(require.resolve(`${name}/package.json`));
}

const ENGINES = ['chrome', 'chrome_android', 'firefox', 'firefox_android', 'safari', 'safari_ios'];

// Shipped under its own name, without a flag, in at least one of the main engines.
function shipped(statement) {
  return (
    typeof statement.version_added === 'string' &&
    statement.version_added !== 'preview' &&
    !statement.flags &&
    !statement.version_removed
  );
}

function supportStatements(compat) {
  return ENGINES.flatMap((engine) => [].concat((compat.support || {})[engine] || []));
}

function isImplemented(compat) {
  if (!compat.support) return true;
  return supportStatements(compat).some((s) => shipped(s) && !s.prefix && !s.alternative_name);
}

function statusOk(compat) {
  const status = compat.status;
  return status.standard_track && !status.deprecated && !status.experimental;
}

// A feature is current when it is on the standards track, neither deprecated nor experimental,
// and shipped somewhere.
function isCurrent(feature) {
  const compat = feature && feature.__compat;
  if (!compat || !compat.status) return true;
  return statusOk(compat) && isImplemented(compat);
}

function subfeatures(node) {
  return Object.keys(node || {}).filter((k) => k !== '__compat');
}

// Sub-features of an element that stand for content attributes: plain names, and no description
// unless it just names the attribute (the rest are behaviours such as "implicit_noopener").
function bcdAttributes(node) {
  return subfeatures(node).filter((k) => {
    if (!/^[a-z][a-zA-Z0-9-]*$/.test(k)) return false;
    const desc = node[k].__compat && node[k].__compat.description;
    return !desc || desc.includes(`<code>${k}</code>`);
  });
}

function loadIdl() {
  const dir = pkgDir('@webref/idl');
  const interfaces = new Map();
  const mixins = new Map();
  const includes = new Map();
  const add = (map, def) => {
    const entry = map.get(def.name) || { inherits: null, members: [] };
    if (def.inheritance) entry.inherits = def.inheritance;
    entry.members.push(...def.members);
    map.set(def.name, entry);
  };
  for (const file of fs.readdirSync(dir).sort()) {
    if (!file.endsWith('.idl')) continue;
    const text = fs.readFileSync(path.join(dir, file), 'utf8');
    // Only the element interfaces and the handler and ARIA mixins matter here.
    if (!/HTML\w*Element|EventHandlers|ARIAMixin|HTMLOrSVGElement/.test(text)) continue;
    for (const def of webidl.parse(text)) {
      if (def.type === 'interface') add(interfaces, def);
      else if (def.type === 'interface mixin') add(mixins, def);
      else if (def.type === 'includes') {
        const list = includes.get(def.target) || [];
        list.push(def.includes);
        includes.set(def.target, list);
      }
    }
  }
  return { interfaces, mixins, includes };
}

// Content attributes that an interface reflects as booleans, following inheritance and mixins.
function reflectedBooleans(idl, interfaceName) {
  const out = new Set();
  const visit = (name, map) => {
    const entry = map.get(name);
    if (!entry) return;
    for (const m of entry.members) {
      if (m.type !== 'attribute' || m.idlType.idlType !== 'boolean') continue;
      const reflect = m.extAttrs.find((a) => a.name === 'Reflect');
      if (!reflect) continue;
      const named = reflect.rhs && reflect.rhs.type === 'string' ? reflect.rhs.value.replace(/"/g, '') : null;
      out.add(named || m.name.toLowerCase());
    }
    for (const mixin of idl.includes.get(name) || []) visit(mixin, idl.mixins);
    if (entry.inherits) visit(entry.inherits, idl.interfaces);
  };
  visit(interfaceName, idl.interfaces);
  return out;
}

function mixinAttributes(idl, mixin) {
  const entry = idl.mixins.get(mixin);
  return entry ? entry.members.filter((m) => m.type === 'attribute').map((m) => m.name) : [];
}

// An event handler attribute is kept when the compatibility data knows its event as current
// somewhere and deprecated nowhere.
function currentHandlers(bcd, names) {
  const statuses = new Map();
  for (const iface of Object.values(bcd.api)) {
    for (const key of Object.keys(iface)) {
      if (!key.endsWith('_event')) continue;
      const list = statuses.get(key) || [];
      list.push(iface[key].__compat.status);
      statuses.set(key, list);
    }
  }
  return names.filter((n) => {
    const list = statuses.get(`${n.slice(2)}_event`) || [];
    return list.some((s) => s.standard_track && !s.deprecated && !s.experimental) && !list.some((s) => s.deprecated);
  });
}

function ariaName(idlName) {
  if (idlName === 'role') return 'role';
  return `aria-${idlName.replace(/^aria/, '').replace(/Elements?$/, '').toLowerCase()}`;
}

function htmlFacts() {
  const bcd = require('@mdn/browser-compat-data');
  const vscode = require('@vscode/web-custom-data/data/browsers.html-data.json');
  const webrefHtml = require('@webref/elements/html.json');
  const idl = loadIdl();

  const vscodeTags = new Map(vscode.tags.map((t) => [t.name, t]));
  const vscodeBoolean = (tag, attr) => {
    const t = vscodeTags.get(tag);
    const a = t && t.attributes.find((x) => x.name === attr);
    if (a) return a.valueSet === 'v';
    const g = vscode.globalAttributes.find((x) => x.name === attr);
    return Boolean(g && g.valueSet === 'v');
  };

  const globalBooleans = reflectedBooleans(idl, 'HTMLElement');
  const isBoolean = (tag, iface, attr) => {
    if (extras.booleanAttributes.includes(attr)) return true;
    if (iface && reflectedBooleans(idl, iface).has(attr)) return true;
    if (globalBooleans.has(attr)) return true;
    return vscodeBoolean(tag, attr);
  };

  const handlers = (mixin) => currentHandlers(bcd, mixinAttributes(idl, mixin).filter((n) => n.startsWith('on')));

  const elements = [];
  const addElement = (name, iface, bcdNode, namespace) => {
    if (!isCurrent(bcdNode)) return;
    const own = new Set(bcdAttributes(bcdNode).filter((a) => isCurrent(bcdNode[a])));
    for (const a of extras.elementAttributes[name] || []) own.add(a);
    if (name === 'body') for (const h of handlers('WindowEventHandlers')) own.add(h);
    const t = vscodeTags.get(name);
    const isVoid = Boolean(t && t.void);
    elements.push({
      name,
      close: isVoid ? '' : `</${name}>`,
      namespace,
      attributes: [...own].map((a) => ({ name: a, boolean: isBoolean(name, iface, a) })),
    });
  };

  for (const e of webrefHtml.elements) {
    if (e.obsolete) continue;
    addElement(e.name, e.interface, bcd.html.elements[e.name], 'html');
  }
  addElement('svg', null, bcd.svg.elements.svg, 'svg');
  addElement('math', null, bcd.mathml.elements.math, 'mathml');

  const globals = new Set(
    bcdAttributes(bcd.html.global_attributes).filter((a) => isCurrent(bcd.html.global_attributes[a])),
  );
  for (const a of extras.globalAttributes) globals.add(a);

  const attributeList = [];
  for (const a of globals) attributeList.push({ name: a, boolean: isBoolean(null, null, a), kind: 'global' });
  for (const a of mixinAttributes(idl, 'ARIAMixin')) attributeList.push({ name: ariaName(a), boolean: false, kind: 'aria' });
  const eventNames = new Set([...handlers('GlobalEventHandlers'), ...handlers('DocumentAndElementEventHandlers')]);
  for (const h of eventNames) attributeList.push({ name: h, boolean: false, kind: 'event' });

  return { elements, attributes: attributeList };
}

// The named colours with their sRGB values, from the colour table package (an ES module, read as
// text: every line of its table is `name: [r, g, b],`).
function namedColorValues() {
  const text = fs.readFileSync(path.join(pkgDir('color-name'), 'index.js'), 'utf8');
  const out = new Map();
  for (const m of text.matchAll(/^\s*([a-z]+): \[(\d+), (\d+), (\d+)\],?$/gm)) {
    out.set(m[1], [Number(m[2]), Number(m[3]), Number(m[4])]);
  }
  return out;
}

// Compatibility entries of the value types and functions (`rgb`, `linear-gradient`, `repeat`),
// by name, the first found in key order.
function typeCompat(bcd) {
  const out = new Map();
  const visit = (node, depth) => {
    for (const key of subfeatures(node)) {
      if (!out.has(key) && node[key].__compat) out.set(key, node[key].__compat);
      if (depth < 2) visit(node[key], depth + 1);
    }
  };
  visit(bcd.css.types, 0);
  return out;
}

// Prefixed names a main browser still needs: it ships the feature only under the prefix.
function neededPrefixes(compat) {
  const out = new Set();
  for (const engine of ENGINES) {
    const list = [].concat((compat.support || {})[engine] || []);
    if (list.some((s) => shipped(s) && !s.prefix && !s.alternative_name)) continue;
    for (const s of list) if (shipped(s) && s.prefix === '-webkit-') out.add(s.prefix);
  }
  return [...out];
}

// Prefixed values a main browser still needs: it ships the value only under a -webkit- name
// (-webkit-fill-available for stretch).
function prefixedValues(node) {
  const out = [];
  for (const value of subfeatures(node)) {
    const compat = node[value].__compat;
    if (!compat || (compat.status && compat.status.deprecated)) continue;
    for (const engine of ENGINES) {
      const list = [].concat((compat.support || {})[engine] || []);
      if (list.some((s) => shipped(s) && !s.prefix && !s.alternative_name)) continue;
      for (const s of list) {
        if (!shipped(s)) continue;
        let name = null;
        if (s.prefix === '-webkit-') name = `${s.prefix}${value}`;
        else if (s.alternative_name && s.alternative_name.startsWith('-webkit-')) name = s.alternative_name;
        if (name && !out.includes(name)) out.push(name);
      }
    }
  }
  return out;
}

function cssFacts() {
  const bcd = require('@mdn/browser-compat-data');
  const props = require('mdn-data/css/properties.json');
  const types = require('mdn-data/css/syntaxes.json');
  const { Grammar, grammarRows, validRows } = require('./css-values');

  // Other names under which a current property ships (a legacy name or a prefixed form that the
  // specifications keep).
  const aliases = new Set();
  for (const [name, node] of Object.entries(bcd.css.properties)) {
    if (!node.__compat || !statusOk(node.__compat)) continue;
    for (const s of supportStatements(node.__compat)) {
      if (!shipped(s)) continue;
      if (s.alternative_name) aliases.add(s.alternative_name);
      if (s.prefix) aliases.add(`${s.prefix}${name}`);
    }
  }

  const vscode = require('@vscode/web-custom-data/data/browsers.css-data.json');
  const vscodeValues = new Map(vscode.properties.map((p) => [p.name, (p.values || []).map((v) => v.name)]));
  const functionCompat = typeCompat(bcd);
  const systemCompat = bcd.css.types.color['system-color'] || {};

  // Which properties: the current ones, the old name that every browser still ships under a
  // renamed property (font-stretch), the prefixed forms a browser still needs, and the
  // companions a prefixed feature cannot work without.
  const wanted = [];
  for (const [name, def] of Object.entries(props)) {
    if (name.startsWith('--')) continue;
    const node = bcd.css.properties[name];
    if (def.status === 'standard' || def.status === 'experimental') {
      if (node ? !isCurrent(node) : !aliases.has(name)) continue;
    } else if (!(def.status === 'obsolete' && node && isCurrent(node))) {
      continue;
    }
    wanted.push({ name, syntax: def.syntax, node });
  }
  const have = new Set(wanted.map((w) => w.name));
  for (const [base, node] of Object.entries(bcd.css.properties)) {
    if (!node.__compat || !node.__compat.status || node.__compat.status.deprecated || !props[base]) continue;
    if (!node.__compat.status.standard_track) continue;
    for (const prefix of neededPrefixes(node.__compat)) {
      const name = `${prefix}${base}`;
      if (!have.has(name)) wanted.push({ name, syntax: props[base].syntax, node });
      have.add(name);
    }
  }
  for (const [name, base] of Object.entries(extras.cssCompanions)) {
    if (!have.has(name)) wanted.push({ name, syntax: props[base].syntax, node: bcd.css.properties[base] });
    have.add(name);
  }

  const colors = namedColorValues();
  const globals = new Set(extras.cssGlobalKeywords);
  const out = [];
  for (const { name, syntax, node } of wanted) {
    const grammar = new Grammar(props, types);
    let candidates = grammarRows(grammar, syntax);
    candidates = candidates.concat(
      (vscodeValues.get(name) || []).filter((k) => /^[a-z][a-z-]*$/.test(k)),
      extras.cssValues[name] || [],
      prefixedValues(node),
    );
    const unsupported = new Set([...(extras.cssUnsupportedValues['*'] || []), ...(extras.cssUnsupportedValues[name] || [])]);
    const seen = new Set();
    const kept = [];
    for (const raw of candidates) {
      const k = raw.endsWith(')') || /^[A-Z]/.test(raw) ? raw : raw.toLowerCase();
      if (seen.has(k) || globals.has(k) || unsupported.has(k)) continue;
      seen.add(k);
      if (k.endsWith('()')) {
        const fn = k.slice(0, -2);
        const compat =
          (node && node[`${fn}_function`] && node[`${fn}_function`].__compat) ||
          (node && node[fn] && node[fn].__compat) ||
          functionCompat.get(fn);
        if (compat && (!isImplemented(compat) || (compat.status && compat.status.deprecated))) continue;
      } else if (/^[A-Z]/.test(k)) {
        const compat = systemCompat[k.toLowerCase()];
        if (compat && compat.__compat && !isImplemented(compat.__compat)) continue;
      } else {
        const valueNode = node && node[k];
        if (valueNode && valueNode.__compat && !isCurrent(valueNode)) continue;
      }
      kept.push(k);
    }
    const values = validRows(name, kept);
    const colorSet = new Set(values.filter((v) => grammar.colorWords.has(v)));
    out.push({ name, values, colors: colorSet });
  }
  return { properties: out, globalKeywords: extras.cssGlobalKeywords, namedColors: colors };
}

module.exports = { htmlFacts, cssFacts, isCurrent, ariaName };
