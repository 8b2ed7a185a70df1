/*
 * Builds the shopper's page by putting the state address into a fixed HTML template. In the
 * browser, poll fetches that address and hands an object reply to draw, while a second timer
 * measures how long ago the last reply was drawn. Both go through draw, which fills the fixed
 * fields and rebuilds the item rows. Two variables tie them together: lastText avoids needless
 * redraws, and lastDrawn tells when the till has gone silent.
 */
#include "base/customer_display/customer_display_html.h"

#include "base/util/json.h"

namespace {

// The address as a JavaScript string literal that no text can end the script element with.
QByteArray scriptString(const QString &text)
{
    // dump adds the surrounding quotes and escapes quotes and backslashes inside, in a form
    // JavaScript reads back as the same string.
    QByteArray literal = QByteArray::fromStdString(Json(json::toStd(text)).dump());
    literal.replace("<", "\\u003c");
    return literal;
}

// draw stamps lastDrawn before comparing texts, so an unchanged cart still counts as a sign of
// life. Failed fetches and unsuccessful replies are ignored, which lets the stamp age: past 15000
// ms, checked every 3000 ms, the disconnected text is drawn once and lastDrawn becomes null until
// a reply comes. Before the first reply it is null too, so the page stays on its welcome texts.
// The keys of starts must match both element ids and state fields; a missing or empty field shows
// its start text, so an empty total shows a dash.
constexpr const char *kPage = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>TAVOLY • Customer display</title>
<style>
*{box-sizing:border-box}
body{margin:0;font-family:"DejaVu Sans",Arial,sans-serif;background:#f2f5f9;color:#14213d}
header{display:flex;justify-content:space-between;align-items:center;padding:20px 28px;background:#14213d;color:#fff}
header h1{margin:0;font-size:28px}
header p{margin:4px 0 0;opacity:.8}
.badge{border:1px solid rgba(255,255,255,.5);border-radius:16px;padding:6px 14px;font-weight:bold}
main{display:flex;gap:20px;padding:20px 28px}
.panel{background:#fff;border-radius:14px;padding:20px;box-shadow:0 2px 8px rgba(20,33,61,.08)}
#shopping{flex:1}
#totals{width:340px}
h2{margin:0 0 4px}
#count{color:#5c6b84;margin:0 0 12px}
.row{display:flex;justify-content:space-between;gap:12px;padding:12px 0;border-top:1px solid #e3e8ef}
.row .name{font-weight:bold}
.row .detail{color:#5c6b84;font-size:14px}
.row .total{font-weight:bold;white-space:nowrap}
.empty{color:#5c6b84;padding:12px 0}
.label{color:#5c6b84;font-size:13px;letter-spacing:.05em}
#total{font-size:40px;font-weight:bold;margin:4px 0 16px}
.pair{display:flex;justify-content:space-between;padding:6px 0}
#status{margin:16px 0;padding:12px;border-radius:10px;background:#eef3fb}
#message{color:#5c6b84}
button{margin-top:16px;padding:10px 16px;border-radius:10px;border:1px solid #14213d;background:#fff;font:inherit;cursor:pointer}
@media (max-width:700px){main{flex-direction:column-reverse}#totals{width:auto}}
</style>
</head>
<body>
<header><div><h1 id="shop">Welcome</h1><p id="branch">Your checkout, clearly displayed</p></div><span class="badge">TAVOLY POS</span></header>
<main>
<section id="shopping" class="panel"><h2>Your shopping</h2><p id="count">Ready when you are</p><div id="rows"></div></section>
<aside id="totals" class="panel">
<div class="label">ORDER TOTAL</div><div id="total">—</div>
<div class="pair"><span>Before tax</span><span id="net">—</span></div>
<div class="pair"><span>Tax included / added</span><span id="tax">—</span></div>
<div id="status">Welcome. Your items will appear here.</div>
<div id="message">Thank you for shopping with us.</div>
<button id="fullscreen" type="button">Full screen</button>
</aside>
</main>
<script>
(function () {
  "use strict";
  var stateAddress = @STATE@;
  var starts = {shop: "Welcome", branch: "Your checkout, clearly displayed", total: "—", net: "—", tax: "—",
                status: "Welcome. Your items will appear here.", message: "Thank you for shopping with us."};
  var lastText = null;
  var lastDrawn = null;
  function text(value, start) { return (typeof value === "string" && value !== "") ? value : start; }
  function element(tag, className, value) {
    var node = document.createElement(tag);
    node.className = className;
    node.textContent = value;
    return node;
  }
  function draw(state) {
    lastDrawn = Date.now();
    var json = JSON.stringify(state);
    if (json === lastText) return;
    lastText = json;
    Object.keys(starts).forEach(function (key) {
      document.getElementById(key).textContent = text(state[key], starts[key]);
    });
    var items = Array.isArray(state.items) ? state.items : [];
    document.getElementById("count").textContent = items.length > 0
      ? items.length + " item lines · Please check your order" : "Ready when you are";
    var rows = document.getElementById("rows");
    while (rows.firstChild) rows.removeChild(rows.firstChild);
    if (items.length === 0) {
      rows.appendChild(element("div", "empty", "A clear view of every item and every price."));
      return;
    }
    items.forEach(function (item) {
      var row = element("div", "row", "");
      var left = element("div", "", "");
      left.appendChild(element("div", "name", text(item && item.name, "")));
      left.appendChild(element("div", "detail", text(item && item.detail, "")));
      row.appendChild(left);
      row.appendChild(element("div", "total", text(item && item.total, "")));
      rows.appendChild(row);
    });
  }
  function poll() {
    fetch(stateAddress, {cache: "no-store"}).then(function (reply) {
      if (!reply.ok) return null;
      return reply.json();
    }).then(function (state) {
      if (state && typeof state === "object") draw(state);
    }).catch(function () {});
  }
  setInterval(function () {
    if (lastDrawn !== null && Date.now() - lastDrawn > 15000) {
      draw({status: "Display disconnected. Please ask the cashier to reconnect."});
      lastDrawn = null;
    }
  }, 3000);
  document.getElementById("fullscreen").addEventListener("click", function () {
    if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  });
  draw({});
  lastDrawn = null;
  lastText = null;
  poll();
  setInterval(poll, 500);
})();
</script>
</body>
</html>
)HTML";

}  // namespace

QByteArray customerDisplayHtml(const QString &stateAddress)
{
    QByteArray page(kPage);
    // The literal brings its own quotes, so the marker stands bare in the template; quoting it
    // there would break the script. The address /state?key=k gives stateAddress = "/state?key=k".
    page.replace("@STATE@", scriptString(stateAddress));
    return page;
}
