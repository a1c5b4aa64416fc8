// The look of the report page: one inline style sheet, system fonts only,
// light and dark colour schemes, columns that fold on a narrow screen.
#pragma once

#include <string_view>

namespace zvoice {

// A single style sheet that the page inlines in its head. It is built on custom properties, so the
// dark scheme only redefines colours. Its classes match the markup the report writers produce:
// card sections, the sticky listen bar, the measures table with best, undefined and failure cells,
// chips, figure grids, chart bars, ticks, series, legend and the spectrogram key. Grids use
// min(100%, N px) tracks, so figures and charts fold to one column on a narrow screen. Below 600
// px, the padding shrinks and the listen bar's hint is hidden.
inline constexpr std::string_view kPageStyle = R"css(
:root {
  color-scheme: light dark;
  --bg: #f5f6f8; --card: #ffffff; --fg: #1d2330; --muted: #5d6876; --line: #e1e5ec;
  --bar: #9fb5d0; --best: #16824a; --accent: #2a64c8; --warn: #b3261e;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #121519; --card: #1b1f26; --fg: #e5e8ee; --muted: #9aa3b0; --line: #2c323c;
    --bar: #4d6888; --best: #46c07c; --accent: #7aa7ff; --warn: #ff8a80;
  }
}
* { box-sizing: border-box; }
body {
  margin: 0; background: var(--bg); color: var(--fg);
  font: 15px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
}
main { max-width: 1200px; margin: 0 auto; padding: 0 20px 40px; }
a { color: var(--accent); text-decoration: none; }
a:hover { text-decoration: underline; }
header.page { max-width: 1200px; margin: 0 auto; padding: 28px 20px 8px; }
.kicker { margin: 0; font-size: .75rem; letter-spacing: .09em; text-transform: uppercase; color: var(--muted); }
h1 { margin: .1em 0 .2em; font-size: 1.8rem; line-height: 1.2; overflow-wrap: anywhere; }
.input-description { margin: 0 0 12px; color: var(--muted); }
dl.settings { display: grid; grid-template-columns: max-content 1fr; gap: 2px 18px; margin: 0 0 12px; }
dl.settings dt { color: var(--muted); }
dl.settings dd { margin: 0; overflow-wrap: anywhere; }
pre.command {
  margin: 0; padding: 8px 12px; border: 1px solid var(--line); border-radius: 6px; background: var(--card);
  white-space: pre-wrap; overflow-wrap: anywhere;
  font: 13px/1.45 ui-monospace, SFMono-Regular, Menlo, Consolas, "DejaVu Sans Mono", monospace;
}
.listen-bar {
  position: sticky; top: 0; z-index: 5; background: var(--card); border-bottom: 1px solid var(--line);
  box-shadow: 0 1px 6px rgba(0, 0, 0, .06);
}
.listen-bar > div {
  max-width: 1200px; margin: 0 auto; padding: 8px 20px;
  display: flex; flex-wrap: wrap; align-items: center; gap: 6px 16px;
}
.listen-bar strong { white-space: nowrap; }
.listen-bar .hint { color: var(--muted); font-size: .85rem; }
audio { width: 100%; max-width: 480px; height: 36px; }
section.card {
  margin: 20px 0; padding: 18px 22px; background: var(--card);
  border: 1px solid var(--line); border-radius: 10px;
}
h2 { margin: 0 0 12px; font-size: 1.2rem; }
h3 { margin: 0; font-size: 1.1rem; display: flex; flex-wrap: wrap; align-items: center; gap: 4px 10px; }
h3 .description { color: var(--muted); font-weight: 400; font-size: .92rem; }
.note { margin: 0 0 12px; color: var(--muted); font-size: .9rem; }
.figures { display: grid; grid-template-columns: repeat(auto-fit, minmax(min(100%, 300px), 1fr)); gap: 14px 20px; }
.key { display: flex; align-items: center; gap: 8px; margin: 12px 0 0; color: var(--muted); font-size: .8rem; }
.key svg { display: inline-block; width: 180px; height: 10px; border-radius: 2px; }
figure { margin: 0; min-width: 0; }
figcaption { margin-bottom: 4px; color: var(--muted); font-size: .85rem; }
figure img { display: block; width: 100%; height: auto; border-radius: 4px; }
.table-wrap { overflow-x: auto; }
table { width: 100%; border-collapse: collapse; font-size: .9rem; font-variant-numeric: tabular-nums; }
th, td { padding: 6px 8px; border-bottom: 1px solid var(--line); text-align: right; white-space: nowrap; vertical-align: bottom; }
thead th { font-weight: 600; white-space: normal; min-width: 4.5em; }
th .unit { display: block; color: var(--muted); font-size: .8em; font-weight: 400; }
tbody th, thead th:first-child, th:nth-child(2), td:nth-child(2) { text-align: left; }
tbody th { font-weight: 600; }
tbody tr:hover { background: var(--bg); }
td.best { color: var(--best); font-weight: 700; }
td.undefined { color: var(--muted); }
td.failure { color: var(--warn); text-align: left; white-space: normal; }
.swatch { display: inline-block; width: 11px; height: 11px; margin-right: 8px; border-radius: 3px; }
.charts { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 360px), 1fr)); gap: 22px 28px; }
svg { display: block; width: 100%; height: auto; overflow: visible; }
svg text { fill: var(--fg); font: 12px system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif; }
.measure { color: var(--fg); font-weight: 600; }
figcaption .better { margin-left: 6px; font-size: .8em; }
.bar { fill: var(--bar); }
.bar.best, text.value.best { fill: var(--best); }
text.value { fill: var(--muted); }
text.value.best { font-weight: 700; }
text.undefined { fill: var(--muted); font-style: italic; }
p.undefined { color: var(--muted); font-style: italic; }
line.zero { stroke: var(--muted); stroke-width: 1; }
.grid line { stroke: var(--line); stroke-width: 1; }
.tick text { fill: var(--muted); }
.series path { stroke-width: 1.6; stroke-linejoin: round; stroke-linecap: round; }
.series circle { stroke: none; }
.legend { display: flex; flex-wrap: wrap; gap: 4px 18px; margin: 8px 0 0; padding: 0; list-style: none; font-size: .85rem; }
.legend li { display: flex; align-items: center; gap: 6px; }
.legend svg { display: inline-block; width: 28px; height: 10px; }
ul.chips { display: flex; flex-wrap: wrap; gap: 6px; margin: 10px 0 12px; padding: 0; list-style: none; }
ul.chips li { padding: 1px 10px; border: 1px solid var(--line); border-radius: 999px; background: var(--bg); font-size: .8rem; font-variant-numeric: tabular-nums; }
ul.chips li.best { border-color: var(--best); color: var(--best); }
p.failure { margin: 10px 0 0; color: var(--warn); }
.row-audio { margin: 10px 0 14px; }
@media (max-width: 600px) {
  main, header.page, .listen-bar > div { padding-left: 12px; padding-right: 12px; }
  section.card { padding: 14px; }
  .listen-bar .hint { display: none; }
}
footer { padding: 0 20px 24px; color: var(--muted); font-size: .8rem; text-align: center; }
)css";

}  // namespace zvoice
