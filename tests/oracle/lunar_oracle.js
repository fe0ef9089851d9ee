#!/usr/bin/env node
// Compares lunar_dump's conversions and holiday marks with the npm package
// korean-lunar-calendar 0.4.0 (an independent converter, test-only):
//  - every solar day 1900-01-01..2043-12-31, solar to lunar with the leap flag,
//    and our lunar date back to solar through both converters;
//  - Seollal (lunar 1/1, and the day before it) and Chuseok (lunar 8/15) of
//    2000-2043 as our holiday lookup marks them.
// Prints the first 20 differences; exit 0 when there are none, 1 otherwise,
// 77 (skipped) when the package is not installed.
//   usage: node lunar_oracle.js <path to lunar_dump>
'use strict';

const path = require('path');
const { spawnSync } = require('child_process');

const WANTED_VERSION = '0.4.0';
let KoreanLunarCalendar;
let version;
try {
    const base = path.join(__dirname, 'node_modules', 'korean-lunar-calendar');
    KoreanLunarCalendar = require(base);
    version = require(path.join(base, 'package.json')).version;
} catch (e) {
    console.log(`korean-lunar-calendar is not installed; skipped. Install it with:
  npm install --prefix tests/oracle korean-lunar-calendar@${WANTED_VERSION}`);
    process.exit(77);
}
if (version !== WANTED_VERSION) {
    console.log(`korean-lunar-calendar ${version} is installed, the oracle needs ${WANTED_VERSION}; skipped.`);
    process.exit(77);
}

const dumpPath = process.argv[2];
if (!dumpPath) {
    console.error('usage: node lunar_oracle.js <lunar_dump>');
    process.exit(2);
}

function runDump(args) {
    const r = spawnSync(dumpPath, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
    if (r.error || r.status !== 0) {
        console.error(`lunar_dump ${args.join(' ')} failed: ${r.error || r.stderr}`);
        process.exit(1);
    }
    return r.stdout.split('\n').filter((l) => l.length > 0);
}

const pad = (n, w) => String(n).padStart(w, '0');
const ymd = (y, m, d) => `${pad(y, 4)}-${pad(m, 2)}-${pad(d, 2)}`;

const differences = [];
function differ(text) {
    differences.push(text);
}

const calendar = new KoreanLunarCalendar();

// Every solar day, both ways.
const FIRST = '1900-01-01';
const LAST = '2043-12-31';
const days = runDump(['days', FIRST, LAST]);
let compared = 0;
for (const line of days) {
    const [solar, ly, lm, ld, leap, back] = line.split(' ');
    const [y, m, d] = solar.split('-').map(Number);
    compared++;
    if (!calendar.setSolarDate(y, m, d)) {
        differ(`${solar}: the package refuses the day`);
        continue;
    }
    const theirs = calendar.getLunarCalendar();
    const theirText = `${theirs.year}-${theirs.month}-${theirs.day}${theirs.intercalation ? ' leap' : ''}`;
    if (ly === '-') {
        differ(`${solar}: ours refuses, package ${theirText}`);
        continue;
    }
    const oursText = `${ly}-${lm}-${ld}${leap === '1' ? ' leap' : ''}`;
    if (oursText !== theirText)
        differ(`${solar}: solar to lunar ours ${oursText}, package ${theirText}`);
    if (back !== solar)
        differ(`${solar}: ours converts lunar ${oursText} back to ${back}`);
    if (!calendar.setLunarDate(Number(ly), Number(lm), Number(ld), leap === '1')) {
        differ(`${solar}: the package refuses lunar ${oursText}`);
        continue;
    }
    const s = calendar.getSolarCalendar();
    if (ymd(s.year, s.month, s.day) !== solar)
        differ(`${solar}: lunar ${oursText} to solar, package ${ymd(s.year, s.month, s.day)}`);
}
const expectedDays = Math.round((Date.UTC(2043, 11, 31) - Date.UTC(1900, 0, 1)) / 86400000) + 1;
if (compared !== expectedDays)
    differ(`lunar_dump printed ${compared} days, not ${expectedDays}`);

// Seollal, its eve and Chuseok as our holiday lookup marks them.
const marks = new Map();
for (const line of runDump(['holidays', '2000-01-01', '2043-12-31'])) {
    const [day, kind, ...rest] = line.split(' ');
    marks.set(day, { kind: Number(kind), text: rest.join(' ') });
}
function lunarToSolar(y, m, d) {
    calendar.setLunarDate(y, m, d, false);
    const s = calendar.getSolarCalendar();
    return new Date(Date.UTC(s.year, s.month - 1, s.day));
}
const isoDay = (date) => date.toISOString().slice(0, 10);
// The day must be a day off. For a named holiday it must also carry the lunar
// note, and no other day of that year may carry the name (a solar holiday on
// the same day, such as 개천절 on Chuseok 2009, comes first and gives its name).
function expectMarked(label, year, date, name, note) {
    const day = isoDay(date);
    const mark = marks.get(day);
    if (!mark || mark.kind !== 2) {
        differ(`${label} ${year}: package ${day}, ours does not mark it a day off`);
        return;
    }
    if (!name)
        return;
    if (mark.text === note)
        differ(`${label} ${year}: ${day} shows only the lunar note, no holiday name`);
    if (!mark.text.endsWith(` ${note}`))
        differ(`${label} ${year}: ${day} shows "${mark.text}", without the lunar note ${note}`);
    const elsewhere = [...marks.entries()]
        .filter(([k, v]) => k.startsWith(`${year}-`) && k !== day && v.text.startsWith(name))
        .map(([k]) => k);
    if (elsewhere.length > 0)
        differ(`${label} ${year}: package ${day}, ours also names ${elsewhere.join(', ')}`);
}
let holidayChecks = 0;
for (let year = 2000; year <= 2043; year++) {
    const seollal = lunarToSolar(year, 1, 1);
    expectMarked('Seollal', year, seollal, '설날', '1/1');
    expectMarked('Seollal eve', year, new Date(seollal.getTime() - 86400000));
    expectMarked('Chuseok', year, lunarToSolar(year, 8, 15), '추석', '8/15');
    holidayChecks += 3;
}

console.log(`${compared} solar days and ${holidayChecks} holidays compared with ` +
            `korean-lunar-calendar ${version}: ${differences.length} differences`);
for (const text of differences.slice(0, 20))
    console.log(`  ${text}`);
process.exit(differences.length === 0 ? 0 : 1);
