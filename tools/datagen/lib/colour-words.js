'use strict';
// A colour in words, from its hue, saturation and lightness: the same colour gives the same
// words on every run. The words themselves come from a description table.

function hsl([r, g, b]) {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const l = (max + min) / 2;
  const d = max - min;
  if (d === 0) return { h: 0, s: 0, l };
  const s = d / (1 - Math.abs(2 * l - 1));
  let h;
  if (max === R) h = ((G - B) / d) % 6;
  else if (max === G) h = (B - R) / d + 2;
  else h = (R - G) / d + 4;
  h = (h * 60 + 360) % 360;
  return { h, s, l };
}

function hueKey(h, s, l) {
  if (h < 12 || h >= 340) {
    if (l > 0.7) return 'pink';
    return s < 0.65 && l < 0.45 ? 'brown' : 'red';
  }
  if (h < 45) return l < 0.45 ? 'brown' : 'orange';
  if (h < 65) return 'yellow';
  if (h < 95) return 'yellowGreen';
  if (h < 150) return 'green';
  if (h < 175) return 'blueGreen';
  if (h < 200) return 'cyan';
  if (h < 245) return 'blue';
  if (h < 270) return 'violet';
  if (h < 300) return 'purple';
  return l > 0.8 ? 'pink' : 'magenta';
}

function toneKey({ s, l }) {
  if (s < 0.3 && l >= 0.15 && l <= 0.8) return 'grayish';
  if (l < 0.2) return 'veryDark';
  if (l < 0.33) return 'dark';
  if (l > 0.92) return 'veryPale';
  if (l > 0.8) return 'pale';
  if (s < 0.25) return 'grayish';
  if (s < 0.5) return 'dull';
  if (l > 0.62) return 'light';
  if (s > 0.85 && l >= 0.4 && l <= 0.6) return 'vivid';
  return null;
}

function hex(rgb) {
  return `#${rgb.map((v) => v.toString(16).padStart(2, '0')).join('')}`;
}

function colourWords(rgb, table) {
  const c = hsl(rgb);
  let words;
  if (c.s < 0.08 || (c.s < 0.15 && (c.l < 0.15 || c.l > 0.9))) {
    let key;
    if (c.l < 0.08) key = 'black';
    else if (c.l < 0.4) key = 'darkGray';
    else if (c.l < 0.7) key = 'gray';
    else if (c.l < 0.98) key = 'lightGray';
    else key = 'white';
    words = table.grays[key];
  } else {
    const hue = table.hues[hueKey(c.h, c.s, c.l)];
    const tone = toneKey(c);
    words = table.join.replace('{tone}', tone ? table.tones[tone] : '').replace('{hue}', hue);
  }
  return table.format
    .replace('{words}', words)
    .replace('{hex}', hex(rgb))
    .replace('{r}', String(rgb[0]))
    .replace('{g}', String(rgb[1]))
    .replace('{b}', String(rgb[2]));
}

module.exports = { colourWords, hsl, hex };
