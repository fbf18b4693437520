// Quarvel Test, the factory view: filters as you type and follows the store's changes through
// the server's event stream. Everything from the store is put into the page as text, never as
// markup.
'use strict';

const page = document.body.dataset.page;
const live = document.getElementById('live');

function showLive(state, text) {
  live.hidden = false;
  live.className = 'live ' + state;
  live.textContent = text;
  document.documentElement.dataset.live = state;
}

// Replaces the page's live part with the same part of a fresh copy of the page.
async function refreshRegion() {
  const region = document.getElementById('live-region');
  if (!region) return;
  const response = await fetch(location.href, { cache: 'no-store' });
  if (!response.ok) return;
  const fresh = new DOMParser().parseFromString(await response.text(), 'text/html');
  const replacement = fresh.getElementById('live-region');
  if (!replacement) return;
  region.replaceWith(document.importNode(replacement, true));
  applyLoadFilter();
}

// /loads: the filter applies at once; the form still works without the script.
function applyLoadFilter() {
  const form = document.getElementById('load-filter');
  if (!form) return;
  const station = form.elements.station.value.toLowerCase();
  const test = form.elements.test.value.toLowerCase();
  const outcome = form.elements.outcome.value;
  for (const row of document.querySelectorAll('#rows tr.load')) {
    row.hidden = !(row.dataset.station.toLowerCase().includes(station) &&
                   row.dataset.test.toLowerCase().includes(test) &&
                   (outcome === '' || row.dataset.outcome === outcome));
  }
}

// /tests: the whole list arrives as JSON after the page; a filter shows the first matches.
const kShownTests = 200;
let allTests = null;

function testCell(text) {
  const cell = document.createElement('td');
  cell.textContent = text;
  return cell;
}

function renderTests() {
  if (!allTests) return;
  const needle = document.getElementById('filter').value.toLowerCase();
  const body = document.getElementById('rows');
  const rows = [];
  let matches = 0;
  for (const test of allTests) {
    if (needle !== '' && !test.key.includes(needle)) continue;
    if (++matches > kShownTests) continue;
    const row = document.createElement('tr');
    const id = document.createElement('td');
    const link = document.createElement('a');
    link.href = '/tests/' + encodeURIComponent(test.CmdID);
    link.textContent = test.CmdID;
    id.append(link);
    row.append(id, testCell(test.CommandDetail0), testCell(test.CommandDetail1));
    rows.push(row);
  }
  body.replaceChildren(...rows);
  document.getElementById('count').textContent = matches > kShownTests
      ? `${matches} of ${allTests.length} tests match, the first ${kShownTests} shown`
      : `${matches} of ${allTests.length} tests`;
  document.documentElement.dataset.tests = 'ready';
}

async function loadTests() {
  const response = await fetch('/api/tests', { cache: 'no-store' });
  if (!response.ok) return;
  const tests = await response.json();
  for (const test of tests) {
    test.key = (test.CmdID + '\n' + test.CommandDetail0 + '\n' + test.CommandDetail1).toLowerCase();
  }
  allTests = tests;
  renderTests();
}

function changed() {
  if (page === 'tests') loadTests(); else refreshRegion();
}

function follow() {
  const events = new EventSource('/events');
  let lost = false;
  events.addEventListener('open', () => {
    showLive('open', 'live');
    // What changed while the connection was lost is read anew.
    if (lost) changed();
    lost = false;
  });
  events.addEventListener('change', changed);
  events.addEventListener('error', () => {
    lost = true;
    showLive('lost', 'connection lost, reconnecting...');
  });
}

if (page === 'tests') {
  document.getElementById('filter').addEventListener('input', renderTests);
  loadTests();
}
if (page === 'loads') {
  const form = document.getElementById('load-filter');
  form.addEventListener('input', applyLoadFilter);
  form.addEventListener('change', applyLoadFilter);
}
follow();
