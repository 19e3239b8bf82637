#!/usr/bin/env python3
"""Draws the CatJar icon (a cat peeking over the rim of a glass jar of pieces) from shapes.

Writes dist/catjar.png (256 x 256, RGBA). Only the standard library: every shape is a signed
distance, antialiased over one pixel, composited in straight alpha. Same output on every run.

    tools/make_icon.py [OUTPUT.png] [SIZE]
"""

import math
import os
import struct
import sys
import zlib


def hex_color(value, alpha=1.0):
    return ((value >> 16 & 255) / 255.0, (value >> 8 & 255) / 255.0, (value & 255) / 255.0, alpha)


# --- signed distances (negative inside), in pixels of the 256 design grid

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    def d(x, y):
        nx, ny = (x - cx) / rx, (y - cy) / ry
        length = math.hypot(nx, ny)
        if length < 1e-6:
            return -min(rx, ry)
        grad = math.hypot(nx / rx, ny / ry) / length
        return (length - 1.0) / grad
    return d


def rounded_box(x0, y0, x1, y1, r):
    cx, cy, hw, hh = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    r = min(r, hw, hh)

    def d(x, y):
        qx, qy = abs(x - cx) - (hw - r), abs(y - cy) - (hh - r)
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return d


def segment(ax, ay, bx, by, width):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - width / 2
    return d


def triangle(points, rounding=0.0):
    def d(x, y):
        best, inside = 1e9, False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            vx, vy, px, py = bx - ax, by - ay, x - ax, y - ay
            t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
            best = min(best, math.hypot(px - vx * t, py - vy * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return (-best if inside else best) - rounding
    return d


def bounds_of(points, pad):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)


def shapes():
    """Back to front: (distance, colour or colour function, bounding box, border colour, border width)."""
    jar_blue = hex_color(0x4F7FE0)
    fur = hex_color(0xFFAA45)
    fur_dark = hex_color(0xE8842A)
    ink = hex_color(0x3B2A4A)
    pink = hex_color(0xFF8FA3)
    top, bottom = hex_color(0xFFE2B0), hex_color(0xFF8FA8)

    def sky(x, y):
        t = y / 256.0
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))

    items = [
        (rounded_box(8, 8, 248, 248, 56), sky, (8, 8, 248, 248), None, 0),
        # Ears behind the head.
        (triangle([(78, 58), (88, 10), (124, 40)], 6), fur, (66, 0, 132, 70), fur_dark, 4),
        (triangle([(178, 58), (168, 10), (132, 40)], 6), fur, (124, 0, 190, 70), fur_dark, 4),
        (triangle([(90, 50), (94, 26), (112, 42)], 2), pink, (84, 20, 118, 56), None, 0),
        (triangle([(166, 50), (162, 26), (144, 42)], 2), pink, (138, 20, 172, 56), None, 0),
        (circle(128, 78, 52), fur, (72, 22, 184, 134), fur_dark, 4),
        # Face.
        (ellipse(106, 74, 8, 11), ink, (94, 60, 118, 88), None, 0),
        (ellipse(150, 74, 8, 11), ink, (138, 60, 162, 88), None, 0),
        (circle(109, 69, 3), hex_color(0xFFFFFF), (104, 64, 114, 74), None, 0),
        (circle(153, 69, 3), hex_color(0xFFFFFF), (148, 64, 158, 74), None, 0),
        (triangle([(120, 90), (136, 90), (128, 99)], 2), pink, (114, 84, 142, 104), None, 0),
        (segment(64, 92, 92, 96, 3), ink, (58, 86, 98, 102), None, 0),
        (segment(64, 104, 92, 102, 3), ink, (58, 96, 98, 110), None, 0),
        (segment(192, 92, 164, 96, 3), ink, (158, 86, 198, 102), None, 0),
        (segment(192, 104, 164, 102, 3), ink, (158, 96, 198, 110), None, 0),
        # Pieces in the jar, then the glass over them.
        (circle(94, 198, 28), hex_color(0xFF6B6B), (62, 166, 126, 230), hex_color(0xFFFFFF), 4),
        (circle(156, 202, 24), hex_color(0xFFD93D), (128, 174, 184, 230), hex_color(0xFFFFFF), 4),
        (circle(128, 158, 19), hex_color(0x6BCB77), (105, 135, 151, 181), hex_color(0xFFFFFF), 4),
        (circle(180, 160, 14), hex_color(0x4D96FF), (162, 142, 198, 178), hex_color(0xFFFFFF), 3),
        (rounded_box(48, 112, 208, 238, 34), hex_color(0xFFFFFF, 0.28), (44, 108, 212, 242), jar_blue, 8),
        (segment(66, 140, 66, 200, 7), hex_color(0xFFFFFF, 0.7), (58, 132, 74, 208), None, 0),
        (rounded_box(38, 102, 218, 124, 11), jar_blue, (34, 98, 222, 128), None, 0),
        # Paws on the rim.
        (ellipse(100, 104, 15, 11), fur, (80, 88, 120, 120), fur_dark, 3),
        (ellipse(156, 104, 15, 11), fur, (136, 88, 176, 120), fur_dark, 3),
    ]
    return items


def coverage(distance, scale):
    return max(0.0, min(1.0, 0.5 - distance * scale))


def render(size):
    scale = size / 256.0
    pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # premultiplied
    for dist, paint, box, border, border_width in shapes():
        bx0, by0 = (max(0, int(math.floor(v * scale)) - 1) for v in box[:2])
        bx1, by1 = (min(size, int(math.ceil(v * scale)) + 1) for v in box[2:])
        for py in range(by0, by1):
            for px in range(bx0, bx1):
                x, y = (px + 0.5) / scale, (py + 0.5) / scale
                d = dist(x, y)
                outer = coverage(d, scale)
                if outer <= 0.0:
                    continue
                colour = paint(x, y) if callable(paint) else paint
                inner = coverage(d + border_width, scale) if border else outer
                layers = [(colour, inner)]
                if border:
                    layers.append((border, outer - inner))
                pixel = pixels[py * size + px]
                for (r, g, b, a), amount in layers:
                    alpha = a * amount
                    if alpha <= 0.0:
                        continue
                    keep = 1.0 - alpha
                    pixel[0] = r * alpha + pixel[0] * keep
                    pixel[1] = g * alpha + pixel[1] * keep
                    pixel[2] = b * alpha + pixel[2] * keep
                    pixel[3] = alpha + pixel[3] * keep
    return pixels


def write_png(path, size, pixels):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            r, g, b, a = pixels[y * size + x]
            if a > 0.0:
                r, g, b = r / a, g / a, b / a
            rows.extend(int(round(max(0.0, min(1.0, v)) * 255)) for v in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "dist", "catjar.png")
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    write_png(out, size, render(size))
    print(f"make_icon: wrote {out} ({size} x {size})")


if __name__ == "__main__":
    main()
