'use strict';
// The browser-support line of a description: Baseline status from web-features (per compat key),
// deprecation from browser-compat-data. Written in both languages of the dictionaries.

const webFeatures = require('web-features');
const bcd = require('@mdn/browser-compat-data');

// compat key -> { baseline, low, support }: the status web-features gives that key.
function statusByKey() {
  const map = new Map();
  const ids = Object.keys(webFeatures.features).sort();
  for (const id of ids) {
    const f = webFeatures.features[id];
    const byKey = f.status && f.status.by_compat_key;
    if (!byKey) continue;
    for (const key of Object.keys(byKey).sort()) {
      if (!map.has(key)) map.set(key, byKey[key]);
    }
  }
  return map;
}

function compatAt(key) {
  let node = bcd;
  for (const part of key.split('.')) {
    if (!node || !Object.hasOwn(node, part)) return undefined;
    node = node[part];
  }
  return node && node.__compat;
}

// The core browsers in the order web-features lists them, by their names.
const BROWSERS = Object.keys(webFeatures.browsers).map((id) => [id, webFeatures.browsers[id].name]);

const WORDS = {
  ja: {
    widely: 'ブラウザー対応: Baseline 広く利用可能',
    newly: (year) => `ブラウザー対応: Baseline ${year} (新しく利用可能)`,
    limited: (missing) => `ブラウザー対応: 利用可能性は限定的${missing ? ` (未対応: ${missing})` : ''}`,
    deprecated: '非推奨',
    join: ', ',
  },
  en: {
    widely: 'Browser support: Baseline widely available',
    newly: (year) => `Browser support: Baseline ${year} newly available`,
    limited: (missing) => `Browser support: limited availability${missing ? ` (not in ${missing})` : ''}`,
    deprecated: 'Deprecated',
    join: ', ',
  },
};

class Support {
  constructor() {
    this.byKey = statusByKey();
    this.counts = { lines: 0, deprecated: 0 };
  }

  // The line for the first key that has data; '' when none has.
  line(keys, lang) {
    const w = WORDS[lang];
    for (const key of keys) {
      const compat = compatAt(key);
      const deprecated = Boolean(compat && compat.status && compat.status.deprecated);
      const s = this.byKey.get(key);
      if (!s && !deprecated) continue;
      const parts = [];
      if (s) {
        if (s.baseline === 'high') parts.push(w.widely);
        else if (s.baseline === 'low') parts.push(w.newly(String(s.baseline_low_date).slice(0, 4)));
        else {
          const support = s.support || {};
          const missing = BROWSERS.filter(([id]) => !Object.hasOwn(support, id)).map(([, name]) => name);
          parts.push(w.limited(missing.join(w.join)));
        }
      }
      if (deprecated) parts.push(w.deprecated);
      return parts.join(lang === 'ja' ? '、' : '; ');
    }
    return '';
  }
}

// A description with the support line after it (as a second line of the box).
function withSupport(description, line) {
  if (!line) return description;
  return description ? `${description}\\n${line}` : line;
}

module.exports = { Support, withSupport };
