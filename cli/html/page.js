// The page of velunka html: reads the persons the program embedded, draws
// their lives on a timeline, lists them, shows their cards and prints them.
//
// Everything shown of the persons is set as text (textContent, fillText),
// never as markup, so nothing in the data can run or load anything. The
// program works out what the card shows, 享年 included; the page only lays
// it out.
'use strict';

(function () {

// Periods of China for the band over the timeline: name, first and last
// year, before the common era negative as in the data. Where two overlap
// (三国 and 西晋, for one) the band takes two lines.
const PERIODS = [
  ['殷', -1600, -1046],
  ['西周', -1046, -771],
  ['春秋', -770, -476],
  ['戦国', -475, -221],
  ['秦', -221, -206],
  ['前漢', -206, 8],
  ['新', 8, 23],
  ['後漢', 25, 220],
  ['三国', 220, 280],
  ['西晋', 265, 316],
  ['東晋', 317, 420],
  ['南北朝', 420, 589],
  ['隋', 581, 618],
  ['唐', 618, 907],
  ['五代十国', 907, 979],
  ['北宋', 960, 1127],
  ['南宋', 1127, 1279],
  ['元', 1271, 1368],
  ['明', 1368, 1644],
  ['清', 1644, 1912],
];

// The columns of a person's line: 享年, the numbers 生年 and 没年 spell, then
// the card's 22 texts in record order.
const AGE = 0, BORN = 1, DIED = 2, FIRST_FIELD = 3;
const F = {
  namae: 0, azana: 1, seinen: 2, botunen: 3, siin: 4, syu: 5, gun: 6, ketuen: 7, kankei: 8,
  sikan1: 9, sikan2: 10, sikan3: 11, kani1: 12, kani2: 13, kani3: 14, sigo: 15, bikou: 16,
  kubun: 17, yomi: 18, gaiji: 19, ay: 20, saku: 21,
};

// A life known at one end only is drawn this many years long, fading away
// from the year that is known.
const ONE_YEAR_SPAN = 20;
// Bars on one lane keep this many years apart.
const LANE_GAP = 1;
const LANE_HEIGHT = 22;
const BAR_HEIGHT = 16;
const AXIS_HEIGHT = 22;
const BAND_LINE = 17;
const PAGE_ROWS = 250;
// More persons than this print the cards of the list's page only: the
// cards of a full folder would fill tens of thousands of pages.
const PRINT_ALL_LIMIT = 3000;

const $ = (id) => document.getElementById(id);

// ---- Reading the persons ------------------------------------------------

// A text as the program wrote it (\\ \n \l \cHH \xHH) into the nodes that
// show it: characters as text, a control character or a byte CP932 does
// not read as a marked box that says what it is.
function appendText(parent, text) {
  if (text.indexOf('\\') < 0) {
    parent.append(text);
    return;
  }
  let plain = '';
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (c !== '\\') {
      plain += c;
      continue;
    }
    const next = text[++i];
    if (next === 'n') plain += '\n';
    else if (next === 'l') plain += '<';
    else if (next === '\\') plain += '\\';
    else if (next === 'x' || next === 'c') {
      const hex = text.substr(i + 1, 2);
      i += 2;
      if (plain) parent.append(plain);
      plain = '';
      const box = document.createElement('span');
      box.className = 'byte';
      box.textContent = '\\x' + hex;
      box.setAttribute('role', 'img');
      box.setAttribute('aria-label', (next === 'x' ? '読み取れないバイト ' : '制御文字 ') + hex);
      box.title = box.getAttribute('aria-label');
      parent.append(box);
    }
  }
  if (plain) parent.append(plain);
}

// The same text on one line, as the timeline draws it and the search
// compares it: a box as \xHH, a line break as a space.
function flatText(text) {
  if (text.indexOf('\\') < 0) return text;
  return text.replace(/\\(n|l|\\|[xc][0-9A-F]{2})/g, (whole, what) => {
    if (what === 'n') return ' ';
    if (what === 'l') return '<';
    if (what === '\\') return '\\';
    return '\\x' + what.substring(1);
  });
}

const source = $('persons').textContent;
const lines = source.split('\n');
const captions = lines[0].split('\t');      // the card's 22 captions and 享年's
const rowCaptions = lines[1].split('\t');   // あお か … らわ

// One entry for each person, in row order and record order.
const people = {
  line: [],       // the person's line
  row: [],        // the row file's index
  name: [],       // 名前 and 読み on one line
  reading: [],
  start: null,    // the bar's first and last year (NaN: no year at all)
  end: null,
  fadeStart: null, // an end the data is not sure of
  fadeEnd: null,
  lone: null,      // one year known, 1 生年 or 2 没年: the bar fades away from it all along
  lane: null,
};

function fieldsFrom(line, count) {
  const cells = [];
  let at = 0;
  for (let i = 0; i < count; ++i) {
    const tab = line.indexOf('\t', at);
    cells.push(tab < 0 ? line.substring(at) : line.substring(at, tab));
    if (tab < 0) break;
    at = tab + 1;
  }
  return cells;
}

function uncertain(yearText) {
  return /[?？]/.test(yearText);
}

(function readPeople() {
  let row = 0;
  for (let i = 2; i < lines.length; ++i) {
    const line = lines[i];
    if (line === '') continue;
    if (line[0] === '=') {
      row = Number(line.substring(1));
      continue;
    }
    people.line.push(line);
    people.row.push(row);
  }
  const count = people.line.length;
  people.start = new Float64Array(count);
  people.end = new Float64Array(count);
  people.fadeStart = new Uint8Array(count);
  people.fadeEnd = new Uint8Array(count);
  people.lone = new Uint8Array(count);
  people.lane = new Int32Array(count).fill(-1);
  // Only the cells the timeline and the search need are cut out: a full
  // folder has seven million cells.
  const wanted = [BORN, DIED, FIRST_FIELD + F.namae, FIRST_FIELD + F.seinen, FIRST_FIELD + F.botunen,
                  FIRST_FIELD + F.yomi];
  const cells = [];
  for (let p = 0; p < count; ++p) {
    const line = people.line[p];
    for (let cell = 0, at = 0, next = 0; next < wanted.length && at <= line.length; ++cell) {
      let tab = line.indexOf('\t', at);
      if (tab < 0) tab = line.length;
      if (cell === wanted[next]) cells[wanted[next++]] = line.substring(at, tab);
      at = tab + 1;
    }
    people.name.push(flatText(cells[FIRST_FIELD + F.namae]));
    people.reading.push(flatText(cells[FIRST_FIELD + F.yomi] || ''));
    const born = cells[BORN] === '' ? NaN : Number(cells[BORN]);
    const died = cells[DIED] === '' ? NaN : Number(cells[DIED]);
    let start = born, end = died + 1;
    let fadeStart = uncertain(cells[FIRST_FIELD + F.seinen]);
    let fadeEnd = uncertain(cells[FIRST_FIELD + F.botunen]);
    if (isNaN(born) && isNaN(died)) {
      start = end = NaN;
    } else if (isNaN(died)) {
      end = born + ONE_YEAR_SPAN;
      fadeEnd = true;
      people.lone[p] = 1;
    } else if (isNaN(born)) {
      start = died + 1 - ONE_YEAR_SPAN;
      fadeStart = true;
      people.lone[p] = 2;
    } else if (died < born) {
      // A 没年 before the 生年: the years are drawn as they are, both unsure.
      start = died;
      end = born + 1;
      fadeStart = fadeEnd = true;
    }
    people.start[p] = start;
    people.end[p] = end;
    people.fadeStart[p] = fadeStart ? 1 : 0;
    people.fadeEnd[p] = fadeEnd ? 1 : 0;
  }
})();

const personCount = people.line.length;

// ---- Lanes: bars packed so that none overlaps ---------------------------

// A binary heap of numbers ordered by key(n).
class Heap {
  constructor(key) { this.items = []; this.key = key; }
  get size() { return this.items.length; }
  peek() { return this.items[0]; }
  push(item) {
    const a = this.items;
    a.push(item);
    for (let i = a.length - 1; i > 0;) {
      const up = (i - 1) >> 1;
      if (this.key(a[up]) <= this.key(a[i])) break;
      [a[up], a[i]] = [a[i], a[up]];
      i = up;
    }
  }
  pop() {
    const a = this.items;
    const top = a[0];
    const last = a.pop();
    if (a.length) {
      a[0] = last;
      for (let i = 0; ;) {
        const l = 2 * i + 1, r = l + 1;
        let least = i;
        if (l < a.length && this.key(a[l]) < this.key(a[least])) least = l;
        if (r < a.length && this.key(a[r]) < this.key(a[least])) least = r;
        if (least === i) break;
        [a[least], a[i]] = [a[i], a[least]];
        i = least;
      }
    }
    return top;
  }
}

// Each lane's bars in order of year, with their first and last years, so
// that the bars in view are found by a binary search in the lanes in view.
const lanes = [];
const dated = [];
const undated = [];
let firstYear = 0, lastYear = 0;

(function packLanes() {
  for (let p = 0; p < personCount; ++p) (isNaN(people.start[p]) ? undated : dated).push(p);
  const order = dated.slice().sort((a, b) => people.start[a] - people.start[b] || people.end[a] - people.end[b] || a - b);
  // Lanes in use by the year their last bar ends; lanes free again by number,
  // so that a bar takes the topmost lane free at its year.
  const laneEnd = [];
  const busy = new Heap((lane) => laneEnd[lane]);
  const free = new Heap((lane) => lane);
  const members = [];
  for (const p of order) {
    while (busy.size && laneEnd[busy.peek()] + LANE_GAP <= people.start[p]) free.push(busy.pop());
    let lane;
    if (free.size) {
      lane = free.pop();
    } else {
      lane = laneEnd.length;
      laneEnd.push(0);
      members.push([]);
    }
    laneEnd[lane] = people.end[p];
    busy.push(lane);
    members[lane].push(p);
    people.lane[p] = lane;
  }
  for (const ids of members) {
    lanes.push({
      ids: Int32Array.from(ids),
      ends: Float64Array.from(ids, (p) => people.end[p]),
    });
  }
  if (order.length) {
    firstYear = Infinity;
    lastYear = -Infinity;
    for (const p of order) {
      firstYear = Math.min(firstYear, people.start[p]);
      lastYear = Math.max(lastYear, people.end[p]);
    }
  } else {
    firstYear = -250;
    lastYear = 250;
  }
})();

// The first bar of a lane that ends after the year, by binary search.
function firstEndingAfter(lane, year) {
  const ends = lane.ends;
  let lo = 0, hi = ends.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ends[mid] <= year) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The periods, each on the first line of the band free at its years.
const periodLines = [];
const bandLines = (function placePeriods() {
  const lineEnds = [];
  for (const [, from, to] of PERIODS) {
    let line = lineEnds.findIndex((end) => end <= from);
    if (line < 0) line = lineEnds.push(0) - 1;
    lineEnds[line] = to;
    periodLines.push(line);
  }
  return lineEnds.length;
})();
const LANES_TOP = AXIS_HEIGHT + bandLines * BAND_LINE + 6;

// ---- The view -----------------------------------------------------------

const canvas = $('timeline');
const context = canvas.getContext('2d');
let width = 0, height = 0;
// The year at the left edge, pixels to the year, and how far down the
// lanes are scrolled (pixels; may be below 0 so that the top lane can stand
// in the middle).
const view = { left: 0, scale: 1, top: 0 };
let selected = -1;

function yearLabel(year) {
  return year < 0 ? '前' + (-year) : String(year);
}

function lanesHeight() { return height - LANES_TOP; }

function clampView() {
  view.scale = Math.min(400, Math.max(0.02, view.scale));
  const span = width / view.scale;
  const margin = span / 2;
  view.left = Math.min(lastYear + margin - span / 2, Math.max(firstYear - margin - span / 2, view.left));
  const total = lanes.length * LANE_HEIGHT;
  view.top = Math.min(total - lanesHeight() / 2, Math.max(-lanesHeight() / 2, view.top));
}

function fitAll() {
  const span = Math.max(10, lastYear - firstYear);
  view.scale = (width - 40) / span;
  view.left = firstYear - 20 / view.scale;
  view.top = 0;
  clampView();
}

function zoomAt(x, factor) {
  const year = view.left + x / view.scale;
  view.scale *= factor;
  clampView();
  view.left = year - x / view.scale;
  clampView();
  requestDraw();
}

function panBy(dx, dy) {
  view.left -= dx / view.scale;
  view.top -= dy;
  clampView();
  requestDraw();
}

// Brings a person's bar to the middle of the timeline, zoomed out so far
// that the whole bar shows.
function bringIntoView(p) {
  const span = people.end[p] - people.start[p];
  if (span * view.scale > width * 0.8) view.scale = (width * 0.6) / span;
  if (span * view.scale < 60) view.scale = Math.min(60 / span, Math.max(view.scale, 2));
  view.left = (people.start[p] + people.end[p]) / 2 - width / 2 / view.scale;
  view.top = people.lane[p] * LANE_HEIGHT + LANE_HEIGHT / 2 - lanesHeight() / 2;
  clampView();
  view.left = (people.start[p] + people.end[p]) / 2 - width / 2 / view.scale;
  view.top = people.lane[p] * LANE_HEIGHT + LANE_HEIGHT / 2 - lanesHeight() / 2;
  requestDraw();
}

// ---- Drawing ------------------------------------------------------------

let drawPending = false;
function requestDraw() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => {
    drawPending = false;
    draw();
  });
}

let pixelRatio = 1;

function resize() {
  const ratio = pixelRatio = window.devicePixelRatio || 1;
  const box = canvas.getBoundingClientRect();
  const first = width === 0;
  width = Math.max(100, box.width);
  height = Math.max(100, box.height);
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  if (first) fitAll();
  clampView();
  draw();
}

function xOf(year) { return (year - view.left) * view.scale; }

// Bars drawn last time, for the keys that pick the next one in view.
let shown = [];

function draw() {
  const ctx = context;
  ctx.clearRect(0, 0, width, height);
  ctx.fillStyle = '#fffdf6';
  ctx.fillRect(0, 0, width, height);
  const fromYear = view.left, toYear = view.left + width / view.scale;

  // The grid: every 100 years zoomed out, every 50 zoomed in; labels kept
  // far enough apart to read.
  const step = view.scale * 100 >= 160 ? 50 : 100;
  let labelEvery = step;
  while (labelEvery * view.scale < 56) labelEvery *= 2;
  ctx.font = '12px sans-serif';
  ctx.textBaseline = 'middle';
  for (let year = Math.ceil(fromYear / step) * step; year <= toYear; year += step) {
    const x = Math.round(xOf(year)) + 0.5;
    ctx.strokeStyle = year === 0 ? '#b08c6a' : '#e6dcc4';
    ctx.beginPath();
    ctx.moveTo(x, AXIS_HEIGHT);
    ctx.lineTo(x, height);
    ctx.stroke();
    if (year % labelEvery === 0) {
      ctx.fillStyle = '#444';
      ctx.textAlign = 'center';
      ctx.fillText(yearLabel(year), x, AXIS_HEIGHT / 2);
    }
  }

  // The band of periods.
  ctx.textAlign = 'left';
  PERIODS.forEach(([name, from, to], i) => {
    if (to < fromYear || from > toYear) return;
    const x = xOf(from), w = (to - from) * view.scale;
    const y = AXIS_HEIGHT + periodLines[i] * BAND_LINE;
    ctx.fillStyle = i % 2 ? '#e3d3ae' : '#d6c296';
    ctx.fillRect(x, y + 1, w - 1, BAND_LINE - 2);
    if (w > 16) {
      ctx.fillStyle = '#3a2d10';
      ctx.fillText(fitted(name, w - 6), Math.max(x, 0) + 3, y + BAND_LINE / 2);
    }
  });

  // The bars of the lanes in view.
  ctx.save();
  ctx.beginPath();
  ctx.rect(0, LANES_TOP, width, height - LANES_TOP);
  ctx.clip();
  shown = [];
  const firstLane = Math.max(0, Math.floor(view.top / LANE_HEIGHT));
  const lastLane = Math.min(lanes.length - 1, Math.floor((view.top + lanesHeight()) / LANE_HEIGHT));
  for (let l = firstLane; l <= lastLane; ++l) {
    const lane = lanes[l];
    const y = LANES_TOP + l * LANE_HEIGHT - view.top + (LANE_HEIGHT - BAR_HEIGHT) / 2;
    for (let i = firstEndingAfter(lane, fromYear); i < lane.ids.length; ++i) {
      const p = lane.ids[i];
      if (people.start[p] > toYear) break;
      const next = i + 1 < lane.ids.length ? xOf(people.start[lane.ids[i + 1]]) : width;
      drawBar(ctx, p, y, next);
      shown.push(p);
    }
  }
  ctx.restore();
  if (!lanes.length) {
    ctx.fillStyle = '#555';
    ctx.fillText('年の分かる人物がいません。', 12, LANES_TOP + 16);
  }
  schedulePrintPicture();
}

// A text cut to what fits a width, at about one character to 12 pixels.
function fitted(text, room) {
  const most = Math.floor(room / 12);
  if (most <= 0) return '';
  return text.length <= most ? text : text.substring(0, Math.max(1, most - 1)) + '…';
}

// A bar's colours: solid, and the fades of its unsure ends in a bar one unit
// long: 1 the start, 2 the end, 3 both; a bar of one known year fades all
// along from it (loneStart: the 生年 known, loneEnd: the 没年).
function barColours(rgb) {
  const solid = `rgb(${rgb})`, clear = `rgba(${rgb},0.08)`;
  const fade = (stops) => {
    const gradient = context.createLinearGradient(0, 0, 1, 0);
    for (const [at, colour] of stops) gradient.addColorStop(at, colour);
    return gradient;
  };
  return {
    solid,
    fades: {
      1: fade([[0, clear], [0.35, solid], [1, solid]]),
      2: fade([[0, solid], [0.65, solid], [1, clear]]),
      3: fade([[0, clear], [0.3, solid], [0.7, solid], [1, clear]]),
      loneStart: fade([[0, solid], [0.15, solid], [1, clear]]),
      loneEnd: fade([[0, clear], [0.85, solid], [1, solid]]),
    },
  };
}
const BAR = barColours([63, 103, 150]);
const SELECTED_BAR = barColours([122, 46, 29]);
// The names' widths, measured when first drawn.
const labelWidths = new Float32Array(personCount).fill(-1);

// A bar, with its name inside, or after it when it fits there and not
// inside (the next bar on the lane begins at x next).
function drawBar(ctx, p, y, next) {
  const x0 = xOf(people.start[p]), x1 = xOf(people.end[p]);
  const w = Math.max(2, x1 - x0);
  const shape = people.lone[p] ? (people.lone[p] === 1 ? 'loneStart' : 'loneEnd')
    : (people.fadeStart[p] ? 1 : 0) + (people.fadeEnd[p] ? 2 : 0);
  const colours = p === selected ? SELECTED_BAR : BAR;
  if (shape) {
    // The fade is drawn in the bar's own units: the gradient is made once.
    ctx.save();
    ctx.setTransform(pixelRatio * w, 0, 0, pixelRatio, pixelRatio * x0, 0);
    ctx.fillStyle = colours.fades[shape];
    ctx.fillRect(0, y, 1, BAR_HEIGHT);
    ctx.restore();
  } else {
    ctx.fillStyle = colours.solid;
    ctx.fillRect(x0, y, w, BAR_HEIGHT);
  }
  if (p === selected) {
    ctx.strokeStyle = '#1d5fbf';
    ctx.lineWidth = 2;
    ctx.strokeRect(x0 - 1, y - 1, w + 2, BAR_HEIGHT + 2);
    ctx.lineWidth = 1;
  }
  const name = people.name[p];
  const room = Math.min(x1, width) - Math.max(x0, 0) - 6;
  if (room < 12 && Math.min(next, width) - x1 < 30) return; // no room for a name
  let wide = labelWidths[p];
  if (wide < 0) wide = labelWidths[p] = ctx.measureText(name).width;
  if (wide > room && x0 + w + 4 + wide < Math.min(next, width) - 2 && x0 + w > 0) {
    ctx.fillStyle = '#333';
    ctx.fillText(name, x0 + w + 4, y + BAR_HEIGHT / 2 + 1);
    return;
  }
  const label = fitted(name, room);
  if (label) {
    ctx.fillStyle = '#fff';
    ctx.fillText(label, Math.max(x0, 0) + 3, y + BAR_HEIGHT / 2 + 1);
  }
}

// The person whose bar is at a point of the canvas, or -1.
function personAt(x, y) {
  const l = Math.floor((y - LANES_TOP + view.top) / LANE_HEIGHT);
  if (y < LANES_TOP || l < 0 || l >= lanes.length) return -1;
  const year = view.left + x / view.scale;
  const lane = lanes[l];
  const i = firstEndingAfter(lane, year);
  if (i < lane.ids.length && people.start[lane.ids[i]] <= year) return lane.ids[i];
  return -1;
}

// 生年 to 没年 in words, for the status and the lists.
function lifeText(p) {
  const cells = fieldsFrom(people.line[p], FIRST_FIELD + F.botunen + 1);
  const year = (number, text) => {
    if (number === '') return text === '' ? '不明' : flatText(text);
    return yearLabel(Number(number)) + (uncertain(text) ? '?' : '');
  };
  return year(cells[BORN], cells[FIRST_FIELD + F.seinen]) + '〜' + year(cells[DIED], cells[FIRST_FIELD + F.botunen]);
}

function describe(p) {
  return `${people.name[p] || '（名前なし）'}（${lifeText(p)}）`;
}

// ---- Cards --------------------------------------------------------------

function card(p) {
  const cells = people.line[p].split('\t');
  const text = (field) => cells[FIRST_FIELD + field] || '';
  const box = document.createElement('article');
  box.className = 'card';
  const title = document.createElement('h3');
  appendText(title, text(F.namae));
  const reading = document.createElement('span');
  reading.className = 'reading';
  appendText(reading, text(F.yomi));
  title.append(reading);
  box.append(title);
  const list = document.createElement('dl');
  const item = (caption, values, wide) => {
    const term = document.createElement('dt');
    term.textContent = caption;
    const value = document.createElement('dd');
    if (wide) value.className = 'wide';
    // Of the three 仕官先 and 官位, the empty ones after the last filled are left out.
    values = values.slice();
    while (values.length > 1 && values[values.length - 1] === '') values.pop();
    values.forEach((v, i) => {
      if (i) value.append('\n');
      appendText(value, v);
    });
    list.append(term, value);
  };
  const field = (f, wide) => item(captions[f], [text(f)], wide);
  field(F.namae); field(F.yomi);
  field(F.azana); field(F.ay);
  field(F.seinen); field(F.botunen);
  item(captions[captions.length - 1], [cells[AGE]]);
  field(F.siin);
  field(F.sigo); field(F.kubun);
  field(F.syu); field(F.gun);
  field(F.ketuen); field(F.kankei);
  item(captions[F.sikan1], [text(F.sikan1), text(F.sikan2), text(F.sikan3)], true);
  item(captions[F.kani1], [text(F.kani1), text(F.kani2), text(F.kani3)], true);
  field(F.bikou, true);
  field(F.saku, true);
  field(F.gaiji, true);
  box.append(list);
  const row = document.createElement('p');
  row.className = 'row-name';
  row.textContent = `行: ${rowCaptions[people.row[p]]}`;
  box.append(row);
  return box;
}

const dialog = $('card-dialog');
let returnFocus = null;

function showCard(p) {
  returnFocus = document.activeElement;
  const body = $('card-body');
  body.replaceChildren(card(p));
  $('card-title').textContent = `${people.name[p]} のカード`;
  if (!dialog.open) dialog.showModal();
  $('card-close').focus();
}

$('card-close').addEventListener('click', () => dialog.close());
dialog.addEventListener('close', () => {
  if (returnFocus && returnFocus.focus) returnFocus.focus();
});

// ---- Choosing a bar -----------------------------------------------------

const status = $('timeline-status');

function select(p, announce) {
  selected = p;
  requestDraw();
  if (announce && p >= 0) status.textContent = `選択: ${describe(p)}。Enter でカードを表示します。`;
}

// The next or previous bar in view, from left to right, lane by lane.
function selectNext(step) {
  if (!shown.length) return;
  const order = shown.slice().sort((a, b) => people.lane[a] - people.lane[b] || people.start[a] - people.start[b]);
  const at = order.indexOf(selected);
  const next = at < 0 ? (step > 0 ? 0 : order.length - 1) : (at + step + order.length) % order.length;
  select(order[next], true);
}

// ---- Pointer and keys ---------------------------------------------------

const pointerLine = document.createElement('p');
pointerLine.id = 'timeline-pointer';
pointerLine.className = 'status';
status.after(pointerLine);

let drag = null;

canvas.addEventListener('pointerdown', (event) => {
  canvas.setPointerCapture(event.pointerId);
  drag = { x: event.clientX, y: event.clientY, moved: false };
});

canvas.addEventListener('pointermove', (event) => {
  const box = canvas.getBoundingClientRect();
  if (drag) {
    const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
    if (drag.moved || Math.abs(dx) + Math.abs(dy) > 3) {
      drag.moved = true;
      canvas.classList.add('dragging');
      drag.x = event.clientX;
      drag.y = event.clientY;
      panBy(dx, dy);
    }
  }
  const p = personAt(event.clientX - box.left, event.clientY - box.top);
  pointerLine.textContent = p >= 0 ? describe(p) : '';
  canvas.style.cursor = p >= 0 && !drag ? 'pointer' : '';
});

canvas.addEventListener('pointerup', (event) => {
  const box = canvas.getBoundingClientRect();
  const clicked = drag && !drag.moved;
  drag = null;
  canvas.classList.remove('dragging');
  if (!clicked) return;
  const p = personAt(event.clientX - box.left, event.clientY - box.top);
  if (p >= 0) {
    select(p, true);
    showCard(p);
  }
});

canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  const box = canvas.getBoundingClientRect();
  if (event.shiftKey || Math.abs(event.deltaX) > Math.abs(event.deltaY)) {
    panBy(-(event.deltaX || event.deltaY), 0);
    return;
  }
  zoomAt(event.clientX - box.left, event.deltaY < 0 ? 1.25 : 0.8);
}, { passive: false });

canvas.addEventListener('keydown', (event) => {
  const handled = {
    ArrowLeft: () => panBy(width / 8, 0),
    ArrowRight: () => panBy(-width / 8, 0),
    ArrowUp: () => panBy(0, LANE_HEIGHT * 3),
    ArrowDown: () => panBy(0, -LANE_HEIGHT * 3),
    PageUp: () => panBy(0, lanesHeight() * 0.9),
    PageDown: () => panBy(0, -lanesHeight() * 0.9),
    '+': () => zoomAt(width / 2, 1.25),
    '=': () => zoomAt(width / 2, 1.25),
    ';': () => zoomAt(width / 2, 1.25),
    '-': () => zoomAt(width / 2, 0.8),
    '0': () => { fitAll(); requestDraw(); },
    n: () => selectNext(1),
    N: () => selectNext(1),
    p: () => selectNext(-1),
    P: () => selectNext(-1),
    Enter: () => { if (selected >= 0) showCard(selected); },
  }[event.key];
  if (!handled || event.ctrlKey || event.metaKey || event.altKey) return;
  event.preventDefault();
  handled();
});

$('zoom-in').addEventListener('click', () => zoomAt(width / 2, 1.25));
$('zoom-out').addEventListener('click', () => zoomAt(width / 2, 0.8));
$('zoom-all').addEventListener('click', () => { fitAll(); requestDraw(); });
new ResizeObserver(() => resize()).observe(canvas);

// Shows a person: the bar when there is one, else the card.
function showPerson(p) {
  if (people.lane[p] >= 0) {
    bringIntoView(p);
    select(p, true);
    canvas.focus({ preventScroll: true });
    canvas.scrollIntoView({ block: 'nearest' });
  } else {
    showCard(p);
  }
}

// ---- Search -------------------------------------------------------------

const SHOWN_FOUND = 50;

function search(query) {
  const found = [];
  const q = query.trim();
  const list = $('found-list');
  list.replaceChildren();
  if (!q) {
    $('found').textContent = '';
    return;
  }
  for (let p = 0; p < personCount; ++p) {
    if (people.name[p].includes(q) || people.reading[p].includes(q)) found.push(p);
  }
  // Those whose name or reading is the query itself come first.
  const exact = (p) => (people.name[p] === q || people.reading[p] === q ? 0 : 1);
  found.sort((a, b) => exact(a) - exact(b) || a - b);
  $('found').textContent = !found.length ? `「${q}」に当たる人物はいません。`
    : found.length > SHOWN_FOUND ? `${found.length} 人見つかりました（最初の ${SHOWN_FOUND} 人を示します）。`
    : `${found.length} 人見つかりました。`;
  for (const p of found.slice(0, SHOWN_FOUND)) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = describe(p);
    button.addEventListener('click', () => showPerson(p));
    const item = document.createElement('li');
    item.append(button);
    list.append(item);
  }
  const first = found.find((p) => people.lane[p] >= 0);
  if (first !== undefined) {
    bringIntoView(first);
    select(first, true);
  }
}

$('search-form').addEventListener('submit', (event) => {
  event.preventDefault();
  search($('search').value);
});

// ---- The list of every person -------------------------------------------

let page = 0;
const pageCount = Math.max(1, Math.ceil(personCount / PAGE_ROWS));

function yearCell(text) {
  const cell = document.createElement('td');
  cell.className = 'year';
  appendText(cell, text);
  return cell;
}

function showPage(n) {
  page = Math.max(0, Math.min(pageCount - 1, n));
  const rows = [];
  const to = Math.min(personCount, (page + 1) * PAGE_ROWS);
  for (let p = page * PAGE_ROWS; p < to; ++p) {
    const cells = fieldsFrom(people.line[p], FIRST_FIELD + F.yomi + 1);
    const tr = document.createElement('tr');
    const row = document.createElement('td');
    row.textContent = rowCaptions[people.row[p]];
    const nameCell = document.createElement('td');
    const name = document.createElement('button');
    name.type = 'button';
    name.className = 'name';
    appendText(name, cells[FIRST_FIELD + F.namae] || '（名前なし）');
    name.setAttribute('aria-label', `${people.name[p] || '（名前なし）'} のカード`);
    name.addEventListener('click', () => showCard(p));
    nameCell.append(name);
    const reading = document.createElement('td');
    appendText(reading, cells[FIRST_FIELD + F.yomi]);
    const bar = document.createElement('td');
    if (people.lane[p] >= 0) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = '年表で見る';
      button.setAttribute('aria-label', `${people.name[p]} を年表で見る`);
      button.addEventListener('click', () => showPerson(p));
      bar.append(button);
    } else {
      bar.textContent = '年なし';
    }
    tr.append(row, nameCell, reading, yearCell(cells[FIRST_FIELD + F.seinen]),
              yearCell(cells[FIRST_FIELD + F.botunen]), yearCell(cells[AGE]), bar);
    rows.push(tr);
  }
  $('person-rows').replaceChildren(...rows);
  $('page-label').textContent = personCount
    ? `${page * PAGE_ROWS + 1}〜${to} / ${personCount} 人（${page + 1} / ${pageCount} ページ）`
    : '人物がいません';
  $('page-previous').disabled = page === 0;
  $('page-next').disabled = page >= pageCount - 1;
  const first = page * PAGE_ROWS;
  if (first < personCount) $('row-select').value = String(people.row[first]);
}

(function fillRowSelect() {
  const select = $('row-select');
  rowCaptions.forEach((caption, row) => {
    const first = people.row.indexOf(row);
    const option = document.createElement('option');
    option.value = String(row);
    option.textContent = first < 0 ? `${caption}（なし）` : caption;
    option.disabled = first < 0;
    select.append(option);
  });
  select.addEventListener('change', () => {
    const first = people.row.indexOf(Number(select.value));
    if (first >= 0) showPage(Math.floor(first / PAGE_ROWS));
  });
})();
$('page-previous').addEventListener('click', () => showPage(page - 1));
$('page-next').addEventListener('click', () => showPage(page + 1));

// The persons without a year, a few hundred at a time: every one of them is
// in the list below too.
const UNDATED_SHOWN = 300;
let undatedShown = 0;
function showMoreUndated() {
  const more = undated.slice(undatedShown, undatedShown + UNDATED_SHOWN);
  undatedShown += more.length;
  const items = more.map((p) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = people.name[p] || '（名前なし）';
    button.setAttribute('aria-label', `${people.name[p] || '（名前なし）'} のカード（年なし）`);
    button.addEventListener('click', () => showCard(p));
    const item = document.createElement('li');
    item.append(button);
    return item;
  });
  $('undated').append(...items);
  $('undated-more').hidden = undatedShown >= undated.length;
  $('undated-more').textContent = `さらに表示（残り ${undated.length - undatedShown} 人）`;
}
showMoreUndated();
if (!undated.length) $('undated').textContent = 'ありません';
$('undated-more').addEventListener('click', () => showMoreUndated());

// ---- Printing -----------------------------------------------------------

let printPictureTimer = 0;
function schedulePrintPicture() {
  clearTimeout(printPictureTimer);
  printPictureTimer = setTimeout(takePrintPicture, 400);
}

function takePrintPicture() {
  $('print-timeline').src = canvas.toDataURL('image/png');
}

function fillPrintCards() {
  const all = personCount <= PRINT_ALL_LIMIT;
  const from = all ? 0 : page * PAGE_ROWS;
  const to = all ? personCount : Math.min(personCount, from + PAGE_ROWS);
  const cards = [];
  for (let p = from; p < to; ++p) cards.push(card(p));
  $('print-cards').replaceChildren(...cards);
  $('print-note').textContent = all
    ? `${personCount} 人のカード（行の順、記録の順）`
    : `${personCount} 人のうち、一覧の ${page + 1} ページ目（${from + 1}〜${to} 人目）のカード`;
}

window.addEventListener('beforeprint', () => {
  takePrintPicture();
  fillPrintCards();
});
$('print').addEventListener('click', () => window.print());

// ---- Start --------------------------------------------------------------

showPage(0);
resize();
const datedCount = dated.length;
status.textContent = `${personCount} 人（年表に ${datedCount} 人、年のない人物 ${undated.length} 人）`;
canvas.setAttribute('aria-label',
  `年表: ${datedCount} 人の生涯の棒。同じ人物は下の「人物の一覧」で読めます。`);
if (personCount <= PRINT_ALL_LIMIT) fillPrintCards();
$('main').setAttribute('aria-busy', 'false');

})();
