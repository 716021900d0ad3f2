// Shows the running version, asked of the host, so the placeholder proves the
// bridge works end to end.
const line = document.getElementById("version");
const host = window.__CORVANE__;
if (host) {
  host.invoke("app.version").then(
    (v) => (line.textContent = "Version " + v),
    (e) => (line.textContent = String(e)),
  );
} else {
  line.textContent = "Host bridge unavailable";
}
