// The live page's files as text: the page (HTML), its script and its style
// sheet. Edited here directly; the server sends them as they stand.
#include "http_page.h"

namespace ttusim {

// The live page is kept as three strings that depend on each other. The HTML is a frame of empty
// tables, each table body with an id; the script looks those ids up, fetches JSON from the server
// and fills the rows, and the style sheet colours them by classes the script sets. After the first
// load, data arrives two ways: events from "/api/stream" trigger reloads or change value rows in
// place, and a timer polls every 3 seconds for what sends no event. An id, class or JSON member
// renamed in one string must be renamed wherever the others, or the server's documents, use it.
const char kPageHtml[] = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>ttusim - live view</title>
<link rel="stylesheet" href="/page.css">
<script src="/page.js" defer></script>
</head>
<body>
<header>
  <h1>ttusim <span class="sub">the simulated terminal, live</span></h1>
  <span id="live" class="state off">connecting</span>
</header>
<main>
  <section id="card-values" class="card wide">
    <h2>Latest values</h2>
    <div class="tools">
      <label>Device <select id="value-dev"></select></label>
      <label>Filter <input id="value-filter" type="search" placeholder="point name" autocomplete="off"></label>
      <label>Per page <select id="value-size"><option>50</option><option selected>100</option><option>500</option></select></label>
      <button id="value-prev" type="button">&lsaquo; Prev</button>
      <span id="value-page" class="muted"></span>
      <button id="value-next" type="button">Next &rsaquo;</button>
    </div>
    <table><thead><tr><th>Point</th><th>Value</th><th>Quality</th><th>Timestamp</th></tr></thead>
      <tbody id="values"></tbody></table>
    <p id="values-empty" class="muted">No values reported yet.</p>
  </section>

  <section id="card-apps" class="card">
    <h2>Apps seen</h2>
    <table><thead><tr><th>App</th><th>Messages</th><th>Last seen</th><th>Last message</th></tr></thead>
      <tbody id="apps"></tbody></table>
  </section>

  <section id="card-faults" class="card">
    <h2>Faults in force</h2>
    <table><thead><tr><th>Service</th><th>Mode</th><th>Left</th><th></th></tr></thead>
      <tbody id="faults"></tbody></table>
    <form id="fault-form" autocomplete="off">
      <input id="fault-service" list="service-names" placeholder="service, APP/NAME or *" required>
      <datalist id="service-names"></datalist>
      <select id="fault-mode">
        <option value="drop">drop</option><option value="delay">delay=MS</option>
        <option value="token">token[=TEXT]</option><option value="status">status[=TEXT]</option>
        <option value="stale">stale=MS</option>
      </select>
      <input id="fault-arg" placeholder="argument" size="8">
      <input id="fault-count" type="number" min="1" placeholder="count" size="5">
      <button id="fault-set" type="submit">Set</button>
      <button id="fault-clear-all" type="button">Clear all</button>
    </form>
    <p id="fault-error" class="error"></p>
  </section>

  <section id="card-devices" class="card">
    <h2>Models and devices</h2>
    <table><thead><tr><th>Model</th><th>Points</th><th>Devices</th></tr></thead>
      <tbody id="models"></tbody></table>
    <div id="model-detail" hidden>
      <h3>Points of <span id="model-name"></span></h3>
      <div class="tools">
        <label>Filter <input id="model-filter" type="search" placeholder="point name" autocomplete="off"></label>
        <button id="model-prev" type="button">&lsaquo;</button>
        <span id="model-page" class="muted"></span>
        <button id="model-next" type="button">&rsaquo;</button>
      </div>
      <table><thead><tr><th>Point</th><th>Details</th></tr></thead><tbody id="model-points"></tbody></table>
    </div>
    <h3>Devices by model and port</h3>
    <table><thead><tr><th>Model</th><th>Port</th><th>Address</th><th>Device</th><th>App</th><th>Description</th></tr></thead>
      <tbody id="devices"></tbody></table>
  </section>

  <section id="card-soe" class="card">
    <h2>SOE records <span id="soe-total" class="muted"></span></h2>
    <table><thead><tr><th>Time</th><th>Device</th><th>Event</th><th>Status</th><th>Values</th></tr></thead>
      <tbody id="soe"></tbody></table>
    <h3>Events and notifications arriving</h3>
    <table><thead><tr><th>Time</th><th>App</th><th>Topic</th><th>Payload</th></tr></thead>
      <tbody id="events"></tbody></table>
  </section>

  <section id="card-stats" class="card">
    <h2>Requests per service <label class="small"><input id="stats-all" type="checkbox"> all services</label></h2>
    <table><thead><tr><th>Service</th><th>Received</th><th>Answered</th><th>Mean ms</th><th>Max ms</th></tr></thead>
      <tbody id="stats"></tbody></table>
    <p id="stats-totals" class="muted"></p>
  </section>

  <section id="card-more" class="card" hidden>
    <h2>Other views</h2>
    <div id="more"></div>
  </section>
</main>
</body>
</html>
)PAGE";

// A changed value flashes through two rules working together. While a row has class "flash", its
// cells take the flash colour at once, because the transition there is 0s. The script removes the
// class after 50 ms, and then the plain "tr td" rule applies, so the colour fades out over 1.2s.
// The flash rule wins by its class selector, not by its place in the sheet. Classes "quality" and
// "time" have no rule here, but the script finds cells by them, as it does by "val", so they are
// not free to drop from the rows.
const char kPageCss[] = R"PAGE(:root { --bg: #f4f5f7; --card: #fff; --line: #dde1e6; --ink: #1d2329; --muted: #6b7580;
        --accent: #0b63b6; --ok: #1a7f37; --bad: #b42318; --flash: #fff3bf; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.4 system-ui, sans-serif; background: var(--bg); color: var(--ink); }
header { display: flex; align-items: center; justify-content: space-between; padding: 10px 18px;
         background: #16202b; color: #fff; }
h1 { margin: 0; font-size: 18px; }
h1 .sub { font-weight: normal; color: #aeb8c2; font-size: 14px; margin-left: 6px; }
h2 { margin: 0 0 8px; font-size: 15px; }
h3 { margin: 12px 0 6px; font-size: 13px; color: var(--muted); }
main { display: grid; grid-template-columns: repeat(auto-fit, minmax(400px, 1fr)); gap: 14px; padding: 14px; }
.card { background: var(--card); border: 1px solid var(--line); border-radius: 6px; padding: 12px;
        overflow: auto; max-height: 70vh; }
.card.wide { grid-column: 1 / -1; max-height: 60vh; }
table { width: 100%; border-collapse: collapse; }
th, td { text-align: left; padding: 3px 6px; border-bottom: 1px solid var(--line); vertical-align: top; }
th { font-weight: 600; color: var(--muted); font-size: 12px; position: sticky; top: 0; background: var(--card); }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.val { font-weight: 600; font-variant-numeric: tabular-nums; }
tr.flash td { background: var(--flash); transition: background 0s; }
tr td { transition: background 1.2s; }
tr.idle td { color: var(--muted); }
tr.clickable { cursor: pointer; }
tr.clickable:hover td, tr.chosen td { background: #eef4fb; }
.tools { display: flex; flex-wrap: wrap; gap: 8px; align-items: center; margin-bottom: 8px; }
input, select, button { font: inherit; padding: 3px 6px; }
button { cursor: pointer; }
form { display: flex; flex-wrap: wrap; gap: 6px; margin-top: 10px; }
.muted { color: var(--muted); }
.small { font-size: 12px; font-weight: normal; color: var(--muted); margin-left: 8px; }
.error { color: var(--bad); min-height: 1.2em; margin: 6px 0 0; }
.state { padding: 2px 10px; border-radius: 10px; font-size: 12px; }
.state.on { background: var(--ok); }
.state.off { background: var(--bad); }
code, pre, .mono { font-family: ui-monospace, monospace; font-size: 12px; }
td .mono, td.mono { word-break: break-all; }
pre { margin: 0; white-space: pre-wrap; word-break: break-all; max-height: 220px; overflow: auto; }
details summary { cursor: pointer; color: var(--accent); white-space: nowrap; overflow: hidden;
                  text-overflow: ellipsis; max-width: 240px; }
)PAGE";

// Every request goes through api(), which turns an answer with an error status into an exception
// carrying the server's "error" text, or the status text when the body is no JSON. Fault changes
// show that message under the form; most other loads end in showDown(), which marks the page as
// disconnected. Elements are built by el(): "class" and "data-" attributes are set as such, any
// other name is assigned as a property, and a child that is no node becomes text, with null and
// undefined as empty text. Markup inside a payload therefore appears as characters and is never
// parsed.
const char kPageJs[] = R"PAGE(// The live page: reads the JSON API, keeps the values table current from the
// event stream, and sets and clears faults. Text from the wire is only ever
// placed with textContent.
"use strict";

const $ = (id) => document.getElementById(id);

// An element with attributes and children (texts become text nodes).
function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === "class") e.className = v;
    else if (k.startsWith("data-")) e.setAttribute(k, v);
    else e[k] = v;
  }
  for (const c of children) e.append(c instanceof Node ? c : String(c ?? ""));
  return e;
}

function fill(tbody, rows) {
  tbody.replaceChildren(...rows);
}

async function api(path, options) {
  const res = await fetch(path, Object.assign({ cache: "no-store" }, options));
  const body = await res.json().catch(() => ({}));
  if (!res.ok) throw new Error(body.error || res.statusText);
  return body;
}

// Runs fn once, wait ms after the first of a burst of calls.
function throttle(fn, wait) {
  let timer = null;
  return () => {
    if (timer) return;
    timer = setTimeout(() => { timer = null; fn(); }, wait);
  };
}

function payloadCell(payload) {
  const text = typeof payload === "string" ? payload : JSON.stringify(payload);
  const pretty = typeof payload === "string" ? payload : JSON.stringify(payload, null, 1);
  return el("td", {}, el("details", {}, el("summary", { class: "mono" }, text), el("pre", {}, pretty)));
}

function ago(ms) {
  if (ms < 1000) return "now";
  if (ms < 60000) return Math.round(ms / 1000) + " s ago";
  if (ms < 3600000) return Math.round(ms / 60000) + " min ago";
  return Math.round(ms / 3600000) + " h ago";
}

// ---- Apps seen -------------------------------------------------------------
async function loadApps() {
  const doc = await api("/api/apps");
  doc.apps.sort((a, b) => a.idleMs - b.idleMs);
  fill($("apps"), doc.apps.map((a) =>
    el("tr", { class: a.idleMs > 60000 ? "idle" : "", "data-app": a.app },
      el("td", {}, a.prefix ? a.prefix + "/" + a.app : a.app),
      el("td", { class: "num" }, a.messages),
      el("td", { title: a.last }, ago(a.idleMs)),
      el("td", {}, el("div", { class: "mono" }, a.topic), payloadCell(a.payload)))));
}

// ---- Models and devices ----------------------------------------------------
const model = { name: "", offset: 0, limit: 100, total: 0 };

async function loadDevices() {
  const q = new URLSearchParams();
  if (model.name) {
    q.set("model", model.name);
    q.set("filter", $("model-filter").value);
    q.set("offset", model.offset);
    q.set("limit", model.limit);
  }
  const doc = await api("/api/devices?" + q);
  const perModel = {};
  for (const d of doc.devices) perModel[d.model] = (perModel[d.model] || 0) + 1;
  fill($("models"), doc.models.map((m) => {
    const row = el("tr", { class: "clickable" + (m.model === model.name ? " chosen" : "") },
      el("td", {}, m.model), el("td", { class: "num" }, m.points),
      el("td", { class: "num" }, perModel[m.model] || 0));
    row.addEventListener("click", () => {
      model.name = model.name === m.model ? "" : m.model;
      model.offset = 0;
      loadDevices();
    });
    return row;
  }));
  doc.devices.sort((a, b) => (a.model + "\n" + a.port).localeCompare(b.model + "\n" + b.port));
  fill($("devices"), doc.devices.map((d) =>
    el("tr", {}, el("td", {}, d.model), el("td", {}, d.port), el("td", {}, d.addr),
      el("td", { title: d.guid }, d.dev), el("td", {}, d.appname), el("td", {}, d.desc))));
  $("model-detail").hidden = !doc.model;
  if (doc.model) {
    model.total = doc.model.total;
    $("model-name").textContent = doc.model.model;
    $("model-page").textContent = pageText(model.offset, doc.model.body.length, model.total);
    fill($("model-points"), doc.model.body.map((p) => {
      const rest = Object.assign({}, p);
      delete rest.name;
      return el("tr", {}, el("td", {}, p.name), el("td", { class: "mono" }, JSON.stringify(rest)));
    }));
  }
}

function plural(n, word) {
  return n + " " + word + (n === 1 ? "" : "s");
}

function pageText(offset, shown, total) {
  if (!total) return "none";
  return (offset + 1) + "-" + (offset + shown) + " of " + total;
}

// ---- Latest values -----------------------------------------------------------
const values = { dev: "", offset: 0, total: 0, rows: new Map() };

function valueRow(p) {
  return el("tr", { "data-point": p.name },
    el("td", {}, p.name), el("td", { class: "val" }, p.val),
    el("td", { class: "quality" }, p.quality), el("td", { class: "time" }, p.timestamp));
}

async function loadValueDevices() {
  const doc = await api("/api/values");
  const select = $("value-dev");
  const names = doc.devices.map((d) => d.dev);
  if (!names.includes(values.dev)) {
    values.dev = names.length ? names[0] : "";
    values.offset = 0;
  }
  const current = Array.from(select.options).map((o) => o.value);
  if (current.join("\n") !== names.join("\n")) {
    select.replaceChildren(...doc.devices.map((d) =>
      el("option", { value: d.dev }, d.dev + (d.model ? " (" + d.model + ", " : " (") + plural(d.points, "point") + ")")));
  }
  select.value = values.dev;
  $("values-empty").hidden = names.length > 0;
}

async function loadValues() {
  if (!values.dev) {
    values.rows = new Map();
    fill($("values"), []);
    $("value-page").textContent = "";
    return;
  }
  const size = Number($("value-size").value);
  const q = new URLSearchParams({ dev: values.dev, filter: $("value-filter").value,
                                  offset: values.offset, limit: size });
  const doc = await api("/api/values?" + q);
  if (doc.dev !== values.dev) return;
  values.total = doc.total;
  values.rows = new Map();
  const rows = doc.points.map((p) => {
    const row = valueRow(p);
    values.rows.set(p.name, row);
    return row;
  });
  fill($("values"), rows);
  $("value-page").textContent = pageText(values.offset, rows.length, values.total);
  $("value-prev").disabled = values.offset === 0;
  $("value-next").disabled = values.offset + size >= values.total;
}

const refreshValues = throttle(() => loadValues().catch(showDown), 300);
const refreshValueDevices = throttle(() => loadValueDevices().then(loadValues).catch(showDown), 300);

// A "values" event: the rows shown are changed in place; a point not shown
// (new, or on another page) is left to the next page load.
function onValues(ev) {
  if (ev.cleared || !values.dev || (ev.dev === values.dev && !values.rows.size)) {
    refreshValueDevices();
    return;
  }
  if (!Array.from($("value-dev").options).some((o) => o.value === ev.dev)) refreshValueDevices();
  if (ev.dev !== values.dev) return;
  let unseen = false;
  for (const p of ev.points) {
    const row = values.rows.get(p.name);
    if (!row) {
      unseen = true;
      continue;
    }
    row.querySelector(".val").textContent = p.val ?? "";
    row.querySelector(".quality").textContent = p.quality ?? "";
    row.querySelector(".time").textContent = p.timestamp ?? "";
    row.classList.add("flash");
    setTimeout(() => row.classList.remove("flash"), 50);
  }
  if (unseen && values.rows.size < Number($("value-size").value)) refreshValues();
}

// ---- SOE and events ----------------------------------------------------------
async function loadSoe() {
  const doc = await api("/api/soe?limit=50");
  $("soe-total").textContent = doc.total !== undefined ? "(" + doc.total + " stored)" : "";
  fill($("soe"), (doc.records || []).map((r) =>
    el("tr", {}, el("td", {}, r.timestamp), el("td", {}, r.dev), el("td", {}, r.event),
      el("td", {}, r.status),
      el("td", { class: "mono" }, (r.data || []).map((v) => v.name + "=" + v.val).join(" ")))));
  fill($("events"), doc.events.map((e) =>
    el("tr", {}, el("td", {}, e.at), el("td", {}, e.app), el("td", { class: "mono" }, e.topic),
      payloadCell(e.payload))));
}

// ---- Statistics --------------------------------------------------------------
function ms(answered, value) {
  return answered && typeof value === "number" ? value.toFixed(2) : "-";
}

async function loadStats() {
  const doc = await api("/api/stats");
  const all = $("stats-all").checked;
  const names = Object.keys(doc.services).sort();
  fill($("stats"), names.filter((n) => all || doc.services[n].received > 0).map((n) => {
    const s = doc.services[n];
    return el("tr", { "data-service": n }, el("td", {}, n),
      el("td", { class: "num received" }, s.received), el("td", { class: "num answered" }, s.answered),
      el("td", { class: "num" }, ms(s.answered, s.latencyMs)),
      el("td", { class: "num" }, ms(s.answered, s.maxLatencyMs)));
  }));
  const traffic = Object.entries(doc.traffic).filter(([, t]) => t.requests || t.answers)
    .map(([app, t]) => app + ": " + plural(t.requests, "request") + " (" + t.rxBytes + " B), " +
                       plural(t.answers, "answer") + " (" + t.txBytes + " B)");
  $("stats-totals").textContent = ["invalid " + doc.invalid, "unknown " + doc.unknown, ...traffic,
                                   plural(doc.http.streams, "page stream")].join(" · ");
  const list = $("service-names");
  if (list.options.length !== names.length) {
    const short = new Set(names.map((n) => n.slice(n.indexOf("/") + 1)));
    list.replaceChildren(...["*", ...short, ...names].map((n) => el("option", { value: n })));
  }
}

// ---- Faults ------------------------------------------------------------------
async function loadFaults() {
  const doc = await api("/api/faults");
  fill($("faults"), doc.faults.map((f) => {
    const clear = el("button", { type: "button", title: "clear this fault" }, "Clear");
    clear.addEventListener("click", () =>
      api("/api/faults?service=" + encodeURIComponent(f.service), { method: "DELETE" })
        .then(loadFaults).catch(faultError));
    return el("tr", { "data-service": f.service }, el("td", {}, f.service),
      el("td", { class: "mode" }, f.mode + (f.mode === "delay" || f.mode === "stale" ? "=" + f.ms : f.arg ? "=" + f.arg : "")),
      el("td", {}, f.count < 0 ? "until cleared" : f.count), el("td", {}, clear));
  }));
}

function faultError(e) {
  $("fault-error").textContent = e.message;
}

async function setFault(event) {
  event.preventDefault();
  $("fault-error").textContent = "";
  const body = { service: $("fault-service").value.trim(), mode: $("fault-mode").value };
  if ($("fault-arg").value !== "") body.arg = $("fault-arg").value;
  if ($("fault-count").value !== "") body.count = Number($("fault-count").value);
  try {
    await api("/api/faults", { method: "POST", headers: { "Content-Type": "application/json" },
                               body: JSON.stringify(body) });
    await loadFaults();
  } catch (e) {
    faultError(e);
  }
}

// ---- Views of other modules --------------------------------------------------
const knownViews = new Set(["devices", "values", "soe"]);

async function loadMore() {
  const doc = await api("/api/modules");
  const blocks = [];
  for (const m of doc.modules) {
    for (const v of m.views.filter((name) => !knownViews.has(name))) {
      const view = await api("/api/" + encodeURIComponent(v));
      blocks.push(el("h3", {}, m.app + " - " + v), el("pre", {}, JSON.stringify(view, null, 1)));
    }
  }
  $("card-more").hidden = blocks.length === 0;
  $("more").replaceChildren(...blocks);
}

// ---- Live stream and polling ---------------------------------------------------
function showDown() {
  $("live").textContent = "ttusim not reachable";
  $("live").className = "state off";
}

function loadAll() {
  return Promise.all([loadApps(), loadDevices(), loadValueDevices().then(loadValues), loadSoe(),
                      loadStats(), loadFaults(), loadMore()]).catch(showDown);
}

function connect() {
  const stream = new EventSource("/api/stream");
  const soe = throttle(() => loadSoe().catch(showDown), 300);
  const apps = throttle(() => loadApps().catch(showDown), 300);
  const faults = throttle(() => loadFaults().catch(showDown), 200);
  stream.addEventListener("hello", () => {
    $("live").textContent = "live";
    $("live").className = "state on";
    loadAll();
  });
  stream.addEventListener("values", (m) => onValues(JSON.parse(m.data)));
  stream.addEventListener("soe", soe);
  stream.addEventListener("event", soe);
  stream.addEventListener("apps", apps);
  stream.addEventListener("faults", faults);
  stream.addEventListener("reset", loadAll);
  stream.onerror = () => {
    $("live").textContent = "reconnecting";
    $("live").className = "state off";
  };
}

function init() {
  $("value-dev").addEventListener("change", () => {
    values.dev = $("value-dev").value;
    values.offset = 0;
    loadValues().catch(showDown);
  });
  const refilter = () => { values.offset = 0; refreshValues(); };
  $("value-filter").addEventListener("input", refilter);
  $("value-size").addEventListener("change", refilter);
  $("value-prev").addEventListener("click", () => {
    values.offset = Math.max(0, values.offset - Number($("value-size").value));
    loadValues().catch(showDown);
  });
  $("value-next").addEventListener("click", () => {
    values.offset += Number($("value-size").value);
    loadValues().catch(showDown);
  });
  $("model-filter").addEventListener("input", throttle(() => { model.offset = 0; loadDevices(); }, 300));
  $("model-prev").addEventListener("click", () => {
    model.offset = Math.max(0, model.offset - model.limit);
    loadDevices();
  });
  $("model-next").addEventListener("click", () => {
    if (model.offset + model.limit < model.total) model.offset += model.limit;
    loadDevices();
  });
  $("stats-all").addEventListener("change", loadStats);
  $("fault-form").addEventListener("submit", setFault);
  $("fault-clear-all").addEventListener("click", () =>
    api("/api/faults", { method: "DELETE" }).then(loadFaults).catch(faultError));
  loadAll();
  connect();
  // What has no event of its own (registrations, counters) is polled.
  setInterval(() => Promise.all([loadApps(), loadStats(), loadDevices(), loadValueDevices()])
    .catch(showDown), 3000);
}

init();
)PAGE";

}  // namespace ttusim
