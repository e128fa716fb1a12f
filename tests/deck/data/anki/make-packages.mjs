// Makes the Anki packages that other programs write, kept beside this script as test data:
//   cd tests/deck/data/anki && npm install && node make-packages.mjs
// anki-apkg-export and genanki-js both write the older form (collection.anki2, media as JSON).
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);

// A PNG of w x h pixels, each [r, g, b], written by hand: neither package draws.
function png(width, height, colourAt) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per sample
  header[9] = 2; // RGB
  const rows = [];
  for (let y = 0; y < height; y++) {
    rows.push(0); // no filter
    for (let x = 0; x < width; x++) rows.push(...colourAt(x, y));
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(Buffer.from(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// Japan's flag and a sun: a red disc on white, a yellow one on blue.
const disc = (inside, outside) => (x, y) =>
  (x - 30) ** 2 + (y - 20) ** 2 < 144 ? inside : outside;
const japan = png(60, 40, disc([220, 0, 0], [255, 255, 255]));
const sun = png(60, 40, disc([255, 220, 0], [0, 0, 200]));

async function ankiApkgExport() {
  const AnkiExport = require("anki-apkg-export").default;
  const apkg = new AnkiExport("Flags and words");
  apkg.addMedia("japan.png", japan);
  apkg.addCard('<img src="japan.png" />', "Japan");
  apkg.addCard("water", "水");
  apkg.addCard("H<sub>2</sub>O &amp; ice", "water<br>and ice");
  apkg.addCard("[sound:bell.mp3]", "bell");
  const zip = await apkg.save();
  fs.writeFileSync(path.join(here, "anki-apkg-export.apkg"), zip, "binary");
}

async function genankiJs() {
  // genanki-js is written for browsers: it is loaded as the module it is, with its one call
  // to a browser's download (file-saver's saveAs) taken in here instead.
  const source = fs
    .readFileSync(require.resolve("genanki-js"), "utf8")
    .replace('import { saveAs } from "file-saver";', "const saveAs = (...file) => globalThis.quorvalsSaveAs(...file);");
  const shim = path.join(here, ".genanki-node.mjs");
  fs.writeFileSync(shim, source);
  try {
    const genanki = await import(pathToFileURL(shim).href);
    const initSqlJs = createRequire(require.resolve("genanki-js"))("sql.js");
    const SQL = await initSqlJs();
    const saved = new Promise((resolve) => {
      globalThis.quorvalsSaveAs = async (blob, name) =>
        resolve([Buffer.from(await blob.arrayBuffer()), name]);
    });

    const reversed = new genanki.Model({
      name: "Basic (and reversed card)",
      id: "1543634829843",
      flds: [{ name: "Front" }, { name: "Back" }],
      req: [
        [0, "all", [0]],
        [1, "all", [1]],
      ],
      tmpls: [
        { name: "Card 1", qfmt: "{{Front}}", afmt: "{{FrontSide}}\n\n<hr id=answer>\n\n{{Back}}" },
        { name: "Card 2", qfmt: "{{Back}}", afmt: "{{FrontSide}}\n\n<hr id=answer>\n\n{{Front}}" },
      ],
    });
    const cloze = new genanki.ClozeModel({
      name: "Cloze",
      id: "1550428389041",
      flds: [{ name: "Text" }, { name: "Extra" }],
      tmpl: { qfmt: "{{cloze:Text}}", afmt: "{{cloze:Text}}<br>{{Extra}}" },
    });
    const words = new genanki.Deck(1653000000001, "Languages::Japanese");
    words.addNote(reversed.note(["猫", "cat"]));
    words.addNote(reversed.note(['<img src="sun.png">', "sun"]));
    const places = new genanki.Deck(1653000000002, "Languages::Places");
    places.addNote(cloze.note(["{{c1::Tokyo}} is the capital of {{c2::Japan::a country}}", ""]));

    const pkg = new genanki.Package();
    pkg.setSqlJs(new SQL.Database());
    pkg.addDeck(words);
    pkg.addDeck(places);
    pkg.addMedia(sun, "sun.png");
    pkg.writeToFile("genanki-js.apkg");
    const [bytes] = await saved;
    fs.writeFileSync(path.join(here, "genanki-js.apkg"), bytes);
  } finally {
    fs.rmSync(shim, { force: true });
  }
}

await ankiApkgExport();
await genankiJs().catch((e) => {
  console.error(e);
  process.exit(1);
});
