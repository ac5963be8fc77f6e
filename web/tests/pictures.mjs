// Test pictures for the browser tests, and the small PNG codec they need: pictures are written as PNG
// so that the page (through the browser's decoder) and dithora-convert (through libpng) read the very
// same pixels; the converter's --preview PNG is read back to compare with the page's canvases.
import zlib from "node:zlib";

const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) {
            c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        }
        table[n] = c >>> 0;
    }
    return table;
})();

function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) {
        c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    }
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "latin1");
    Buffer.from(data).copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
}

// PNG colour types and the bytes a pixel takes in each.
export const Gray = 0, Rgb = 2, Palette = 3, Rgba = 6;
const channels = { [Gray]: 1, [Rgb]: 3, [Palette]: 1, [Rgba]: 4 };

// An 8-bit PNG of a picture held as RGB bytes (3 a pixel, rows top first). Gray keeps the red
// channel (the pictures given are gray then); Palette builds the palette of the colours used (at
// most 256); Rgba adds an alpha channel, the picture's alpha bytes (one a pixel) or opaque.
export function encodePng(picture, colorType = Rgb) {
    const { width, height, rgb } = picture;
    const per = channels[colorType];
    const raw = Buffer.alloc((width * per + 1) * height);
    const palette = new Map();
    for (let y = 0; y < height; y++) {
        let at = y * (width * per + 1);
        raw[at++] = 0; // filter: none
        if (colorType === Rgb) {
            raw.set(rgb.subarray(3 * y * width, 3 * (y + 1) * width), at);
            continue;
        }
        for (let x = 0; x < width; x++) {
            const i = 3 * (y * width + x);
            const [r, g, b] = [rgb[i], rgb[i + 1], rgb[i + 2]];
            if (colorType === Gray) {
                raw[at++] = r;
            } else if (colorType === Palette) {
                const key = (r << 16) | (g << 8) | b;
                if (!palette.has(key)) {
                    palette.set(key, palette.size);
                }
                raw[at++] = palette.get(key);
            } else {
                raw[at++] = r;
                raw[at++] = g;
                raw[at++] = b;
                raw[at++] = picture.alpha ? picture.alpha[y * width + x] : 255;
            }
        }
    }
    if (palette.size > 256) {
        throw new Error("a palette PNG holds at most 256 colours");
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = colorType;
    const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header)];
    if (colorType === Palette) {
        const entries = Buffer.alloc(3 * palette.size);
        for (const [key, index] of palette) {
            entries[3 * index] = key >> 16;
            entries[3 * index + 1] = (key >> 8) & 0xff;
            entries[3 * index + 2] = key & 0xff;
        }
        parts.push(chunk("PLTE", entries));
    }
    parts.push(chunk("IDAT", zlib.deflateSync(raw, { level: 1 })), chunk("IEND", Buffer.alloc(0)));
    return Buffer.concat(parts);
}

// An 8-bit RGB or RGBA PNG (what dithora-convert's --preview writes) as RGBA bytes.
export function decodePng(file) {
    let at = 8;
    let width = 0, height = 0, colorType = 0;
    const data = [];
    while (at < file.length) {
        const length = file.readUInt32BE(at);
        const type = file.toString("latin1", at + 4, at + 8);
        const body = file.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            colorType = body[9];
            if (body[8] !== 8 || (colorType !== Rgb && colorType !== Rgba) || body[12] !== 0) {
                throw new Error("decodePng reads 8-bit RGB or RGBA PNGs without interlacing only");
            }
        } else if (type === "IDAT") {
            data.push(body);
        }
        at += 12 + length;
    }
    const per = channels[colorType];
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * per;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; i++) {
            const left = i >= per ? rows[y * stride + i - per] : 0;
            const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
            const upLeft = y > 0 && i >= per ? rows[(y - 1) * stride + i - per] : 0;
            let predicted = 0;
            if (filter === 1) {
                predicted = left;
            } else if (filter === 2) {
                predicted = up;
            } else if (filter === 3) {
                predicted = (left + up) >> 1;
            } else if (filter === 4) {
                const p = left + up - upLeft;
                const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            rows[y * stride + i] = (line[i] + predicted) & 0xff;
        }
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let p = 0; p < width * height; p++) {
        rgba[4 * p] = rows[per * p];
        rgba[4 * p + 1] = rows[per * p + 1];
        rgba[4 * p + 2] = rows[per * p + 2];
        rgba[4 * p + 3] = per === 4 ? rows[per * p + 3] : 255;
    }
    return { width, height, rgba };
}

// A deterministic generator, so every run sees the same pictures.
function random(seed) {
    let state = seed >>> 0;
    return () => {
        state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
        return state / 4294967296;
    };
}

function paint(width, height, colour) {
    const rgb = new Uint8Array(width * height * 3);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            rgb.set(colour(x, y), 3 * (y * width + x));
        }
    }
    return { width, height, rgb };
}

const clamp = (v) => Math.max(0, Math.min(255, Math.round(v)));

export function flat(width, height, r, g, b) {
    return paint(width, height, () => [r, g, b]);
}

// Every gray from white to black across the width, in colour: the channels differ, so the gray is
// their mean, not any one of them.
export function gradient(width, height) {
    return paint(width, height, (x, y) => {
        const v = 255 - Math.floor((x * 256) / width);
        return [clamp(v + (y % 3) - 1), clamp(v), clamp(v - (y % 2))];
    });
}

export function noise(width, height, seed) {
    const next = random(seed);
    return paint(width, height, () => [Math.floor(next() * 256), Math.floor(next() * 256), Math.floor(next() * 256)]);
}

// Thirds: flat white (long runs), a gradient, noise; so every level, literal bytes and runs show.
export function mixed(width, height, seed) {
    const next = random(seed);
    return paint(width, height, (x, y) => {
        if (y < height / 3) {
            return [255, 255, 255];
        }
        if (y < (2 * height) / 3) {
            const v = 255 - Math.floor((x * 256) / width);
            return [v, v, v];
        }
        const v = Math.floor(next() * 256);
        return [v, v, v];
    });
}

// Something like a photograph: soft light, shapes with smooth edges, fine grain. The terms that
// depend on one coordinate only are worked out once, so a 4000 x 3000 picture takes little time.
export function photo(width, height, seed) {
    const next = random(seed);
    const rgb = new Uint8Array(width * height * 3);
    const tint = Float64Array.from({ length: width }, (_, x) => 20 * Math.sin((3 * x) / width));
    const ridge = Float64Array.from({ length: width }, (_, x) => 0.55 + 0.12 * Math.sin((6 * x) / width + 1));
    const sunX = Float64Array.from({ length: width }, (_, x) => Math.exp(-((x / width - 0.7) ** 2) * 60));
    for (let y = 0; y < height; y++) {
        const v = y / height;
        const sky = 200 - 120 * v;
        const sunY = 80 * Math.exp(-((v - 0.3) ** 2) * 60);
        const blue = 25 * v;
        let at = 3 * y * width;
        for (let x = 0; x < width; x++) {
            const u = x / width;
            const hill = v > ridge[x] ? -90 + 40 * Math.sin(30 * u * v) : 0;
            const base = sky + hill + sunY * sunX[x] + (next() - 0.5) * 24;
            rgb[at++] = clamp(base + tint[x]);
            rgb[at++] = clamp(base);
            rgb[at++] = clamp(base - blue);
        }
    }
    return { width, height, rgb };
}

// A sheet of sprites: in each width x height cell a disc of gradient on a clear ground (alpha 0
// outside it, 255 inside), the cell after the first a copy of it, so a sheet has a repeat.
export function spriteSheet(width, height, cellWidth, cellHeight, seed) {
    const next = random(seed);
    const cells = Array.from({ length: (width / cellWidth) * (height / cellHeight) }, () => Math.floor(next() * 200));
    cells[1] = cells[0];
    const rgb = new Uint8Array(width * height * 3);
    const alpha = new Uint8Array(width * height);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const cell = Math.floor(y / cellHeight) * (width / cellWidth) + Math.floor(x / cellWidth);
            const cx = (x % cellWidth) - cellWidth / 2, cy = (y % cellHeight) - cellHeight / 2;
            const inside = cx * cx + cy * cy < (cellWidth * cellHeight) / 5;
            const v = clamp(cells[cell] + 3 * (x % cellWidth) + 2 * (y % cellHeight));
            rgb.set([v, clamp(v + 10), clamp(v - 10)], 3 * (y * width + x));
            alpha[y * width + x] = inside ? 255 : 0;
        }
    }
    return { width, height, rgb, alpha };
}
