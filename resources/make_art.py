#!/usr/bin/env python3
"""Draws the program's artwork: the magnifier icon and the window icons as XPM files, and the
desktop icon in the hicolor theme's sizes as PNG plus a scalable SVG (icons/hicolor/).

Run from this folder: python3 make_art.py. Standard library only; the output is committed.
"""
import math
import os
import struct
import zlib

# The hicolor theme's usual application icon sizes, in pixels.
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def write_xpm(path, name, pixels, palette):
    """pixels: rows of palette keys (one character each); palette: key -> '#rrggbb' or 'None'."""
    height, width = len(pixels), len(pixels[0])
    lines = [f'"{width} {height} {len(palette)} 1",']
    lines += [f'"{key} c {colour}",' for key, colour in palette.items()]
    lines += [f'"{row}",' for row in pixels]
    lines[-1] = lines[-1].rstrip(',')
    with open(path, 'w', newline='\n') as out:
        out.write('/* XPM */\n')
        out.write(f'static const char *{name}[] = {{\n')
        out.write('\n'.join(lines))
        out.write('\n};\n')


def write_png(path, pixels, palette):
    """pixels: rows of palette keys; palette: key -> '#rrggbb'. 8-bit RGB, no ancillary chunks, so
    the bytes depend on the drawing only."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    height, width = len(pixels), len(pixels[0])
    rgb = {key: bytes.fromhex(colour[1:]) for key, colour in palette.items()}
    raw = b''.join(b'\0' + b''.join(rgb[key] for key in row) for row in pixels)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        out.write(chunk(b'IEND', b''))


def write_svg(path, pixels, palette):
    """The pixel drawing as squares, one rectangle per run of a colour in a row."""
    height, width = len(pixels), len(pixels[0])
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">']
    for y, row in enumerate(pixels):
        x = 0
        while x < width:
            end = x
            while end < width and row[end] == row[x]:
                end += 1
            parts.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{palette[row[x]]}"/>')
            x = end
    parts.append('</svg>')
    with open(path, 'w', newline='\n') as out:
        out.write('\n'.join(parts) + '\n')


def magnifier():
    # 32 x 32; the window shows only its top-left 22 x 25 pixels, so the drawing stays inside them.
    size = 32
    grid = [[' '] * size for _ in range(size)]
    cx, cy, outer, inner = 9.0, 9.0, 8.4, 6.4
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - cx, y - cy)
            if d <= inner:
                # glass: light blue, with a white glint up and left
                glint = math.hypot(x - (cx - 2.5), y - (cy - 2.5))
                grid[y][x] = 'w' if glint < 1.8 else ('b' if d < inner - 1.5 else 'c')
            elif d <= outer:
                grid[y][x] = 'k' if d > outer - 0.9 else 'g'
    # the handle: a thick bar from the rim down to the right
    for t in range(0, 90):
        px = 14.5 + t * 0.075
        py = 14.5 + t * 0.095
        for ox in (-1, 0, 1):
            for oy in (-1, 0, 1):
                x, y = int(round(px + ox)), int(round(py + oy))
                if 0 <= x < 22 and 0 <= y < 25 and grid[y][x] == ' ':
                    grid[y][x] = 'h' if ox + oy < 1 else 'd'
    palette = {' ': 'None', 'k': '#000000', 'g': '#808080', 'w': '#FFFFFF', 'b': '#A6CAF0',
               'c': '#6F9FD8', 'h': '#8B4513', 'd': '#4A2508'}
    return [''.join(row) for row in grid], palette


def window_icon(size):
    # Four gray levels from white to black, dithered into each other: what the program does.
    shades = ['w', 'l', 'm', 'k']
    bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
    grid = []
    for y in range(size):
        row = []
        for x in range(size):
            if x == 0 or y == 0 or x == size - 1 or y == size - 1:
                row.append('k')
                continue
            position = (x - 1) / (size - 3) * 3.0  # 0..3 across the icon
            level = int(position)
            frac = position - level
            threshold = (bayer[y % 4][x % 4] + 0.5) / 16.0
            index = min(level + (1 if frac > threshold else 0), 3)
            row.append(shades[index])
        grid.append(''.join(row))
    palette = {'w': '#FFFFFF', 'l': '#AAAAAA', 'm': '#555555', 'k': '#000000'}
    return grid, palette


def export_icon():
    # 16 x 16: a sheet of data lines with an arrow leaving it to the right.
    rows = [
        '                ',
        ' kkkkkkkk       ',
        ' kwwwwwwkk      ',
        ' kwmmmmwkwk     ',
        ' kwwwwwwkkkk    ',
        ' kwmmmmmmwk     ',
        ' kwwwwwwwwk  b  ',
        ' kwmmmmmwwk  bb ',
        ' kwwwwwbbbbbbbbb',
        ' kwmmmmbbbbbbbbb',
        ' kwwwwwwwwk  bb ',
        ' kwmmmmmwwk  b  ',
        ' kwwwwwwwwk     ',
        ' kkkkkkkkkk     ',
        '                ',
        '                ',
    ]
    palette = {' ': 'None', 'k': '#000000', 'w': '#FFFFFF', 'm': '#808080', 'b': '#0050C0'}
    return rows, palette


if __name__ == '__main__':
    write_xpm('magnifier.xpm', 'magnifier', *magnifier())
    write_xpm('dithora.xpm', 'dithora', *window_icon(32))
    write_xpm('export.xpm', 'export', *export_icon())
    for size in ICON_SIZES:
        folder = f'icons/hicolor/{size}x{size}/apps'
        os.makedirs(folder, exist_ok=True)
        write_png(f'{folder}/dithora.png', *window_icon(size))
    os.makedirs('icons/hicolor/scalable/apps', exist_ok=True)
    write_svg('icons/hicolor/scalable/apps/dithora.svg', *window_icon(32))
