#!/usr/bin/env python3
"""The program's artwork, written as SVG.

Every picture is drawn here from a few shared parts (glyphs on a 24-unit
grid with 2-unit rounded strokes, flat two-tone fills, colours only from
palette.txt), so the families stay alike: the three states of a button
differ only where a state must show.

  MakeArt.py --list        one line per picture for the build:
                           KIND FILE ID WIDTH HEIGHT [EXTRA]
  MakeArt.py --svg DIR     writes every SVG into DIR
  MakeArt.py --readme      the picture table of README.md

KIND is png (a brand picture: IMAGE, IMAGE150, IMAGE200), gif (animation:
EXTRA = frame count and delay in hundredths of a second), bmp (EXTRA =
"key" for a strip on the magenta key colour at three scales, "fixed" for
one scale in the 3-D greys), ico (EXTRA = the sizes).
"""
import math
import os
import re
import sys

# Palette (see palette.txt).
NAVY = "#00004B"
WHITE = "#FFFFFF"
BLUE = "#1E5AA8"
BLUE_HOVER = "#2A6CC4"
PALE = "#DCE6F2"
ORANGE = "#FF8000"
DEEP = "#B34700"
DEEP_HOVER = "#C04F00"
PALE_ORANGE = "#FFF1DC"
HEALTH = {
    "UNKNOWN": "#868686",
    "POOR": "#DE3E0B",
    "FAIR": "#EAB700",
    "GOOD": "#A8D06D",
    "VGOOD": "#8ED722",
}
FACE = "#C0C0C0"      # 3-D face: LR_LOADMAP3DCOLORS makes it the system's
SHADOW = "#808080"    # 3-D shadow
LIGHT = "#DFDFDF"     # 3-D light
KEY = "#FF00FF"       # transparent key of the check-box strip


# --- Glyphs ---------------------------------------------------------------
# Each glyph is drawn in a 24 x 24 box: S is the stroke colour, F the fill
# of its body (the second tone), A an accent for one small detail.

def gear_path(cx, cy, r_out, r_in, teeth):
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        r = r_out if (i % 4) in (1, 2) else r_in
        pts.append("%.2f %.2f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return "M" + "L".join(pts) + "Z"


FOLDER = "M3 7.5a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8.5a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2Z"
DOCUMENT = "M6 3h8l4 4v13a1 1 0 0 1-1 1H7a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1Z"
SHIELD = "M12 2.5l8 3v6c0 5-3.4 8.6-8 10-4.6-1.4-8-5-8-10v-6Z"
CHECK = "M8 12.2l2.8 2.8 5.2-6"
CUBE = "M12 3l8 4.5v9L12 21l-8-4.5v-9Z"

GLYPHS = {
    # pages and navigation
    "overview": lambda S, F, A: (
        f'<path d="M3 17a9 9 0 0 1 18 0Z" fill="{F}"/><path d="M3 17a9 9 0 0 1 18 0"/>'
        f'<path d="M3 17h18"/><path d="M12 17l4-6" stroke="{A}"/>'
        f'<path d="M6.5 11.5l1 1M12 7.5v1.5M17.5 11.5l-1 1"/>'
        f'<circle cx="12" cy="17" r="1.6" fill="{S}" stroke="none"/>'),
    "scan": lambda S, F, A: (
        f'<circle cx="10" cy="10" r="6.5" fill="{F}"/><path d="M15 15l5.5 5.5"/>'
        f'<path d="M7 10.2l2 2 4-4" stroke="{A}"/>'),
    "restore": lambda S, F, A: (
        f'<circle cx="12.5" cy="12" r="8" fill="{F}" stroke="none"/>'
        f'<path d="M4.6 10.5a8 8 0 1 1 .9 5.3"/><path d="M3.5 6.5v4h4"/>'
        f'<path d="M12.5 8v4.3l3 1.9" stroke="{A}"/>'),
    "settings": lambda S, F, A: (
        f'<path d="{gear_path(12, 12, 9.5, 7, 8)}" fill="{F}"/>'
        f'<circle cx="12" cy="12" r="3" fill="{A}"/>'),
    "utilities": lambda S, F, A: (
        f'<rect x="3" y="8" width="18" height="12" rx="2" fill="{F}"/>'
        f'<path d="M9 8V5.5a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1V8"/><path d="M3 13h18"/>'
        f'<path d="M10.5 13v2.5h3V13" stroke="{A}"/>'),
    "schedule": lambda S, F, A: (
        f'<rect x="3" y="5" width="18" height="16" rx="2" fill="{F}"/><path d="M3 10h18M8 3v4M16 3v4"/>'
        f'<path d="M7.5 14h2M11 14h2M14.5 14h2M7.5 17.5h2M11 17.5h2" stroke="{A}"/>'),
    "ignorelist": lambda S, F, A: (
        f'<path d="M4 6h12M4 10.5h8M4 15h5"/>'
        f'<circle cx="16.5" cy="16" r="4.5" fill="{F}"/><path d="M13.3 19.2l6.4-6.4" stroke="{A}"/>'),
    "logdetails": lambda S, F, A: (
        f'<path d="{DOCUMENT}" fill="{F}"/><path d="M14 3v4h4"/>'
        f'<path d="M9 11h6M9 14.5h6M9 18h3.5" stroke="{A}"/>'),
    "updates": lambda S, F, A: (
        f'<circle cx="12" cy="12" r="9" fill="{F}"/><path d="M12 7v9M8 12.5l4 4 4-4" stroke="{A}"/>'),
    "startups": lambda S, F, A: (
        f'<circle cx="12" cy="13" r="8" fill="{F}" stroke="none"/>'
        f'<path d="M7.2 6.8a8 8 0 1 0 9.6 0"/><path d="M12 3v9" stroke="{A}"/>'),
    "defrag": lambda S, F, A: (
        f'<rect x="3" y="3" width="8" height="8" rx="1.5" fill="{F}"/>'
        f'<rect x="13" y="3" width="8" height="8" rx="1.5" fill="{A}"/>'
        f'<rect x="3" y="13" width="8" height="8" rx="1.5" fill="{A}"/>'
        f'<rect x="13" y="13" width="8" height="8" rx="1.5" fill="{F}"/>'),
    "chart": lambda S, F, A: (
        f'<path d="M3 3v18h18"/><rect x="6.5" y="12" width="3" height="6" fill="{F}"/>'
        f'<rect x="11.5" y="8" width="3" height="10" fill="{A}"/><rect x="16.5" y="5" width="3" height="13" fill="{F}"/>'),
    "results": lambda S, F, A: (
        f'<rect x="3" y="3" width="18" height="18" rx="2" fill="{F}"/>'
        f'<path d="M6.5 8l1.5 1.5 2.5-2.5M6.5 15l1.5 1.5 2.5-2.5" stroke="{A}"/><path d="M13 8.5h4.5M13 15.5h4.5"/>'),
    "mark": lambda S, F, A: (
        f'<path d="{CUBE}" fill="{F}"/><path d="M4 7.5l8 4.5 8-4.5M12 12v9"/>'
        f'<path d="M7.5 12.5l3 3 7.5-8.5" stroke="{A}"/>'),
    # scan categories, in category order
    "activex": lambda S, F, A: (
        f'<path d="{CUBE}" fill="{F}"/><path d="M4 7.5l8 4.5 8-4.5M12 12v9"/>'
        f'<circle cx="12" cy="7" r="1.2" fill="{A}" stroke="none"/>'),
    "uninstall": lambda S, F, A: (
        f'<path d="M4.5 9h15v10a2 2 0 0 1-2 2h-11a2 2 0 0 1-2-2Z" fill="{F}"/>'
        f'<rect x="3" y="4.5" width="18" height="4.5" rx="1"/><path d="M9 15h6" stroke="{A}"/>'),
    "font": lambda S, F, A: (
        f'<rect x="3" y="3" width="18" height="18" rx="3" fill="{F}"/>'
        f'<path d="M7 17.5l5-11 5 11"/><path d="M8.8 13.5h6.4" stroke="{A}"/>'),
    "shareddlls": lambda S, F, A: (
        f'<circle cx="9" cy="12" r="5.5" fill="{F}"/><circle cx="15" cy="12" r="5.5"/>'
        f'<path d="M12 7.5v9" stroke="{A}"/>'),
    "apppaths": lambda S, F, A: (
        f'<path d="{FOLDER}" fill="{F}"/><path d="M8.5 13.5h7M13 11l2.5 2.5L13 16" stroke="{A}"/>'),
    "helpfiles": lambda S, F, A: (
        f'<circle cx="12" cy="12" r="9" fill="{F}"/>'
        f'<path d="M9.6 9.4a2.5 2.5 0 1 1 3.4 2.3c-.6.3-1 .8-1 1.5v.6" stroke="{A}"/>'
        f'<circle cx="12" cy="17" r="1.2" fill="{A}" stroke="none"/>'),
    "startupcat": lambda S, F, A: (
        f'<rect x="3" y="4" width="18" height="16" rx="2" fill="{F}"/><path d="M3 8h18"/>'
        f'<path d="M10 11v6l5-3Z" fill="{A}" stroke="{A}"/>'),
    "filepaths": lambda S, F, A: (
        f'<path d="{DOCUMENT}" fill="{F}"/><path d="M14 3v4h4"/>'
        f'<path d="M10.5 15.5l3-3M9.8 13.2l-1 1a1.6 1.6 0 0 0 2.3 2.3l1-1M14.2 14.8l1-1a1.6 1.6 0 0 0-2.3-2.3l-1 1" stroke="{A}"/>'),
    "shortcuts": lambda S, F, A: (
        f'<rect x="3" y="3" width="18" height="18" rx="3" fill="{F}"/>'
        f'<path d="M8 17v-2.5a4 4 0 0 1 4-4h4.5M14 7.5l3 3-3 3" stroke="{A}"/>'),
    "emptykeys": lambda S, F, A: (
        f'<path d="{FOLDER}" fill="{F}"/><path d="M8 13.5h8" stroke="{A}" stroke-dasharray="2 2.5"/>'),
    "fileassoc": lambda S, F, A: (
        f'<path d="M5 3h7l4 4v3.5M5 3a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h5" fill="none"/><path d="M12 3v4h4"/>'
        f'<rect x="12" y="12.5" width="9" height="8.5" rx="2" fill="{F}"/><path d="M14.5 16.8h4" stroke="{A}"/>'),
    "shares": lambda S, F, A: (
        f'<path d="{FOLDER}" fill="{F}"/><circle cx="9" cy="13.5" r="1.6" fill="{A}" stroke="none"/>'
        f'<circle cx="15" cy="13.5" r="1.6" fill="{A}" stroke="none"/><path d="M10.5 13.5h3" stroke="{A}"/>'),
    "classkeys": lambda S, F, A: (
        f'<rect x="3" y="3" width="18" height="18" rx="3" fill="{F}"/>'
        f'<path d="M10 7H9a1.5 1.5 0 0 0-1.5 1.5v2L6 12l1.5 1.5v2A1.5 1.5 0 0 0 9 17h1'
        f'M14 7h1a1.5 1.5 0 0 1 1.5 1.5v2L18 12l-1.5 1.5v2A1.5 1.5 0 0 1 15 17h-1" stroke="{A}"/>'),
    "appevents": lambda S, F, A: (
        f'<path d="M4 9h3.5L12 5v14l-4.5-4H4Z" fill="{F}"/>'
        f'<path d="M15.5 9.5a3.5 3.5 0 0 1 0 5M18 7a7 7 0 0 1 0 10" stroke="{A}"/>'),
    "typelibs": lambda S, F, A: (
        f'<path d="M12 6.5C10 5 7 4.5 3.5 4.5v14c3.5 0 6.5.5 8.5 2 2-1.5 5-2 8.5-2v-14C17 4.5 14 5 12 6.5Z" fill="{F}"/>'
        f'<path d="M12 6.5v14"/><path d="M6 8.5c1.5 0 2.8.3 3.8.8M6 12c1.5 0 2.8.3 3.8.8" stroke="{A}"/>'),
    # the brand's other products (external links)
    "broom": lambda S, F, A: (
        f'<path d="M18 3l-4.5 8"/><path d="M9 11h8.5l1.5 10H5Z" fill="{F}"/>'
        f'<path d="M7.6 15h10.6" stroke="{A}"/>'),
    "shield": lambda S, F, A: f'<path d="{SHIELD}" fill="{F}"/><path d="{CHECK}" stroke="{A}"/>',
    "chip": lambda S, F, A: (
        f'<rect x="6" y="6" width="12" height="12" rx="1.5" fill="{F}"/>'
        f'<path d="M9.5 3v3M14.5 3v3M9.5 18v3M14.5 18v3M3 9.5h3M3 14.5h3M18 9.5h3M18 14.5h3"/>'
        f'<rect x="10" y="10" width="4" height="4" fill="{A}" stroke="none"/>'),
    "cloud": lambda S, F, A: (
        f'<path d="M7 18.5a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 9a4.8 4.8 0 0 1-.5 9.5Z" fill="{F}"/>'
        f'<path d="M12 16.5v-5M9.8 13.7l2.2-2.2 2.2 2.2" stroke="{A}"/>'),
    "lock": lambda S, F, A: (
        f'<rect x="4.5" y="10.5" width="15" height="10.5" rx="2" fill="{F}"/><path d="M8 10.5V7.5a4 4 0 0 1 8 0v3"/>'
        f'<path d="M12 14.5v2.5" stroke="{A}"/>'),
    "bolt": lambda S, F, A: f'<path d="M13.5 2.5L5 13.5h6.5l-1 8 8.5-11h-6.5Z" fill="{F}"/>'
                            f'<path d="M13.5 2.5l-1 5.5" stroke="{A}"/>',
    "disk": lambda S, F, A: (
        f'<rect x="3" y="5" width="18" height="14" rx="2.5" fill="{F}"/><path d="M3 13.5h18"/>'
        f'<circle cx="16.5" cy="16.3" r="1" fill="{A}" stroke="none"/><path d="M6.5 16.3h5" stroke="{A}"/>'),
}


def glyph(name, x, y, size, S, F, A=None, width=2.0):
    """The glyph scaled into a size x size box at (x, y)."""
    k = size / 24.0
    body = GLYPHS[name](S, F, A or S)
    return (f'<g transform="translate({x:g} {y:g}) scale({k:g})" fill="none" stroke="{S}" '
            f'stroke-width="{width:g}" stroke-linecap="round" stroke-linejoin="round">{body}</g>')


def svg(width, height, body, note):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<!-- {note} -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}\n</svg>\n')


# --- Families ---------------------------------------------------------------

def page_background(mark):
    """600 x 440: a white card over the main picture, let through at the
    edges, with a pale header band and the page's mark large and faint."""
    return (f'<rect x="0" y="0" width="600" height="440" rx="10" fill="{WHITE}" fill-opacity="0.94"/>'
            f'<path d="M10 0h580a10 10 0 0 1 10 10v54H0V10A10 10 0 0 1 10 0Z" fill="{PALE}" fill-opacity="0.9"/>'
            f'<rect x="0" y="64" width="600" height="2" fill="{BLUE}" fill-opacity="0.5"/>'
            f'<g opacity="0.1">{glyph(mark, 404, 244, 176, BLUE, "none", BLUE, 1.2)}</g>')


def main_background():
    """800 x 560, laid out as res/art/README.md's layout sheet: the navy
    navigation column, a white header with an orange rule, the pale page
    area and the strip of small external links below it."""
    w, h = 800, 560
    body = [f'<rect width="{w}" height="{h}" fill="{PALE}"/>',
            # header: heading, version and text links on white
            f'<rect x="192" y="0" width="{w - 192}" height="80" fill="{WHITE}"/>',
            f'<g opacity="0.5">{glyph("mark", 690, -30, 140, PALE, WHITE, PALE, 1.2)}</g>',
            f'<rect x="192" y="80" width="{w - 192}" height="2" fill="{ORANGE}"/>',
            # the strip of small external links under the page area
            f'<rect x="192" y="526" width="{w - 192}" height="34" fill="{WHITE}" fill-opacity="0.6"/>',
            f'<rect x="192" y="526" width="{w - 192}" height="1" fill="{BLUE}" fill-opacity="0.3"/>',
            # the navigation column
            f'<rect x="0" y="0" width="192" height="{h}" fill="{NAVY}"/>',
            f'<rect x="188" y="0" width="4" height="{h}" fill="{BLUE}"/>',
            glyph("mark", 16, 16, 48, WHITE, BLUE, ORANGE),
            f'<path d="M16 90.5h160" stroke="{WHITE}" stroke-opacity="0.2" stroke-width="1"/>',
            f'<path d="M16 360.5h160" stroke="{WHITE}" stroke-opacity="0.2" stroke-width="1"/>',
            f'<g opacity="0.07">{glyph("mark", -40, 420, 200, WHITE, WHITE, WHITE, 1.2)}</g>']
    return "".join(body)


def banner_background(w, h, band, mark_size):
    """About, splash and popup: navy band with the mark above a white body."""
    return (f'<rect width="{w}" height="{h}" fill="{WHITE}"/>'
            f'<rect width="{w}" height="{band}" fill="{NAVY}"/>'
            f'<rect y="{band}" width="{w}" height="3" fill="{ORANGE}"/>'
            f'<g opacity="0.12">{glyph("mark", w - band * 1.4, -band * 0.3, band * 1.8, WHITE, BLUE, WHITE, 1.2)}</g>'
            + glyph("mark", 24, (band - mark_size) / 2, mark_size, WHITE, BLUE, ORANGE)
            + f'<path d="M0 {h}V{h - 24}c{w * 0.3:g} -22 {w * 0.7:g} 10 {w:g} -12V{h}Z" fill="{PALE}"/>')


def flat_button(w, h, fill, bar=None, bar_height=3, radius=4, glyph_name=None, glyph_size=None):
    """A filled button that stretches sideways: its detail runs across the
    whole width or sits at the left edge."""
    clip = f'<clipPath id="c"><rect width="{w}" height="{h}" rx="{radius}"/></clipPath>'
    body = [clip, f'<g clip-path="url(#c)"><rect width="{w}" height="{h}" fill="{fill}"/>',
            f'<rect x="0" y="0" width="{w}" height="1" fill="{WHITE}" fill-opacity="0.3"/>']
    if bar:
        body.append(f'<rect x="0" y="{h - bar_height}" width="{w}" height="{bar_height}" fill="{bar}"/>')
    else:
        body.append(f'<rect x="0" y="{h - 2}" width="{w}" height="2" fill="{NAVY}" fill-opacity="0.25"/>')
    body.append('</g>')
    if glyph_name:
        s = glyph_size
        body.append(glyph(glyph_name, 14, (h - s) / 2, s, WHITE, fill, WHITE))
    return "".join(body)


def tab(state):
    w, h = 140, 32
    if state == "selected":
        # Opaque all over: the tab is drawn without the picture behind it.
        return (f'<rect width="{w}" height="{h}" fill="{NAVY}"/>'
                f'<rect width="{w}" height="3" fill="{ORANGE}"/>')
    fill = BLUE if state == "normal" else BLUE_HOVER
    body = f'<path d="M0 {h}V6a6 6 0 0 1 6-6h{w - 12}a6 6 0 0 1 6 6v{h - 6}Z" fill="{fill}"/>'
    if state == "hover":
        body += f'<path d="M0 6a6 6 0 0 1 6-6h{w - 12}a6 6 0 0 1 6 6v-3H0Z" fill="{ORANGE}"/>'
    return body


def nav_button(name, state):
    w, h = 168, 48
    if state == "normal":
        return (glyph(name, 14, 12, 24, WHITE, BLUE, ORANGE)
                + f'<path d="M12 47.5h144" stroke="{WHITE}" stroke-opacity="0.15" stroke-width="1"/>')
    return (f'<rect x="0" y="2" width="{w}" height="{h - 4}" rx="6" fill="{BLUE}"/>'
            f'<path d="M0 8a6 6 0 0 1 6-6v{h - 4}a6 6 0 0 1-6-6Z" fill="{ORANGE}"/>'
            + glyph(name, 14, 12, 24, WHITE, NAVY, ORANGE))


EXTERNAL = {1: "broom", 2: "shield", 3: "chip", 4: "cloud", 5: "lock", 6: "bolt", 7: "disk"}


def external_button(slot, hover):
    w, h = 168, 44
    if hover:
        frame = f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="6" fill="{DEEP}" stroke="{ORANGE}"/>'
    else:
        frame = (f'<rect x="0.75" y="0.75" width="{w - 1.5}" height="{h - 1.5}" rx="6" fill="{WHITE}" '
                 f'fill-opacity="0.06" stroke="{WHITE}" stroke-opacity="0.35" stroke-width="1.5"/>')
    return frame + glyph(EXTERNAL[slot], 12, 10, 24, WHITE, ORANGE if not hover else DEEP_HOVER, WHITE)


def utility_button(state):
    w, h = 176, 32
    fill, edge, width = {"normal": (WHITE, BLUE, 1), "hover": (PALE_ORANGE, ORANGE, 1),
                         "down": (PALE, NAVY, 1.5)}[state]
    off = width / 2
    return (f'<rect x="{off}" y="{off}" width="{w - width}" height="{h - width}" rx="4" fill="{fill}" '
            f'stroke="{edge}" stroke-width="{width}"/>'
            f'<rect x="4" y="{h - 4}" width="{w - 8}" height="1" fill="{edge}" fill-opacity="0.3"/>')


def health(status, size):
    colour = HEALTH[status]
    ink = NAVY if status in ("VGOOD", "GOOD", "FAIR") else WHITE
    symbol = {
        "VGOOD": f'<path d="{CHECK}" stroke="{ink}"/>'
                 f'<path d="M19.5 1.5l.8 2 2 .8-2 .8-.8 2-.8-2-2-.8 2-.8Z" fill="{ORANGE}" stroke="none"/>',
        "GOOD": f'<path d="{CHECK}" stroke="{ink}"/>',
        "FAIR": f'<path d="M12 7.5v5" stroke="{ink}"/><circle cx="12" cy="16" r="1.3" fill="{ink}" stroke="none"/>',
        "POOR": f'<path d="M9.2 9.2l5.6 5.6M14.8 9.2l-5.6 5.6" stroke="{ink}"/>',
        "UNKNOWN": f'<path d="M9.8 9.4a2.3 2.3 0 1 1 3.2 2.1c-.6.3-1 .8-1 1.4v.6" stroke="{ink}"/>'
                   f'<circle cx="12" cy="16.3" r="1.2" fill="{ink}" stroke="none"/>',
    }[status]
    halo = f'<circle cx="{size / 2:g}" cy="{size / 2:g}" r="{size / 2:g}" fill="{PALE}"/>' if size >= 96 else ""
    inner = size * 0.8 if size >= 96 else size
    off = (size - inner) / 2
    k = inner / 24.0
    return (halo + f'<g transform="translate({off:g} {off:g}) scale({k:g})" fill="none" stroke="{NAVY}" '
            f'stroke-width="{2 if size >= 96 else 1.6}" stroke-linecap="round" stroke-linejoin="round">'
            f'<path d="{SHIELD}" fill="{colour}"/>{symbol}</g>')


def state_dot(kind):
    """16 x 16 scan states and defrag marks: a coloured disc with a mark."""
    colour, ink, mark = {
        "errors": (HEALTH["POOR"], WHITE, "M8.5 8.5l7 7M15.5 8.5l-7 7"),
        "good": (HEALTH["VGOOD"], NAVY, "M7.5 12.3l3 3 6-6.5"),
        "unknown": (HEALTH["UNKNOWN"], WHITE, "M8 12h.01M12 12h.01M16 12h.01"),
    }[kind]
    return (f'<g transform="scale({16 / 24:g})" fill="none" stroke-linecap="round" stroke-linejoin="round">'
            f'<circle cx="12" cy="12" r="10.5" fill="{colour}"/>'
            f'<path d="{mark}" stroke="{ink}" stroke-width="{3 if kind != "unknown" else 3.5}"/></g>')


def warning_mark():
    return (f'<g transform="scale({16 / 24:g})" fill="none" stroke-linecap="round" stroke-linejoin="round">'
            f'<path d="M12 2.5L22.5 20.5H1.5Z" fill="{HEALTH["FAIR"]}" stroke="{DEEP}" stroke-width="2"/>'
            f'<path d="M12 9v5" stroke="{NAVY}" stroke-width="2.5"/>'
            f'<circle cx="12" cy="17.2" r="1.5" fill="{NAVY}"/></g>')


def logo(name):
    """48 x 48 page logo: a pale tile with the page's glyph."""
    return (f'<rect x="1" y="1" width="46" height="46" rx="10" fill="{PALE}"/>'
            + glyph(name, 8, 8, 32, NAVY, WHITE, ORANGE))


def category(name):
    return glyph(name, 0, 0, 24, NAVY, PALE, BLUE)


def check_cell(x, state, size=16):
    """One 16-unit cell: a check box (clear, ticked, partly ticked) or an
    expand box (expanded, collapsed)."""
    k = size / 16.0
    g = [f'<g transform="translate({x:g} 0) scale({k:g})" fill="none" stroke-linecap="round" stroke-linejoin="round">']
    if state in ("clear", "ticked", "partly"):
        g.append(f'<rect x="1.5" y="1.5" width="13" height="13" rx="2" fill="{WHITE}" stroke="{BLUE}"/>')
        if state == "ticked":
            g.append(f'<path d="M4.5 8.2l2.3 2.3 4.7-5" stroke="{NAVY}" stroke-width="2"/>')
        elif state == "partly":
            g.append(f'<rect x="5" y="5" width="6" height="6" rx="1" fill="{BLUE}"/>')
    else:
        g.append(f'<rect x="3.5" y="3.5" width="9" height="9" rx="1" fill="{WHITE}" stroke="{NAVY}"/>')
        g.append(f'<path d="M5.5 8h5" stroke="{NAVY}" stroke-width="1.4"/>')
        if state == "collapsed":
            g.append(f'<path d="M8 5.5v5" stroke="{NAVY}" stroke-width="1.4"/>')
    g.append('</g>')
    return "".join(g)


def sort_arrow(up):
    # Greys only: loaded with the 3-D colour mapping, the face becomes the
    # header's own colour and the arrow its shadow and light.
    tri = "M8 4L12.5 11.5H3.5Z" if up else "M8 12L12.5 4.5H3.5Z"
    light = "M12.5 11.5H3.5" if up else "M8 12L12.5 4.5"
    return (f'<rect width="16" height="16" fill="{FACE}"/>'
            f'<path d="{tri}" fill="{SHADOW}" shape-rendering="crispEdges"/>'
            f'<path d="{light}" stroke="{LIGHT}" stroke-width="1" fill="none" shape-rendering="crispEdges"/>')


def progress_frame(i, frames):
    """472 x 21 scanning bar: stripes that move one step per frame."""
    w, h, period = 472, 21, 24
    shift = period * i / frames
    stripes = "".join(
        f'<path d="M{x + shift:g} {h}l10 -{h}h10l-10 {h}Z" fill="{BLUE}"/>'
        for x in range(-period * 2, w + period, period))
    return (f'<rect width="{w}" height="{h}" fill="{WHITE}"/>'
            f'<clipPath id="t"><rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="{(h - 1) / 2:g}"/></clipPath>'
            f'<g clip-path="url(#t)"><rect width="{w}" height="{h}" fill="{BLUE_HOVER}"/>{stripes}</g>'
            f'<rect x="0.5" y="0.5" width="{w - 1}" height="{h - 1}" rx="{(h - 1) / 2:g}" fill="none" stroke="{NAVY}"/>')


def marker_frame(i, frames):
    """16 x 16 row marker: an arc that turns once per cycle."""
    a = 360.0 * i / frames
    return (f'<rect width="16" height="16" fill="{WHITE}"/>'
            f'<g transform="scale({16 / 24:g})" fill="none" stroke-width="3" stroke-linecap="round">'
            f'<circle cx="12" cy="12" r="8" stroke="{PALE}"/>'
            f'<path d="M12 4a8 8 0 0 1 8 8" stroke="{BLUE}" transform="rotate({a:g} 12 12)"/></g>')


def icon_tile(name):
    """Application and utility icons: a blue tile with a white glyph."""
    return (f'<rect x="1" y="1" width="22" height="22" rx="5" fill="{BLUE}"/>'
            + glyph(name, 3, 3, 18, WHITE, BLUE, ORANGE, 2.2))


# --- The catalogue -----------------------------------------------------------
# (kind, file, id, width, height, extra, body, states, where used)

def catalogue():
    items = []

    def png(file, rid, w, h, body, states, used):
        items.append(("png", file, rid, w, h, "", body, states, used))

    png("MainAppBkgnd", 248, 800, 560, main_background(), "-", "main window")
    png("AboutBkgnd", 201, 420, 300, banner_background(420, 300, 120, 64), "-", "about box")
    png("SplashBkgnd", 188, 480, 300, banner_background(480, 300, 200, 96), "-", "splash window")
    png("PopupBkgnd", 183, 420, 240, banner_background(420, 240, 56, 32),
        "-", "add-item dialog, update dialog, message popup")
    png("StatsBkgnd", 180, 600, 440, page_background("chart"), "-", "statistics page")
    png("OverviewBkgnd", 186, 600, 440, page_background("overview"), "-", "overview page")
    png("CheckMarks", 179, 48, 16, "".join(check_cell(16 * i, s) for i, s in
                                          enumerate(("clear", "ticked", "partly"))),
        "clear, ticked, partly", "check marks (brand image)")
    for file, rid, g, used in (("ScanOptsLogo", 153, "scan", "scan options, log details"),
                               ("IgnoreListLogo", 173, "ignorelist", "ignore list"),
                               ("ScheduleLogo", 198, "schedule", "schedule"),
                               ("RestoreLogo", 175, "restore", "restore"),
                               ("SettingsLogo", 171, "settings", "general settings"),
                               ("UpdatesLogo", 172, "updates", "update dialog"),
                               ("StartupsLogo", 266, "startups", "startups page")):
        png(file, rid, 48, 48, logo(g), "-", used + " (page logo)")
    png("GenSettingsBkgnd", 250, 600, 440, page_background("settings"), "-",
        "settings sub-pages, restore page, startups page")
    png("ScanOptsBkgnd", 252, 600, 440, page_background("scan"), "-", "scan options and scanning pages")
    png("ScanResultsBkgnd", 270, 600, 440, page_background("results"), "-", "scan results page")
    for file, rid, kind in (("ErrorsScanIcon", 177, "errors"), ("UnknownScanIcon", 178, "unknown"),
                            ("GoodScanIcon", 176, "good")):
        png(file, rid, 16, 16, state_dot(kind), "-", "scan pages, category state")
    for status, big, small, file in (("VGOOD", 208, 215, "VeryGood"), ("GOOD", 209, 217, "Good"),
                                     ("FAIR", 212, 216, "Fair"), ("POOR", 210, 218, "Poor"),
                                     ("UNKNOWN", 211, 214, "Unknown")):
        png(file + "PcStatus", big, 128, 128, health(status, 128), "-", "overview page, health")
        png(file + "PcStatusSmall", small, 48, 48, health(status, 48), "-", "scanning and results pages, health")
    png("BtnBlue", 229, 120, 32, flat_button(120, 32, BLUE), "normal, pressed", "push buttons")
    png("BtnBlueMouseOver", 228, 120, 32, flat_button(120, 32, BLUE_HOVER, ORANGE), "hover", "push buttons")
    png("BtnOrange", 220, 120, 32, flat_button(120, 32, DEEP), "normal", "emphasised push buttons")
    png("BtnOrangeMouseOver", 219, 120, 32, flat_button(120, 32, DEEP_HOVER, ORANGE), "hover",
        "emphasised push buttons")
    png("BtnTabCtl", 163, 140, 32, tab("normal"), "normal", "scan and settings tabs")
    png("BtnTabCtlMouseOver", 165, 140, 32, tab("hover"), "hover", "scan and settings tabs")
    png("BtnTabCtlSelected", 168, 140, 32, tab("selected"), "selected (opaque)", "scan and settings tabs")
    for file, normal, hover, g in (("Overview", 142, 141, "overview"), ("ScanNow", 145, 144, "scan"),
                                   ("Restore", 160, 161, "restore"), ("Settings", 149, 148, "settings"),
                                   ("Utilities", 206, 205, "utilities")):
        png("BtnNavBar" + file, normal, 168, 48, nav_button(g, "normal"), "normal", "navigation bar")
        png("BtnNavBar" + file + "MouseOver", hover, 168, 48, nav_button(g, "hover"), "hover, selected",
            "navigation bar")
    png("BtnScanNow", 233, 220, 56, flat_button(220, 56, DEEP, None, 4, 8, "scan", 28), "normal",
        "overview and scan options pages")
    png("BtnScanNowMouseOver", 231, 220, 56, flat_button(220, 56, DEEP_HOVER, ORANGE, 4, 8, "scan", 28),
        "hover", "overview and scan options pages")
    for slot, normal, hover in ((1, 225, 224), (2, 221, 226), (3, 223, 222), (4, 268, 269)):
        used = "external link 4 and 5" if slot == 4 else f"external link {slot}"
        png(f"BtnExternal{slot}", normal, 168, 44, external_button(slot, False), "normal", used)
        png(f"BtnExternal{slot}MouseOver", hover, 168, 44, external_button(slot, True), "hover", used)
    png("BtnExternalSmallMoBkgnd", 286, 32, 32,
        f'<rect x="1" y="1" width="30" height="30" rx="6" fill="{DEEP}"/>', "hover backdrop",
        "small external links")
    for slot in range(1, 8):
        png(f"BtnExternalSmall{slot}", 286 + slot, 32, 32, glyph(EXTERNAL[slot], 4, 4, 24, NAVY, ORANGE, NAVY),
            "normal", f"small external link {slot}")
    frames, delay = 12, 5
    items.append(("gif", "ImgScanProgress", 213, 472, 21, f"{frames} {delay}",
                  [progress_frame(i, frames) for i in range(frames)], f"{frames} frames, {delay * 10} ms",
                  "scanning, results loading, defrag progress"))
    png("BtnUtilities1", 243, 176, 32, utility_button("normal"), "normal", "utilities menu buttons")
    png("BtnUtilities1MouseOver", 242, 176, 32, utility_button("hover"), "hover", "utilities menu buttons")
    png("BtnUtilities1MouseDown", 241, 176, 32, utility_button("down"), "pressed", "utilities menu buttons")
    png("RegDefragCheck", 264, 16, 16, state_dot("good"), "-", "defrag progress, hive done")
    png("RegDefragWarning", 265, 16, 16, warning_mark(), "-", "defrag progress, hive failed")
    for rid, (file, g) in enumerate((("ScanIconActiveX", "activex"), ("ScanIconUninstalls", "uninstall"),
                                     ("ScanIconFonts", "font"), ("ScanIconSharedDlls", "shareddlls"),
                                     ("ScanIconAppPaths", "apppaths"), ("ScanIconHelpFiles", "helpfiles"),
                                     ("ScanIconStartUps", "startupcat"), ("ScanIconFilePathRefs", "filepaths"),
                                     ("ScanIconShortCuts", "shortcuts"), ("ScanIconEmptyKeys", "emptykeys"),
                                     ("ScanIconFileAssociations", "fileassoc"),
                                     ("ScanIconSharedFolders", "shares"), ("ScanIconClassKeys", "classkeys"),
                                     ("ScanIconSoundAppEvents", "appevents"), ("ScanIconTypeLibs", "typelibs")),
                                    start=271):
        png(file, rid, 24, 24, category(g), "enabled (disabled: tinted grey)", "scan options and scanning pages")

    # Outside the brand table.
    frames = 8
    items.append(("gif", "DefragMarker", 263, 16, 16, f"{frames} 8",
                  [marker_frame(i, frames) for i in range(frames)], f"{frames} frames, 80 ms",
                  "defrag progress, row marker"))
    items.append(("bmp", "CheckBoxes", 179, 80, 16, "key",
                  "".join(check_cell(16 * i, s) for i, s in
                          enumerate(("clear", "ticked", "partly", "expanded", "collapsed"))),
                  "clear, ticked, partly, expanded, collapsed", "problem list (image list, magenta key)"))
    items.append(("bmp", "SortDescending", 235, 16, 16, "fixed", sort_arrow(False), "-", "sortable list headers"))
    items.append(("bmp", "SortAscending", 236, 16, 16, "fixed", sort_arrow(True), "-", "sortable list headers"))
    sizes = "16,20,24,32,40,48,64,256"
    items.append(("ico", "Kelvane", 261, 256, 256, sizes, icon_tile("mark"), sizes,
                  "program icon, minimised window, startups logo stand-in"))
    items.append(("ico", "UtilityDefrag", 294, 48, 48, "16,32,48", icon_tile("defrag"), "16, 32, 48",
                  "utilities menu: registry defragmentation"))
    items.append(("ico", "UtilityStartups", 295, 48, 48, "16,32,48", icon_tile("startups"), "16, 32, 48",
                  "utilities menu: startup manager"))
    return items


KIND_TYPES = {"png": "IMAGE", "gif": "IMAGE", "bmp": "BITMAP", "ico": "ICON"}


def write_svgs(out):
    os.makedirs(out, exist_ok=True)
    for kind, file, rid, w, h, extra, body, states, used in catalogue():
        note = f"{file}: {KIND_TYPES[kind]} {rid}, {used}"
        if kind == "gif":
            for i, frame in enumerate(body):
                write(os.path.join(out, f"{file}-{i:02d}.svg"), svg(w, h, frame, note))
        elif kind == "ico":
            write(os.path.join(out, f"{file}.svg"), svg(24, 24, body, note))
        else:
            write(os.path.join(out, f"{file}.svg"), svg(w, h, body, note))


def write(path, text):
    # Unchanged files keep their time, so the build redraws only what changed.
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(args):
    if args[:1] == ["--list"]:
        for kind, file, rid, w, h, extra, *_ in catalogue():
            print(kind, file, rid, w, h, extra)
    elif args[:1] == ["--svg"] and len(args) == 2:
        write_svgs(args[1])
    elif args[:1] == ["--readme"]:
        # Names and patterns from the brand table of the code.
        table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "brand",
                             "BrandResourceTable.cpp")
        with open(table, encoding="utf-8") as f:
            rows = re.findall(r'\{(\d+), L"(\w+)", L"([^"]+)"\}', f.read())
        print("| Name | Type and id | Brand pattern | Size at 100 % | States | Where used |")
        print("|---|---|---|---|---|---|")
        for kind, file, rid, w, h, extra, body, states, used in catalogue():
            brand = [(n, p) for i, n, p in rows if int(i) == rid] if kind in ("png", "gif") else []
            names = "<br>".join(n for n, p in brand) or file
            patterns = "<br>".join(p for n, p in brand) or "(built in only)"
            print(f"| {names} | {KIND_TYPES[kind]} {rid} | {patterns} | {w} × {h} | {states} | {used} |")
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
