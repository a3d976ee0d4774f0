// Serves the web build's page from a folder on 127.0.0.1, with the cross-origin isolation headers its
// threads need (shared memory). Prints the page's address on its first line; runs until stopped.
//   node scripts/web-serve.mjs FOLDER [PORT] [--log]   (PORT 0 or none: a free one)
// --log: one line per answer on stderr, "METHOD PATH STATUS BYTES" (the query is never written).
import {createServer} from "node:http";
import {createReadStream, statSync} from "node:fs";
import {extname, join, normalize, resolve, sep} from "node:path";

const args = process.argv.slice(2).filter((a) => a !== "--log");
const logging = process.argv.includes("--log");
const root = resolve(args[0] || ".");
const port = Number(args[1] || 0);
const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".png": "image/png", ".svg": "image/svg+xml",
};

const server = createServer((req, res) => {
  if (logging)
    res.on("finish", () => {
      const path = req.url.split("?")[0].slice(0, 200).replace(/[\x00-\x1f\x7f]/g, "?");
      process.stderr.write(`${req.method} ${path} ${res.statusCode} ${res.bodyBytes || 0}\n`);
    });
  let path;
  try {
    path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
  } catch {
    res.writeHead(400).end("bad address");
    return;
  }
  if (path.endsWith("/")) path += "shelfwise.html";
  // Only files inside the folder: no way out of it through .. or an absolute path.
  const file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) {
    res.writeHead(403).end("outside the served folder");
    return;
  }
  let st;
  try {
    st = statSync(file);
    if (!st.isFile()) throw new Error("not a file");
  } catch {
    res.writeHead(404).end("not found");
    return;
  }
  const headers = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
    // Asked again every time (a new build is used at once), answered "not modified" when it is not:
    // the service worker's copy of a file the page has just fetched costs no second download.
    "Cache-Control": "no-cache",
    "ETag": `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}"`,
    "Last-Modified": st.mtime.toUTCString(),
  };
  if (req.headers["if-none-match"] === headers.ETag) {
    res.writeHead(304, headers).end();
    return;
  }
  res.writeHead(200, {...headers, "Content-Type": types[extname(file)] || "application/octet-stream", "Content-Length": st.size});
  if (req.method === "HEAD") return res.end();
  res.bodyBytes = st.size;
  createReadStream(file).pipe(res);
});
server.listen(port, "127.0.0.1", () => {
  console.log(`http://127.0.0.1:${server.address().port}/shelfwise.html`);
});
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => server.close(() => process.exit(0)));
