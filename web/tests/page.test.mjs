// The web page in a real browser: Debian's chromium, headless, driven by playwright-core. Every
// export the page makes is compared byte for byte with dithora-convert's for the same PNG and
// settings; the canvases with the converter's --preview picture.
//
// Environment (set by CTest): DITHORA_PAGE (build/web/dithora.html), DITHORA_CONVERT,
// DITHORA_NODE_MODULES (where npm ci put playwright-core), DITHORA_CHROMIUM, DITHORA_SCRATCH.
// DITHORA_SCREENSHOT, when set, is where the page's screenshot goes (docs/screenshots/web.png).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { pathToFileURL } from "node:url";

import * as pictures from "./pictures.mjs";

const env = (name) => {
    const value = process.env[name];
    if (!value) {
        console.error(`${name} is not set: run the browser tests through ctest`);
        process.exit(1);
    }
    return value;
};

const chromiumPath = process.env.DITHORA_CHROMIUM || "/usr/bin/chromium";
if (!fs.existsSync(chromiumPath) || chromiumPath.endsWith("-NOTFOUND")) {
    console.log(`SKIPPED: the browser tests need chromium (Debian package chromium), not found at ${chromiumPath}`);
    process.exit(77);
}

const pagePath = env("DITHORA_PAGE");
const convertPath = env("DITHORA_CONVERT");
const scratch = env("DITHORA_SCRATCH");
const { chromium } = createRequire(path.join(env("DITHORA_NODE_MODULES"), "index.js"))("playwright-core");
const pageUrl = pathToFileURL(pagePath).href;

fs.rmSync(scratch, { recursive: true, force: true });
fs.mkdirSync(scratch, { recursive: true });

// Writes a picture as PNG under the scratch folder; its path.
function savePng(name, picture, colorType = pictures.Rgb) {
    const file = path.join(scratch, name + ".png");
    fs.writeFileSync(file, pictures.encodePng(picture, colorType));
    return file;
}

// dithora-convert's output for one picture and setting.
function convert(input, settings, format, extra = []) {
    const args = ["-q", "-f", format, "-l", String(settings.levels), "-b", String(settings.brightness),
        "-c", String(settings.contrast), "-d", settings.dialect === 1 ? "68k" : "z80"];
    if (settings.rle) {
        args.push("-r");
    }
    if (settings.zx0) {
        args.push("--compress", "zx0");
    }
    if (settings.dither) {
        args.push("--dither", settings.dither);
    }
    if (settings.invert) {
        args.push("--invert");
    }
    if (settings.lsb) {
        args.push("--bit-order", "lsb");
    }
    if (settings.rowPad) {
        args.push("--row-pad");
    }
    // Binary data has no labels nor lines: the page leaves these out of it, the converter refuses them.
    if (settings.symbol && format !== "bin") {
        args.push("--symbol", settings.symbol);
    }
    if (settings.finalNewline && format !== "bin") {
        args.push("--final-newline");
    }
    return execFileSync(convertPath, [...args, ...extra, "-o", "-", input], { maxBuffer: 1 << 26 });
}

// The one-line reason dithora-convert refuses these arguments with (its usage error).
function refusalOf(args) {
    try {
        execFileSync(convertPath, ["-q", "-o", "-", ...args, path.join(scratch, "refused.png")], { stdio: "pipe" });
    } catch (error) {
        assert.equal(error.status, 2, `dithora-convert ${args.join(" ")}: a usage error`);
        const [line] = error.stderr.toString().split("\n");
        assert.match(line, /^dithora-convert: /);
        return line.slice("dithora-convert: ".length);
    }
    assert.fail(`dithora-convert ${args.join(" ")} was not refused`);
}

function previewOf(input, settings) {
    const preview = path.join(scratch, "cli-preview.png");
    convert(input, settings, "bin", ["--preview", preview]);
    return pictures.decodePng(fs.readFileSync(preview));
}

// The picture at twice the size, each pixel a 2 x 2 block: what the double-size preview shows.
function doubled({ width, height, rgba }) {
    const out = Buffer.alloc(width * height * 16);
    for (let y = 0; y < 2 * height; y++) {
        for (let x = 0; x < 2 * width; x++) {
            rgba.copy(out, 4 * (y * 2 * width + x), 4 * ((y >> 1) * width + (x >> 1)), 4 * ((y >> 1) * width + (x >> 1)) + 4);
        }
    }
    return { width: 2 * width, height: 2 * height, rgba: out };
}

let browser;

async function openPage(options = {}) {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 }, ...options });
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(pageUrl);
    await page.waitForSelector("body[data-ready=true]");
    page.errors = errors;
    return page;
}

// Opens a file through the file chooser and waits for the page's answer, which it returns.
async function choose(page, file) {
    await page.$eval("#message", (element) => { element.textContent = ""; });
    await page.getByLabel("Open a picture").setInputFiles(file);
    await page.waitForFunction(() => document.getElementById("message").textContent !== "");
    return page.$eval("#message", (element) => ({ text: element.textContent, kind: element.className }));
}

async function setSlider(page, label, value) {
    await page.getByLabel(label).evaluate((slider, v) => {
        slider.value = String(v);
        slider.dispatchEvent(new Event("input", { bubbles: true }));
    }, value);
}

async function apply(page, settings) {
    await page.getByLabel(String(settings.levels), { exact: true }).check();
    await setSlider(page, "Brightness", settings.brightness);
    await setSlider(page, "Contrast (percent)", settings.contrast);
    await page.getByLabel(settings.dialect === 1 ? "68k (dc.b)" : "Z80 (.db)").check();
    await page.getByLabel("RLE compressed").setChecked(settings.rle);
    await page.getByLabel("Dithering mode").selectOption(settings.dither || "none");
    await page.getByLabel("Invert (white and black swap)").setChecked(Boolean(settings.invert));
    await page.getByLabel("Symbol name").fill(settings.symbol || "");
    await page.getByLabel("Bit order").selectOption(settings.lsb ? "lsb" : "msb");
    await page.getByLabel("Each row starts on a new byte").setChecked(Boolean(settings.rowPad));
    await page.getByLabel("Line break after the last line").setChecked(Boolean(settings.finalNewline));
}

// The page's screen grays as the command line's --gray, --shades and --codes: { preset, shades,
// codes }, the preset chosen first (None empties both lists) and the lists given then typed over what
// it filled in.
async function applyGrays(page, grays) {
    await page.getByLabel("Preset", { exact: true }).selectOption(grays.preset || "");
    for (const [label, value] of [["Shades", grays.shades], ["Codes", grays.codes]]) {
        if (value !== undefined) {
            const input = page.getByLabel(label, { exact: true });
            await input.fill(value);
            await input.dispatchEvent("change");
        }
    }
}

function grayArgs(grays) {
    return [["--gray", grays.preset], ["--shades", grays.shades], ["--codes", grays.codes]]
        .filter(([, value]) => value !== undefined).map(([option, value]) => [option, value.replace(/\s+/g, "")]).flat();
}

// Clicks an export button that must be refused: no download, the message as given.
async function assertRefused(page, button, message, what) {
    let downloaded = false;
    const listener = () => { downloaded = true; };
    page.on("download", listener);
    await page.$eval("#message", (element) => { element.textContent = ""; });
    await page.getByRole("button", { name: button }).click();
    await page.waitForFunction(() => document.getElementById("message").textContent !== "");
    page.off("download", listener);
    assert.deepEqual(await page.$eval("#message", (e) => ({ text: e.textContent, kind: e.className })),
        { text: message, kind: "error" }, what);
    assert.equal(downloaded, false, what + ": nothing downloaded");
}

async function download(page, button) {
    const [file] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: button }).click()]);
    return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

// As download, for a page that has made many downloads in a row: now and then headless chromium lets
// one pass without a download event (the page has written its "Exported" message), and a second click
// brings it.
async function downloadAgainIfLost(page, button) {
    try {
        const [file] = await Promise.all([page.waitForEvent("download", { timeout: 5000 }),
            page.getByRole("button", { name: button }).click()]);
        return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
    } catch (error) {
        assert.match(await page.textContent("#message"), /^Exported /, `${button}: no download and no export`);
        console.log(`${button}: the download event was lost, clicked again`);
        return download(page, button);
    }
}

async function copied(page) {
    await page.$eval("#message", (element) => { element.textContent = ""; });
    await page.getByRole("button", { name: "Copy to clipboard" }).click();
    await page.waitForFunction(() => document.getElementById("message").textContent.startsWith("Copied"));
    return page.evaluate(() => navigator.clipboard.readText());
}

// A canvas's pixels, passed out of the page as base64: far quicker than a list of numbers.
async function canvasPixels(page, id) {
    const { width, height, data } = await page.$eval("#" + id, (canvas) => {
        const bytes = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000) {
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        }
        return { width: canvas.width, height: canvas.height, data: btoa(text) };
    });
    return { width, height, rgba: Buffer.from(data, "base64") };
}

function assertSamePicture(actual, expected, what) {
    assert.equal(`${actual.width} x ${actual.height}`, `${expected.width} x ${expected.height}`, what + ": size");
    const a = Buffer.from(actual.rgba), e = Buffer.from(expected.rgba);
    if (!a.equals(e)) {
        let first = 0;
        while (a[first] === e[first]) {
            first++;
        }
        const pixel = first >> 2;
        assert.fail(`${what}: pixel (${pixel % actual.width}, ${Math.floor(pixel / actual.width)}) differs`);
    }
}

function assertSameBytes(actual, expected, what) {
    if (!Buffer.from(actual).equals(Buffer.from(expected))) {
        let first = 0;
        while (actual[first] === expected[first]) {
            first++;
        }
        assert.fail(`${what}: ${actual.length} bytes against ${expected.length}, first difference at byte ${first}`);
    }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Settings across the ranges' ends and inside them, every level count and dithering mode, both
// dialects, RLE on and off, inverted or not, with and without a symbol, in every layout, with and
// without the final line break.
const settingsTable = [
    { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0, dither: "none" },
    { levels: 2, brightness: 40, contrast: 150, rle: true, dialect: 1, dither: "ordered", invert: true, symbol: "logo" },
    { levels: 8, brightness: -60, contrast: 80, rle: true, dialect: 0, dither: "floyd-steinberg", symbol: "_pic2",
        lsb: true, finalNewline: true },
    { levels: 8, brightness: 255, contrast: 200, rle: false, dialect: 1, dither: "atkinson", rowPad: true, invert: true },
    { levels: 2, brightness: -255, contrast: 122, rle: true, dialect: 0, dither: "dbs", lsb: true, rowPad: true },
    { levels: 4, brightness: 17, contrast: 94, rle: true, dialect: 1, dither: "none", invert: true, symbol: "Title_Screen",
        rowPad: true, finalNewline: true },
    { levels: 4, brightness: -20, contrast: 110, rle: false, dialect: 0, dither: "dbs", symbol: "s", lsb: true },
    { levels: 2, brightness: 0, contrast: 100, rle: true, dialect: 1, dither: "floyd-steinberg", finalNewline: true },
    { levels: 8, brightness: 33, contrast: 176, rle: true, dialect: 0, dither: "ordered", invert: true, lsb: true,
        rowPad: true, symbol: "big" },
    { levels: 4, brightness: -90, contrast: 140, rle: false, dialect: 1, dither: "atkinson", symbol: "gfx" },
    { levels: 3, brightness: 0, contrast: 100, rle: false, dialect: 0, dither: "none" },
    { levels: 6, brightness: 10, contrast: 120, rle: true, dialect: 1, dither: "floyd-steinberg" },
    { levels: 7, brightness: 0, contrast: 100, rle: false, dialect: 0, dither: "ordered", symbol: "seven" },
    { levels: 5, brightness: -15, contrast: 90, rle: false, dialect: 0, dither: "atkinson" },
];

// Pictures of every kind: flat areas, gradients, noise, odd sizes whose pixel count is no multiple
// of 8, a single pixel, pictures larger than 240 x 128 in either direction, and the PNG kinds.
const pictureTable = [
    { name: "flat", picture: pictures.flat(64, 32, 128, 128, 128) },
    { name: "gradient", picture: pictures.gradient(240, 128) },
    { name: "noise-odd", picture: pictures.noise(97, 61, 7) },
    { name: "mixed", picture: pictures.mixed(240, 128, 3) },
    { name: "photo-wide", picture: pictures.photo(320, 200, 11) },
    { name: "tall", picture: pictures.noise(30, 300, 5) },
    { name: "one-pixel", picture: pictures.flat(1, 1, 90, 60, 30) },
    { name: "gray-png", picture: pictures.mixed(100, 50, 9), colorType: pictures.Gray },
    { name: "rgba-png", picture: pictures.photo(120, 90, 4), colorType: pictures.Rgba },
    { name: "palette-png", picture: pictures.mixed(200, 40, 6), colorType: pictures.Palette },
];

before(async () => {
    browser = await chromium.launch({
        executablePath: chromiumPath,
        args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [],
    });
});

after(async () => {
    await browser?.close();
});

// Each picture meets every other row of the settings table, starting at its own, so every row meets
// several kinds of picture; the mixed picture meets them all.
function settingsFor(index, name) {
    return name === "mixed" ? settingsTable : settingsTable.filter((_, row) => (row + index) % 2 === 0);
}

describe("exports equal dithora-convert's, byte for byte", () => {
    // One page opens every picture in turn, as a user would.
    let page;
    before(async () => {
        page = await openPage();
    });
    after(async () => {
        await page.context().close();
    });
    for (const [index, { name, picture, colorType }] of pictureTable.entries()) {
        test(name, async () => {
            const file = savePng(name, picture, colorType);
            assert.equal((await choose(page, file)).kind, "note");
            for (const settings of settingsFor(index, name)) {
                const what = `${name} ${JSON.stringify(settings)}`;
                await apply(page, settings);
                const asm = await download(page, "Download .asm");
                assert.equal(asm.name, name + ".asm");
                assertSameBytes(asm.bytes, convert(file, settings, "asm"), what + " .asm");
                const bin = await download(page, "Download .bin");
                assert.equal(bin.name, name + ".bin");
                assertSameBytes(bin.bytes, convert(file, settings, "bin"), what + " .bin");
                const clip = await copied(page);
                assert.equal(clip, convert(file, settings, "clip").toString("latin1"), what + " clipboard");
                const c = await download(page, "Download .c");
                assert.equal(c.name, name + ".c");
                assertSameBytes(c.bytes, convert(file, settings, "c"), what + " .c");
            }
            assert.deepEqual(page.errors, []);
        });
    }
});

describe("sprites", () => {
    // The page's sprite controls as the command line's options.
    async function applySprites(page, sprite) {
        await page.getByLabel("Cut the picture into sprites").check();
        await page.getByLabel("Sprite width").fill(String(sprite.width));
        await page.getByLabel("Sprite height").fill(String(sprite.height));
        await page.getByLabel("Sprite order").selectOption(sprite.columns ? "columns" : "rows");
        await page.getByLabel("Mask from transparency").setChecked(Boolean(sprite.mask));
        await page.getByLabel("Mask bits").selectOption(sprite.opaque ? "opaque" : "transparent");
        await page.getByLabel("Transparent pixels").selectOption(String(sprite.code ?? -1));
        await page.getByLabel("Transparent colour (RRGGBB)").fill(sprite.colour || "");
        await page.getByLabel("Planes in order").fill(sprite.planes || "");
        await page.getByLabel("Interleave").selectOption(sprite.row ? "row" : "plane");
        // The last change repaints the sheet with all of the above.
        await page.getByLabel("Sprites written").selectOption(String(sprite.grouping || 0));
    }

    function spriteArgs(sprite) {
        const args = ["--sprite", `${sprite.width}x${sprite.height}`];
        if (sprite.columns) {
            args.push("--sprite-order", "columns");
        }
        if (sprite.mask) {
            args.push("--mask");
        }
        if (sprite.opaque) {
            args.push("--mask-polarity", "opaque");
        }
        if (sprite.code !== undefined) {
            args.push("--transparent-code", String(sprite.code));
        }
        if (sprite.colour) {
            args.push("--transparent", sprite.colour);
        }
        if (sprite.planes) {
            args.push("--planes", sprite.planes);
        }
        if (sprite.row) {
            args.push("--interleave", "row");
        }
        if (sprite.grouping === 1) {
            args.push("--dedup");
        }
        if (sprite.grouping === 2) {
            args.push("--tilemap");
        }
        return args;
    }

    test("a sheet's exports equal dithora-convert's and the sheet shows its --preview", async () => {
        const file = savePng("sheet", pictures.spriteSheet(48, 32, 12, 16, 5), pictures.Rgba);
        const page = await openPage();
        assert.equal((await choose(page, file)).kind, "note");
        const table = [
            { settings: { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0, dither: "floyd-steinberg",
                symbol: "hero" }, sprite: { width: 12, height: 16, mask: true, row: true, planes: "mask,1,2", grouping: 1 } },
            { settings: { levels: 8, brightness: 20, contrast: 120, rle: false, dialect: 1, lsb: true, finalNewline: true },
                sprite: { width: 12, height: 16, mask: true, opaque: true, columns: true, colour: "ffffff" } },
            { settings: { levels: 2, brightness: -10, contrast: 100, rle: false, dialect: 0, dither: "ordered" },
                sprite: { width: 12, height: 8, grouping: 2 } },
        ];
        for (const { settings, sprite } of table) {
            const what = `${JSON.stringify(settings)} ${JSON.stringify(sprite)}`;
            await apply(page, settings);
            await applySprites(page, sprite);
            const extra = spriteArgs(sprite);
            const asm = await download(page, "Download .asm");
            assertSameBytes(asm.bytes, convert(file, settings, "asm", extra), what + " .asm");
            const clip = await copied(page);
            assert.equal(clip, convert(file, settings, "clip", extra).toString("latin1"), what + " clipboard");
            const c = await download(page, "Download .c");
            assertSameBytes(c.bytes, convert(file, settings, "c", extra), what + " .c");
            if (!sprite.grouping) {
                const bin = await download(page, "Download .bin");
                assertSameBytes(bin.bytes, convert(file, settings, "bin", extra), what + " .bin");
            }
            const preview = path.join(scratch, "sheet-preview.png");
            convert(file, settings, "asm", [...extra, "--preview", preview]);
            assertSamePicture(await canvasPixels(page, "sheet"), pictures.decodePng(fs.readFileSync(preview)), what + " sheet");
            assert.equal(await page.textContent("#sprite-figures"),
                `${(48 / sprite.width) * (32 / sprite.height)} sprites of ${sprite.width} x ${sprite.height}`);
            const zoom = await canvasPixels(page, "sprite-zoom");
            assert.equal(`${zoom.width} x ${zoom.height}`, `${4 * sprite.width} x ${4 * sprite.height}`);
        }
        // A size the sheet is no whole number of is refused with the converter's words.
        await page.getByLabel("Sprite width").fill("10");
        await page.getByLabel("Sprites written").selectOption("0");
        assert.equal(await page.textContent("#message"), "the sheet is 48 x 32, not a whole number of 10 x 8 sprites");
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

    test("the grid lies on the cells' edges over the sheet, and the zoom is the chosen sprite four times", async () => {
        const sheet = pictures.spriteSheet(48, 32, 12, 16, 7);
        const file = savePng("grid", sheet, pictures.Rgba);
        const source = pictures.decodePng(fs.readFileSync(file));
        const page = await openPage();
        assert.equal((await choose(page, file)).kind, "note");
        const settings = { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0, dither: "atkinson" };
        await apply(page, settings);
        // The grid's colour, 29, 79, 145 at 0.8 opacity, over a pixel of the sheet (r, g, b, a).
        const over = ([r, g, b, a]) => {
            const alpha = 0.8 + (a / 255) * 0.2;
            return [[29, r], [79, g], [145, b]].map(([line, under]) => (0.8 * line + 0.2 * (a / 255) * under) / alpha)
                .concat(255 * alpha);
        };
        for (const sprite of [{ width: 12, height: 16 }, { width: 12, height: 8, columns: true }, { width: 16, height: 32 }]) {
            const what = JSON.stringify(sprite);
            await applySprites(page, sprite);
            const grid = await canvasPixels(page, "source");
            assert.equal(`${grid.width} x ${grid.height}`, "48 x 32", what);
            // Lines at every cell edge, the last ones on the sheet's last column and row.
            const edges = (side, cell) => new Set(Array.from({ length: side / cell + 1 }, (_, i) => Math.min(i * cell, side - 1)));
            const columns = edges(48, sprite.width), rows = edges(32, sprite.height);
            for (let y = 0; y < 32; y++) {
                for (let x = 0; x < 48; x++) {
                    const at = 4 * (y * 48 + x);
                    const under = [...source.rgba.subarray(at, at + 4)];
                    const times = Number(columns.has(x)) + Number(rows.has(y));
                    let expected = under[3] === 0 ? [0, 0, 0, 0] : under;
                    for (let i = 0; i < times; i++) {
                        expected = over(expected);
                    }
                    const actual = [...grid.rgba.subarray(at, at + 4)];
                    // The canvas keeps 8 bits a channel, premultiplied: a blend may round a step or two off.
                    const near = actual.every((v, i) => Math.abs(v - expected[i]) <= (times ? 3 : 0));
                    assert.ok(near, `${what}: grid view at (${x}, ${y}) is ${actual}, not ${expected.map(Math.round)}`);
                }
            }
            // The zoom of sprites first, inside and last, against dithora-convert's preview of the sheet.
            const preview = path.join(scratch, "grid-preview.png");
            convert(file, settings, "asm", [...spriteArgs(sprite), "--preview", preview]);
            const shown = pictures.decodePng(fs.readFileSync(preview));
            const across = 48 / sprite.width, down = 32 / sprite.height;
            for (const n of [0, 1, across * down - 1]) {
                await page.getByLabel("Sprite", { exact: true }).fill(String(n));
                await page.getByLabel("Sprite", { exact: true }).dispatchEvent("change");
                const column = sprite.columns ? Math.floor(n / down) : n % across;
                const row = sprite.columns ? n % down : Math.floor(n / across);
                const width = 4 * sprite.width, height = 4 * sprite.height;
                const expected = { width, height, rgba: Buffer.alloc(width * height * 4) };
                for (let y = 0; y < height; y++) {
                    for (let x = 0; x < width; x++) {
                        const from = 4 * ((row * sprite.height + (y >> 2)) * 48 + column * sprite.width + (x >> 2));
                        shown.rgba.copy(expected.rgba, 4 * (y * width + x), from, from + 4);
                    }
                }
                assertSamePicture(await canvasPixels(page, "sprite-zoom"), expected, `${what} zoom of sprite ${n}`);
            }
        }
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

    test("shades, codes and transparent codes give dithora-convert's sprites, and its refusals in its words", async () => {
        const file = savePng("coded", pictures.spriteSheet(48, 32, 12, 16, 6), pictures.Rgba);
        const page = await openPage();
        assert.equal((await choose(page, file)).kind, "note");
        const plain = { brightness: 0, contrast: 100, rle: false, dialect: 0 };
        const written = [
            // The 16-byte sprites of the coded format: 00 transparent, 01 white, 10 gray, 11 black.
            { settings: { ...plain, levels: 3 }, grays: { codes: "1,2,3" }, sprite: { width: 8, height: 8, mask: true, code: 0 } },
            { settings: { ...plain, levels: 3, dither: "floyd-steinberg", symbol: "tiles" }, grays: {},
                sprite: { width: 12, height: 16, mask: true, code: 3, row: true, planes: "2,1" } },
            { settings: { ...plain, levels: 5, dialect: 1, lsb: true }, grays: {},
                sprite: { width: 12, height: 16, mask: true, code: 7, columns: true, grouping: 1, colour: "ffffff" } },
            { settings: { ...plain, levels: 7, dither: "atkinson" }, grays: { codes: "1,2,3,4,5,6,7" },
                sprite: { width: 12, height: 8, mask: true, code: 0 } },
            // The screen's shades and codes with a mask plane, without a mask, and with a transparent code.
            { settings: { ...plain, levels: 4, dither: "floyd-steinberg" }, grays: { shades: "255,176,96,0" },
                sprite: { width: 12, height: 16, mask: true } },
            { settings: { ...plain, levels: 3 }, grays: { codes: "1,2,3" }, sprite: { width: 12, height: 16, mask: true } },
            { settings: { ...plain, levels: 5, invert: true }, grays: { shades: "250,200,120,60,10", codes: "4,3,2,1,0" },
                sprite: { width: 16, height: 16, grouping: 2 } },
            { settings: { ...plain, levels: 3, dither: "atkinson" }, grays: { preset: "3-level" },
                sprite: { width: 12, height: 16, mask: true, code: 1 } },
            { settings: { ...plain, levels: 7, dither: "ordered", dialect: 1 }, grays: { preset: "7-level" },
                sprite: { width: 12, height: 8, mask: true, code: 3, row: true } },
        ];
        for (const { settings, grays, sprite } of written) {
            const what = `${JSON.stringify(settings)} ${JSON.stringify(grays)} ${JSON.stringify(sprite)}`;
            await apply(page, settings);
            await applyGrays(page, grays);
            await applySprites(page, sprite);
            const extra = [...grayArgs(grays), ...spriteArgs(sprite)];
            assert.equal(await page.textContent("#sprite-figures"),
                `${(48 / sprite.width) * (32 / sprite.height)} sprites of ${sprite.width} x ${sprite.height}`, what);
            const formats = [["Download .asm", "asm"], ["Download .c", "c"], ...(sprite.grouping ? [] : [["Download .bin", "bin"]])];
            for (const [button, format] of formats) {
                assertSameBytes((await downloadAgainIfLost(page, button)).bytes, convert(file, settings, format, extra), `${what} ${format}`);
            }
            const preview = path.join(scratch, "coded-preview.png");
            convert(file, settings, "asm", [...extra, "--preview", preview]);
            assertSamePicture(await canvasPixels(page, "sheet"), pictures.decodePng(fs.readFileSync(preview)), what + " sheet");
        }
        const refused = [
            { levels: 3, grays: {}, sprite: { width: 12, height: 16, mask: true, code: 0 } },
            { levels: 3, grays: {}, sprite: { width: 12, height: 16, mask: true, code: 4 } },
            { levels: 2, grays: {}, sprite: { width: 12, height: 16, mask: true, code: 1 } },
            { levels: 3, grays: { codes: "1,2,3" }, sprite: { width: 12, height: 16, code: 0 } },
            { levels: 3, grays: { codes: "1,2,3" }, sprite: { width: 12, height: 16, mask: true, opaque: true, code: 0 } },
            { levels: 3, grays: { codes: "1,2,3" }, sprite: { width: 12, height: 16, mask: true, code: 2 } },
            { levels: 8, grays: { preset: "8-level" }, sprite: { width: 12, height: 16, mask: true, code: 5 } },
        ];
        for (const { levels, grays, sprite } of refused) {
            const what = `${levels} levels ${JSON.stringify(grays)} ${JSON.stringify(sprite)}`;
            await apply(page, { ...plain, levels });
            await applyGrays(page, grays);
            await applySprites(page, sprite);
            const reason = refusalOf(["--levels", String(levels), ...grayArgs(grays), ...spriteArgs(sprite)]);
            assert.deepEqual(await page.$eval("#message", (e) => ({ text: e.textContent, kind: e.className })),
                { text: reason, kind: "error" }, what);
            await assertRefused(page, "Download .asm", reason, what);
        }
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });
});

describe("screen grays", () => {
    // Each row's lists set the level count (settings.levels is the count they give); the rows run on
    // one page in turn, each starting from the one before.
    const table = [
        { grays: { shades: "255,176,96,0" }, settings: { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0 } },
        { grays: { codes: "1,2,3" }, settings: { levels: 3, brightness: 10, contrast: 110, rle: true, dialect: 1,
            dither: "floyd-steinberg", symbol: "coded" } },
        { grays: { preset: "3-level" }, settings: { levels: 3, brightness: 0, contrast: 100, rle: false, dialect: 0,
            dither: "atkinson", lsb: true } },
        { grays: { preset: "7-level" }, settings: { levels: 7, brightness: -20, contrast: 120, rle: true, dialect: 0,
            dither: "ordered", rowPad: true, finalNewline: true } },
        { grays: { preset: "8-level", codes: "7,6,5,4,3,2,1,0" }, settings: { levels: 8, brightness: 0, contrast: 100,
            rle: false, dialect: 1, dither: "dbs", invert: true } },
        { grays: { shades: "250,200,120,60,10", codes: "4,3,2,1,0" }, settings: { levels: 5, brightness: 5, contrast: 90,
            rle: false, dialect: 0, dither: "floyd-steinberg", symbol: "five" } },
        { grays: { shades: "255,0", codes: "1,0" }, settings: { levels: 2, brightness: 0, contrast: 100, rle: true,
            dialect: 0 } },
        // Blanks around the numbers are left out.
        { grays: { shades: " 255, 170,60 ,0", codes: "3, 2, 1, 0 " }, settings: { levels: 4, brightness: 0, contrast: 100,
            rle: false, dialect: 0, dither: "ordered" } },
        // Emptied again: the evenly spaced shades, each level its own code.
        { grays: { shades: "", codes: "" }, settings: { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0 } },
    ];

    test("shades, codes and presets give dithora-convert's exports and --preview", async () => {
        const file = savePng("grays", pictures.photo(160, 100, 41));
        const page = await openPage();
        assert.equal((await choose(page, file)).kind, "note");
        for (const { grays, settings } of table) {
            const what = `${JSON.stringify(grays)} ${JSON.stringify(settings)}`;
            await apply(page, settings);
            await applyGrays(page, grays);
            assert.equal(await page.getByLabel(String(settings.levels), { exact: true }).isChecked(), true, what + ": level count");
            assert.equal(await page.textContent("#size"), `160 x 100, ${settings.levels} gray levels`, what);
            const args = grayArgs(Object.fromEntries(Object.entries(grays).filter(([, v]) => v !== "")));
            for (const [button, format] of [["Download .asm", "asm"], ["Download .bin", "bin"], ["Download .c", "c"]]) {
                assertSameBytes((await downloadAgainIfLost(page, button)).bytes, convert(file, settings, format, args),
                    `${what} ${format}`);
            }
            assert.equal(await copied(page), convert(file, settings, "clip", args).toString("latin1"), what + " clipboard");
            const preview = path.join(scratch, "grays-preview.png");
            convert(file, settings, "bin", [...args, "--preview", preview]);
            const expected = pictures.decodePng(fs.readFileSync(preview));
            assertSamePicture(await canvasPixels(page, "destination"), expected, what + " converted view");
            assertSamePicture(await canvasPixels(page, "preview"), doubled(expected), what + " preview");
        }
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

    test("a preset fills the level count, the shades and the codes from the module's table", async () => {
        const page = await openPage();
        const options = await page.$$eval("#gray-preset option:not([hidden])", (list) => list.map((o) => [o.value, o.textContent]));
        assert.deepEqual(options, [["", "None"], ["3-level", "3-level (3 levels)"], ["7-level", "7-level (7 levels)"],
            ["8-level", "8-level (8 levels)"]]);
        // The lists each preset gives are those dithora-convert --help shows for it.
        const help = execFileSync(convertPath, ["--help"]).toString();
        for (const [name] of options.slice(1)) {
            await page.getByLabel("Preset", { exact: true }).selectOption(name);
            const shades = await page.getByLabel("Shades", { exact: true }).inputValue();
            const codes = await page.getByLabel("Codes", { exact: true }).inputValue();
            assert.ok(help.includes(`shades ${shades}, codes ${codes}`), `${name}: ${shades} / ${codes} in --help`);
            const suits = (await page.textContent("#gray-preset-suits")).replace(/\.$/, "");
            assert.match(help, new RegExp(`${name} +${suits.replace(/[()]/g, "\\$&")}\n`), `${name}: what it suits`);
            assert.equal(await page.getByLabel(String(shades.split(",").length), { exact: true }).isChecked(), true, name);
        }
        // Typed lists that are no preset's show as typed; those of one show its name.
        await applyGrays(page, { codes: "0,1,2,4,5,6,7" });
        assert.equal(await page.getByLabel("Preset", { exact: true }).inputValue(), "typed");
        await applyGrays(page, { preset: "3-level" });
        await applyGrays(page, { shades: "255,128,0", codes: "0,2,3" });
        assert.equal(await page.getByLabel("Preset", { exact: true }).inputValue(), "3-level");
        // None empties both lists and keeps the level count.
        await page.getByLabel("Preset", { exact: true }).selectOption("");
        assert.deepEqual([await page.getByLabel("Shades", { exact: true }).inputValue(),
            await page.getByLabel("Codes", { exact: true }).inputValue()], ["", ""]);
        assert.equal(await page.getByLabel("3", { exact: true }).isChecked(), true);
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

    test("shades and codes dithora-convert refuses are refused with its words, and nothing is exported", async () => {
        const file = savePng("grays-refused", pictures.mixed(80, 40, 42));
        const page = await openPage();
        await choose(page, file);
        const settings = { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0 };
        await apply(page, settings);
        // { grays, levels: a level count chosen after the lists (as --levels beside them) }
        const refused = [
            { grays: { shades: "255" } },
            { grays: { shades: "0,128,255" } },
            { grays: { shades: "255,128,-1" } },
            { grays: { shades: "255,200,180,160,140,120,100,80,0" } },
            { grays: { codes: "1,2,9" } },
            { grays: { codes: "0,1,1" } },
            { grays: { codes: "0,1,4" } },
            { grays: { shades: "255,128,0", codes: "0,1,2,3" } },
            { grays: { shades: "255,128,0", codes: "" }, levels: 4 },
            { grays: { shades: "", codes: "0,1,2,3,4" }, levels: 8 },
        ];
        for (const { grays, levels } of refused) {
            const what = JSON.stringify({ grays, levels });
            await applyGrays(page, grays);
            const args = grayArgs(Object.fromEntries(Object.entries(grays).filter(([, v]) => v !== "")));
            if (levels) {
                await page.getByLabel(String(levels), { exact: true }).check();
                args.unshift("--levels", String(levels));
            }
            const reason = refusalOf(args);
            assert.deepEqual(await page.$eval("#message", (e) => ({ text: e.textContent, kind: e.className })),
                { text: reason, kind: "error" }, what);
            for (const button of ["Download .asm", "Download .bin", "Download .c"]) {
                await assertRefused(page, button, reason, `${what} ${button}`);
            }
        }
        // Emptied, the lists give the plain conversion at the level count last chosen, and the message goes.
        await applyGrays(page, { shades: "", codes: "" });
        assert.equal(await page.textContent("#message"), "");
        assertSameBytes((await download(page, "Download .bin")).bytes, convert(file, { ...settings, levels: 8 }, "bin"),
            "after the refusals");
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });
});

describe("the views", () => {
    test("slider moves from the keyboard repaint both canvases with the converter's preview", async () => {
        const file = savePng("repaint", pictures.photo(240, 128, 21));
        const page = await openPage();
        await choose(page, file);
        const settings = { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0 };
        const before = previewOf(file, settings);
        assertSamePicture(await canvasPixels(page, "destination"), before, "converted view at the start");
        assertSamePicture(await canvasPixels(page, "preview"), doubled(before), "preview at the start");

        // Arrow keys move by the small step, Page Up and Page Down by the large one.
        const moves = [
            ["Brightness", "ArrowRight", "brightness", 1], ["Brightness", "PageUp", "brightness", 6],
            ["Brightness", "PageDown", "brightness", 1], ["Brightness", "ArrowLeft", "brightness", 0],
            ["Brightness", "PageDown", "brightness", -5], ["Contrast (percent)", "ArrowRight", "contrast", 102],
            ["Contrast (percent)", "PageUp", "contrast", 112], ["Contrast (percent)", "ArrowLeft", "contrast", 110],
            ["Contrast (percent)", "PageDown", "contrast", 100], ["Contrast (percent)", "PageDown", "contrast", 90],
        ];
        for (const [label, key, field, value] of moves) {
            await page.getByLabel(label).press(key);
            settings[field] = value;
            assert.equal(await page.getByLabel(label).inputValue(), String(value), `${label} after ${key}`);
            const expected = previewOf(file, settings);
            assertSamePicture(await canvasPixels(page, "destination"), expected, `converted view after ${label} ${key}`);
            assertSamePicture(await canvasPixels(page, "preview"), doubled(expected), `preview after ${label} ${key}`);
        }
        assert.notDeepEqual(previewOf(file, settings).rgba, before.rgba, "the moves changed the picture");
        for (const mode of ["ordered", "floyd-steinberg", "atkinson", "dbs", "none"]) {
            await page.getByLabel("Dithering mode").selectOption(mode);
            settings.dither = mode;
            const expected = previewOf(file, settings);
            assertSamePicture(await canvasPixels(page, "destination"), expected, `converted view, dithering ${mode}`);
            assertSamePicture(await canvasPixels(page, "preview"), doubled(expected), `preview, dithering ${mode}`);
        }
        // Invert repaints like a mode change, with and without dithering; the source view stays.
        const source = await canvasPixels(page, "source");
        for (const [mode, inverted] of [["none", true], ["atkinson", true], ["atkinson", false]]) {
            await page.getByLabel("Dithering mode").selectOption(mode);
            await page.getByLabel("Invert (white and black swap)").setChecked(inverted);
            Object.assign(settings, { dither: mode, invert: inverted });
            const expected = previewOf(file, settings);
            const what = `${inverted ? "inverted" : "not inverted"}, dithering ${mode}`;
            assertSamePicture(await canvasPixels(page, "destination"), expected, "converted view, " + what);
            assertSamePicture(await canvasPixels(page, "preview"), doubled(expected), "preview, " + what);
            assertSamePicture(await canvasPixels(page, "source"), source, "source view, " + what);
        }
        await page.context().close();
    });

    test("the ranges end where the desktop's scroll bars end", async () => {
        const page = await openPage();
        for (const [label, min, max, step, start] of [["Brightness", "-255", "255", "1", "0"], ["Contrast (percent)", "80", "200", "2", "100"]]) {
            const slider = page.getByLabel(label);
            assert.deepEqual(await slider.evaluate((s) => [s.min, s.max, s.step, s.value]), [min, max, step, start]);
            await slider.press("End");
            assert.equal(await slider.inputValue(), max);
            await slider.press("PageUp");
            assert.equal(await slider.inputValue(), max);
            await slider.press("Home");
            assert.equal(await slider.inputValue(), min);
            await slider.press("PageDown");
            assert.equal(await slider.inputValue(), min);
        }
        await page.context().close();
    });

    test("the size and the RLE figures follow the settings", async () => {
        const file = savePng("figures", pictures.mixed(200, 100, 8));
        const page = await openPage();
        await choose(page, file);
        for (const settings of settingsTable) {
            await apply(page, settings);
            const layers = settings.levels <= 2 ? 1 : settings.levels <= 4 ? 2 : 3;
            assert.equal(await page.textContent("#size"), `200 x 100, ${settings.levels} gray levels`);
            assert.equal(await page.textContent("#data-size"), `${2500 * layers} bytes (${layers} ${layers === 1 ? "layer" : "layers"} of 2500 bytes)`);
            const encoded = convert(file, { ...settings, rle: true }, "bin").length;
            const percent = Math.trunc(100 - (encoded / (2500 * layers)) * 100);
            assert.match(await page.textContent("#rle-size"), new RegExp(`^${encoded} bytes \\(${percent}% smaller\\)`));
        }
        // Rows of 97 pixels: 740 bytes straight through (97 x 61 / 8 rounded up), 13 x 61 padded.
        await choose(page, savePng("figures-odd", pictures.noise(97, 61, 3)));
        await apply(page, { levels: 2, brightness: 0, contrast: 100, rle: false, dialect: 0 });
        assert.equal(await page.textContent("#data-size"), "740 bytes (1 layer of 740 bytes)");
        await page.getByLabel("Each row starts on a new byte").check();
        assert.equal(await page.textContent("#data-size"), "793 bytes (1 layer of 793 bytes)");
        await page.context().close();
    });

    test("ZX0 exports equal dithora-convert --compress zx0, and the two boxes exclude each other", async () => {
        const file = savePng("zx0", pictures.photo(240, 128, 12));
        const page = await openPage();
        await choose(page, file);
        for (const settings of [
            { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0, dither: "none", symbol: "pic" },
            { levels: 8, brightness: 20, contrast: 120, rle: false, dialect: 1, dither: "floyd-steinberg", rowPad: true },
            { levels: 2, brightness: -30, contrast: 90, rle: false, dialect: 0, dither: "ordered", lsb: true, symbol: "s" },
        ]) {
            const what = JSON.stringify(settings);
            await apply(page, settings);
            await page.getByLabel("ZX0 compressed").check();
            const zx0 = { ...settings, zx0: true };
            assertSameBytes((await download(page, "Download .asm")).bytes, convert(file, zx0, "asm"), what + " .asm");
            assertSameBytes((await download(page, "Download .c")).bytes, convert(file, zx0, "c"), what + " .c");
            const bin = convert(file, zx0, "bin");
            assertSameBytes((await download(page, "Download .bin")).bytes, bin, what + " .bin");
            const layers = { 2: 1, 4: 2, 8: 3 }[settings.levels];
            const percent = Math.trunc(100 - (bin.length / (3840 * layers)) * 100);
            assert.equal(await page.textContent("#zx0-size"), `${bin.length} bytes (${percent}% smaller)`, what);
        }
        await page.getByLabel("RLE compressed").check();
        assert.equal(await page.getByLabel("ZX0 compressed").isChecked(), false);
        await page.getByLabel("ZX0 compressed").check();
        assert.equal(await page.getByLabel("RLE compressed").isChecked(), false);
        await page.context().close();
    });

    test("a symbol that is no identifier is refused with the converter's reason", async () => {
        const file = savePng("symbols", pictures.mixed(40, 20, 1));
        const page = await openPage();
        await choose(page, file);
        const settings = { levels: 4, brightness: 0, contrast: 100, rle: true, dialect: 0 };
        await apply(page, settings);
        for (const bad of ["9lives", "my-logo", "a b", "x".repeat(65), "é"]) {
            await page.getByLabel("Symbol name").fill(bad);
            const reason = `Invalid symbol '${bad}': use a letter or _ followed by letters, digits or _ (at most 64 characters)`;
            for (const button of ["Download .asm", "Copy to clipboard", "Download .c"]) {
                let downloaded = false;
                const listener = () => { downloaded = true; };
                page.on("download", listener);
                await page.$eval("#message", (element) => { element.textContent = ""; });
                await page.getByRole("button", { name: button }).click();
                await page.waitForFunction(() => document.getElementById("message").textContent !== "");
                assert.deepEqual(await page.$eval("#message", (e) => ({ text: e.textContent, kind: e.className })),
                    { text: reason, kind: "error" }, `${button} with ${bad}`);
                page.off("download", listener);
                assert.equal(downloaded, false, `${button} with ${bad} downloads nothing`);
            }
            // The binary data has no names: the symbol does not stop it.
            assertSameBytes((await download(page, "Download .bin")).bytes, convert(file, settings, "bin"), "bin with " + bad);
        }
        // The longest name taken.
        const longest = { ...settings, symbol: "x".repeat(64) };
        await page.getByLabel("Symbol name").fill(longest.symbol);
        assertSameBytes((await download(page, "Download .asm")).bytes, convert(file, longest, "asm"), "64-character symbol");
        await page.context().close();
    });
});

describe("placing the picture", () => {
    // The page's screen and placement controls as the command line's --screen, --fit, --fill and
    // --crop X,Y,W,H --fit; a placement is { screen: "96x64" or [w, h] (custom), place, part }.
    async function setNumber(page, label, value) {
        await page.getByLabel(label, { exact: true }).evaluate((input, v) => {
            input.value = String(v);
            input.dispatchEvent(new Event("change", { bubbles: true }));
        }, value);
    }

    async function applyPlacement(page, { screen, place, part }) {
        if (Array.isArray(screen)) {
            await page.getByLabel("Screen", { exact: true }).selectOption("custom");
            await setNumber(page, "Screen width", screen[0]);
            await setNumber(page, "Screen height", screen[1]);
        } else {
            await page.getByLabel("Screen", { exact: true }).selectOption(screen);
        }
        const radio = { "top-left": "Keep the top-left part", fit: "Fit the whole picture into the screen",
            fill: "Fill the screen (the overflow cut evenly)", part: "A chosen part, fitted" }[place];
        await page.getByLabel(radio).check();
        if (part) {
            // The size first: the corner is kept inside the picture for the size it has.
            for (const [label, value] of [["Part width", part[2]], ["Part height", part[3]], ["Part left", part[0]],
                ["Part top", part[1]]]) {
                await setNumber(page, label, value);
            }
        }
    }

    function placementArgs({ screen, place, part }) {
        const args = ["--screen", Array.isArray(screen) ? screen.join("x") : screen];
        if (place === "fit") {
            args.push("--fit");
        } else if (place === "fill") {
            args.push("--fill");
        } else if (place === "part") {
            args.push("--crop", part.join(","), "--fit");
        }
        return args;
    }

    async function partShown(page) {
        const values = [];
        for (const label of ["Part left", "Part top", "Part width", "Part height"]) {
            values.push(Number(await page.getByLabel(label, { exact: true }).inputValue()));
        }
        return values;
    }

    // Downloads equal the command line's for the placement; the converted view its --preview.
    async function assertPlacedLikeCli(page, file, settings, placement, what) {
        const extra = placementArgs(placement);
        assertSameBytes((await downloadAgainIfLost(page, "Download .asm")).bytes, convert(file, settings, "asm", extra), what + " .asm");
        assertSameBytes((await downloadAgainIfLost(page, "Download .bin")).bytes, convert(file, settings, "bin", extra), what + " .bin");
        const preview = path.join(scratch, "placed-preview.png");
        convert(file, settings, "bin", [...extra, "--preview", preview]);
        assertSamePicture(await canvasPixels(page, "destination"), pictures.decodePng(fs.readFileSync(preview)), what + " view");
    }

    const settings = { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0, dither: "floyd-steinberg",
        symbol: "placed" };

    // Every placement on every screen, on a wide, a tall and a small picture, each opened while the
    // previous picture's placement is chosen.
    const placements = [];
    for (const screen of ["96x64", "128x64", "160x100", "240x128", [50, 30]]) {
        placements.push({ screen, place: "top-left" }, { screen, place: "fit" }, { screen, place: "fill" });
    }
    placements.push({ screen: "96x64", place: "part", part: [100, 30, 200, 150] },
        { screen: "240x128", place: "part", part: [0, 0, 17, 5] },
        { screen: [1, 1], place: "part", part: [60, 70, 40, 40] },
        { screen: "160x100", place: "part", part: [10, 20, 87, 41] });
    const placedPictures = [
        { name: "placed-wide", picture: pictures.photo(640, 427, 31) },
        { name: "placed-tall", picture: pictures.noise(150, 300, 32), colorType: pictures.Rgba },
        { name: "placed-small", picture: pictures.mixed(97, 61, 33) },
    ];

    test("every placement and screen gives dithora-convert's bytes", async () => {
        const page = await openPage();
        await apply(page, settings);
        for (const [index, { name, picture, colorType }] of placedPictures.entries()) {
            const file = savePng(name, picture, colorType);
            // Each picture is opened while the last placement of the one before is chosen, and
            // placed the same way; the rows start at a different one each time.
            assert.equal((await choose(page, file)).kind, "note", name);
            for (let k = 0; k < placements.length; k++) {
                const placement = placements[(k + index * 7) % placements.length];
                await applyPlacement(page, placement);
                let expected = placement;
                if (placement.part) {
                    // A part reaching out of the picture is moved and cut to lie inside it.
                    const [x, y, w, h] = placement.part;
                    const width = Math.min(picture.width, w), height = Math.min(picture.height, h);
                    const part = [Math.min(picture.width - width, x), Math.min(picture.height - height, y), width, height];
                    assert.deepEqual(await partShown(page), part, `${name} ${JSON.stringify(placement)}: part shown`);
                    expected = { ...placement, part };
                }
                await assertPlacedLikeCli(page, file, settings, expected, `${name} ${JSON.stringify(placement)}`);
            }
        }
        // A picture opened with a part chosen is placed through that part.
        await choose(page, savePng("placed-next", pictures.photo(500, 300, 34)));
        await applyPlacement(page, { screen: "128x64", place: "part", part: [50, 60, 300, 200] });
        const file = path.join(scratch, "placed-wide.png");
        await choose(page, file);
        assert.deepEqual(await partShown(page), [50, 60, 300, 200]);
        await assertPlacedLikeCli(page, file, settings, { screen: "128x64", place: "part", part: [50, 60, 300, 200] }, "opened with a part");
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });

    test("the status line says the source size and what was done", async () => {
        const page = await openPage();
        const file = savePng("status", pictures.photo(400, 213, 35));
        await choose(page, file);
        const table = [
            [{ screen: "240x128", place: "top-left" }, "400 x 213, cut to its top-left 240 x 128"],
            [{ screen: "240x128", place: "fit" }, "400 x 213, fitted to 240 x 128"],
            [{ screen: "96x64", place: "fit" }, "400 x 213, fitted to 96 x 51"],
            [{ screen: "96x64", place: "fill" }, "400 x 213, filled to 96 x 64 (its centre 320 x 213 scaled)"],
            [{ screen: "128x64", place: "part", part: [10, 20, 300, 100] }, "400 x 213, the part at 10, 20 of 300 x 100 fitted to 128 x 43"],
            [{ screen: "240x128", place: "part", part: [5, 6, 200, 100] }, "400 x 213, the part at 5, 6 of 200 x 100 kept unscaled"],
        ];
        for (const [placement, text] of table) {
            await applyPlacement(page, placement);
            assert.equal(await page.textContent("#placement-status"), text, JSON.stringify(placement));
        }
        await applyPlacement(page, { screen: "240x128", place: "top-left" });
        assert.deepEqual(await choose(page, file), { text: "Opened status.png (400 x 213, cut to its top-left 240 x 128)", kind: "note" });
        await choose(page, savePng("status-small", pictures.photo(90, 60, 36)));
        assert.equal(await page.textContent("#placement-status"), "90 x 60, kept whole");
        await applyPlacement(page, { screen: "240x128", place: "fit" });
        assert.equal(await page.textContent("#placement-status"), "90 x 60, kept whole");
        await page.context().close();
    });

    test("the frame moves and sizes by keys, mouse and wheel, and the picture follows", async () => {
        const page = await openPage();
        const file = savePng("frame", pictures.photo(640, 480, 37));
        await choose(page, file);
        await apply(page, settings);
        await applyPlacement(page, { screen: "240x128", place: "part", part: [100, 50, 240, 128] });
        const view = page.locator("#source");
        // 640 x 480 is shown at 480 x 360: a view pixel is 4/3 picture pixels.
        const scale = 0.75;
        // The view's place on the screen, taken again before each step (the downloads scroll the page).
        let box = await view.boundingBox();
        const at = (x, y) => [box.x + 1 + x * scale, box.y + 1 + y * scale];
        const drag = async (from, to) => {
            await page.mouse.move(...from);
            await page.mouse.down();
            await page.mouse.move((from[0] + to[0]) / 2, (from[1] + to[1]) / 2);
            await page.mouse.move(...to);
            await page.mouse.up();
        };
        const steps = [
            ["ArrowRight", async () => view.press("ArrowRight"), [101, 50, 240, 128]],
            ["Shift+ArrowDown", async () => view.press("Shift+ArrowDown"), [101, 60, 240, 128]],
            ["ArrowUp", async () => view.press("ArrowUp"), [101, 59, 240, 128]],
            ["Shift+ArrowLeft", async () => view.press("Shift+ArrowLeft"), [91, 59, 240, 128]],
            ["+", async () => view.press("+"), [79, 53, 264, 141]],
            // Sizes about the centre, the half pixel rounded up.
            ["-", async () => view.press("-"), [91, 60, 240, 128]],
            ["drag inside", async () => drag(at(200, 100), at(240, 160)), [131, 120, 240, 128]],
            ["drag the bottom-right corner", async () => drag(at(371, 248), at(411, 288)), [131, 120, 280, 168]],
            ["drag the top-left corner past the edge", async () => drag(at(131, 120), at(-50, -50)), [0, 0, 411, 288]],
            ["drag out of the picture", async () => drag(at(100, 100), at(600, 600)), [229, 192, 411, 288]],
            ["wheel towards the user", async () => { await page.mouse.move(...at(400, 300)); await page.mouse.wheel(0, 100); },
                [188, 163, 452, 317]],
            ["wheel away", async () => { await page.mouse.move(...at(400, 300)); await page.mouse.wheel(0, -100); },
                [209, 178, 411, 288]],
            ["Shift+ArrowRight up to the edge", async () => {
                for (let i = 0; i < 3; i++) {
                    await view.press("Shift+ArrowRight");
                }
            }, [229, 178, 411, 288]],
        ];
        for (const [what, act, part] of steps) {
            await view.scrollIntoViewIfNeeded();
            box = await view.boundingBox();
            await act();
            await page.waitForFunction((p) => ["part-x", "part-y", "part-width", "part-height"]
                .map((id) => Number(document.getElementById(id).value)).join() === p.join(), part, { timeout: 2000 })
                .catch(() => {});
            assert.deepEqual(await partShown(page), part, what);
            // The placement (after a drag, once the display frame is drawn) is the part shown.
            await page.waitForFunction((p) => document.getElementById("placement-status").textContent
                .includes(`the part at ${p[0]}, ${p[1]} of ${p[2]} x ${p[3]}`), part, { timeout: 2000 });
            await assertPlacedLikeCli(page, file, settings, { screen: "240x128", place: "part", part }, what);
        }
        // A frame dragged in another placement makes its part the chosen one.
        await applyPlacement(page, { screen: "96x64", place: "fill" });
        await view.press("ArrowDown");
        assert.equal(await page.getByLabel("A chosen part, fitted").isChecked(), true);
        assert.deepEqual(await partShown(page), [0, 27, 640, 427]);
        assert.deepEqual(page.errors, []);
        await page.context().close();
    });
});

describe("opening pictures", () => {
    test("a bad file gives a clear message and the previous picture stays", async () => {
        const file = savePng("kept", pictures.mixed(80, 40, 2));
        const page = await openPage();
        await choose(page, file);
        const settings = { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0 };
        const shown = await canvasPixels(page, "destination");
        const source = await canvasPixels(page, "source");
        const bad = [
            { name: "broken.png", mimeType: "image/png", buffer: Buffer.from("this is not a picture\n") },
            { name: "empty.bmp", mimeType: "image/bmp", buffer: Buffer.alloc(0) },
            { name: "cut.png", mimeType: "image/png", buffer: fs.readFileSync(file).subarray(0, 20) },
        ];
        for (const input of bad) {
            const answer = await choose(page, input);
            assert.equal(answer.kind, "error", input.name);
            assert.equal(answer.text, `${input.name}: Bitmap image is not valid (the browser cannot read it as a picture)`);
            assertSamePicture(await canvasPixels(page, "destination"), shown, "converted view after " + input.name);
            assertSamePicture(await canvasPixels(page, "source"), source, "source view after " + input.name);
            assert.equal(await page.textContent("#size"), "80 x 40, 4 gray levels");
            const bin = await download(page, "Download .bin");
            assert.equal(bin.name, "kept.bin");
            assertSameBytes(bin.bytes, convert(file, settings, "bin"), "export after " + input.name);
        }
        await page.context().close();
    });

    // The time from the choice to the converted picture, as the page measures it.
    const openTime = (page) => page.$eval("#open-time", (e) => Number(e.dataset.ms));

    test("a 4000 x 3000 photograph opens, is placed and converts like a small one (time reported)", async () => {
        const file = savePng("big-photo", pictures.photo(4000, 3000, 99));
        const page = await openPage();
        const answer = await choose(page, file);
        assert.deepEqual(answer, { text: "Opened big-photo.png (4000 x 3000, cut to its top-left 240 x 128)", kind: "note" });
        console.log(`4000 x 3000 PNG, top-left part: chosen to converted in ${(await openTime(page)).toFixed(0)} ms`);
        for (const settings of settingsTable.slice(0, 3)) {
            await apply(page, settings);
            assertSameBytes((await download(page, "Download .asm")).bytes, convert(file, settings, "asm"), "big photo .asm");
            assertSameBytes((await download(page, "Download .bin")).bytes, convert(file, settings, "bin"), "big photo .bin");
        }
        const settings = settingsTable[2];
        const table = [
            [["--fit"], "Fit the whole picture into the screen", "4000 x 3000, fitted to 171 x 128"],
            [["--screen", "96x64", "--fill"], "Fill the screen (the overflow cut evenly)", "4000 x 3000, filled to 96 x 64 (its centre 4000 x 2667 scaled)"],
        ];
        for (const [args, radio, status] of table) {
            if (args[0] === "--screen") {
                await page.getByLabel("Screen", { exact: true }).selectOption(args[1]);
            }
            await page.getByLabel(radio).check();
            assert.equal(await page.textContent("#placement-status"), status);
            // Opened again with the placement chosen: the time to the placed picture.
            assert.equal((await choose(page, file)).text, `Opened big-photo.png (${status})`);
            console.log(`4000 x 3000 PNG, ${args.join(" ")}: chosen to placed and converted in ${(await openTime(page)).toFixed(0)} ms`);
            assertSameBytes((await download(page, "Download .asm")).bytes, convert(file, settings, "asm", args), `big photo ${args} .asm`);
            assertSameBytes((await download(page, "Download .bin")).bytes, convert(file, settings, "bin", args), `big photo ${args} .bin`);
        }
        await page.context().close();
    });

    test("a 4000 x 3000 JPEG photograph is fitted (time reported)", async () => {
        const page = await openPage();
        // The browser writes the camera photo: the landscape at 4000 x 3000, JPEG quality 0.92.
        const base64 = await page.evaluate(async (png) => {
            const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))]));
            const canvas = new OffscreenCanvas(4000, 3000);
            canvas.getContext("2d").drawImage(bitmap, 0, 0, 4000, 3000);
            const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: "image/jpeg", quality: 0.92 })).arrayBuffer());
            let text = "";
            for (let i = 0; i < bytes.length; i += 0x8000) {
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            }
            return btoa(text);
        }, pictures.encodePng(pictures.photo(1000, 750, 98)).toString("base64"));
        const file = path.join(scratch, "camera.jpg");
        fs.writeFileSync(file, Buffer.from(base64, "base64"));
        await page.getByLabel("Fit the whole picture into the screen").check();
        const times = [];
        for (let i = 0; i < 3; i++) {
            assert.deepEqual(await choose(page, file), { text: "Opened camera.jpg (4000 x 3000, fitted to 171 x 128)", kind: "note" });
            times.push(await openTime(page));
        }
        console.log(`4000 x 3000 JPEG, --fit: chosen to placed and converted in median ${median(times).toFixed(0)} ms ` +
            `(${times.map((t) => t.toFixed(0)).join(", ")} ms)`);
        assert.equal(await page.textContent("#size"), "171 x 128, 4 gray levels");
        // A frame move places the part again from the whole decoded picture: the time to the repainted views.
        await page.getByLabel("A chosen part, fitted").check();
        for (const [label, value] of [["Part width", 2000], ["Part height", 1500], ["Part left", 1000], ["Part top", 700]]) {
            await page.getByLabel(label, { exact: true }).evaluate((input, v) => {
                input.value = String(v);
                input.dispatchEvent(new Event("change", { bubbles: true }));
            }, value);
        }
        const moves = [];
        for (let i = 0; i < 10; i++) {
            await page.locator("#source").press(i % 2 ? "ArrowLeft" : "ArrowRight");
            moves.push(Number(await page.$eval("#timing", (e) => e.dataset.ms)));
        }
        assert.equal(await page.textContent("#placement-status"), "4000 x 3000, the part at 1000, 700 of 2000 x 1500 fitted to 171 x 128");
        console.log(`4000 x 3000 JPEG, a 2000 x 1500 part: frame move to repainted views, median ${median(moves).toFixed(1)} ms, ` +
            `max ${Math.max(...moves).toFixed(1)} ms over ${moves.length} moves`);
        await page.context().close();
    });

    test("a picture dropped on the page opens", async () => {
        const file = savePng("dropped", pictures.gradient(64, 16));
        const page = await openPage();
        await page.$eval("#message", (element) => { element.textContent = ""; });
        const bytes = fs.readFileSync(file).toString("base64");
        const transfer = await page.evaluateHandle((data) => {
            const transfer = new DataTransfer();
            const raw = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            transfer.items.add(new File([raw], "dropped.png", { type: "image/png" }));
            return transfer;
        }, bytes);
        await page.dispatchEvent("body", "drop", { dataTransfer: transfer });
        await page.waitForFunction(() => document.getElementById("message").textContent !== "");
        assert.equal(await page.textContent("#message"), "Opened dropped.png");
        const settings = { levels: 4, brightness: 0, contrast: 100, rle: false, dialect: 0 };
        assertSameBytes((await download(page, "Download .bin")).bytes, convert(file, settings, "bin"), "dropped picture");
        await page.context().close();
    });
});

describe("use", () => {
    test("every control has a label and the keyboard reaches each", async () => {
        const page = await openPage();
        await choose(page, savePng("keys", pictures.gradient(32, 8)));
        const labels = ["Open a picture (PNG, JPEG, GIF, BMP)", "2", "4", "8", "Brightness", "Contrast (percent)",
            "Invert (white and black swap)", "Dithering mode", "Z80 (.db)", "68k (dc.b)", "RLE compressed",
            "Symbol name", "Bit order", "Each row starts on a new byte", "Line break after the last line", "Screen",
            "Keep the top-left part", "Fit the whole picture into the screen", "Fill the screen (the overflow cut evenly)",
            "A chosen part, fitted", "Part left", "Part top", "Part width", "Part height"];
        for (const label of labels) {
            assert.equal(await page.getByLabel(label, { exact: true }).count(), 1, label);
        }
        const reached = new Set();
        await page.locator("body").focus();
        for (let i = 0; i < 45; i++) {
            await page.keyboard.press("Tab");
            reached.add(await page.evaluate(() => {
                const e = document.activeElement;
                return e.id || e.name || e.tagName;
            }));
        }
        for (const id of ["file", "screen", "part-x", "source", "levels", "brightness", "contrast", "invert", "dither", "dialect", "rle", "symbol", "bit-order",
            "row-pad", "final-newline", "download-asm", "copy-clipboard", "download-bin", "download-c"]) {
            assert.ok(reached.has(id), `Tab reaches ${id}`);
        }
        // Levels by arrow keys within their group, export by Enter.
        await page.getByLabel("4", { exact: true }).focus();
        await page.keyboard.press("ArrowRight");
        assert.equal(await page.textContent("#size"), "32 x 8, 8 gray levels");
        await page.getByRole("button", { name: "Download .bin" }).focus();
        const [file] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
        assert.equal(file.suggestedFilename(), "keys.bin");
        await page.context().close();
    });

    for (const zoom of [1, 2]) {
        test(`at ${zoom * 100}% zoom everything shows without scrolling sideways`, async () => {
            // A zoom of z is a viewport of 1/z the CSS pixels at z device pixels each.
            const page = await openPage({ viewport: { width: 1280 / zoom, height: 900 / zoom }, deviceScaleFactor: zoom });
            await choose(page, savePng("zoom", pictures.photo(240, 128, 2)));
            const width = await page.evaluate(() => document.documentElement.clientWidth);
            assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth));
            const outside = await page.evaluate(() => {
                const out = [];
                for (const panel of document.querySelectorAll(".panel")) {
                    const edge = panel.getBoundingClientRect();
                    for (const element of panel.querySelectorAll("*")) {
                        const box = element.getBoundingClientRect();
                        if (box.width > 0 && (box.left < edge.left - 1 || box.right > edge.right + 1)) {
                            out.push(element.id || element.tagName);
                        }
                    }
                }
                return out;
            });
            assert.deepEqual(outside, [], "parts sticking out of their panel");
            for (const selector of ["#file", "#brightness", "#contrast", "#invert", "#dither", "#rle", "#symbol", "#bit-order",
                "#row-pad", "#final-newline", "#download-asm", "#copy-clipboard", "#download-bin", "#download-c", "#size",
                "#rle-size"]) {
                const box = await page.locator(selector).boundingBox();
                assert.ok(box && box.width > 0 && box.x >= 0 && box.x + box.width <= width + 1, `${selector} lies within the page`);
            }
            await page.context().close();
        });
    }
});

describe("speed and looks", () => {
    test("slider move to repainted canvases, 240 x 128 (reported, not asserted)", async () => {
        const file = savePng("speed", pictures.photo(240, 128, 5));
        const page = await openPage();
        await choose(page, file);
        const runs = [["none", 2], ["none", 4], ["none", 8], ["ordered", 4], ["floyd-steinberg", 4], ["atkinson", 4], ["dbs", 4]];
        for (const [mode, levels] of runs) {
            await page.getByLabel(String(levels), { exact: true }).check();
            await page.getByLabel("Dithering mode").selectOption(mode);
            const times = [];
            const slider = page.getByLabel("Brightness");
            await slider.press("Home");
            for (let i = 0; i < 30; i++) {
                await slider.press(i % 2 ? "ArrowRight" : "PageUp");
                times.push(Number(await page.$eval("#timing", (e) => e.dataset.ms)));
            }
            console.log(`slider move to repainted canvases, 240 x 128, ${levels} levels, dithering ${mode}: ` +
                `median ${median(times).toFixed(1)} ms, max ${Math.max(...times).toFixed(1)} ms over ${times.length} moves`);
            assert.equal(times.length, 30);
        }
        await page.context().close();
    });

    test("screenshot of the page", async () => {
        const page = await openPage({ viewport: { width: 1100, height: 760 } });
        await choose(page, savePng("screenshot", pictures.photo(240, 128, 17)));
        await setSlider(page, "Brightness", 10);
        await setSlider(page, "Contrast (percent)", 120);
        await page.getByLabel("Dithering mode").selectOption("floyd-steinberg");
        const target = process.env.DITHORA_SCREENSHOT || path.join(scratch, "web.png");
        await page.screenshot({ path: target, fullPage: true });
        assert.ok(fs.statSync(target).size > 0);
        await page.context().close();
    });
});
