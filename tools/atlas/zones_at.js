// Reads "latitude longitude" lines from standard input and writes for each
// the time zones whose boundaries hold the point (geo-tz with the
// timezone-boundary-builder data), separated by blanks, one line each.
"use strict";
const { find } = require("geo-tz/all");
const lines = require("fs").readFileSync(0, "utf8").split("\n");
const out = [];
for (const line of lines) {
  if (!line.trim()) continue;
  const [lat, lon] = line.trim().split(/\s+/).map(Number);
  out.push(find(lat, lon).join(" "));
}
process.stdout.write(out.join("\n") + (out.length ? "\n" : ""));
