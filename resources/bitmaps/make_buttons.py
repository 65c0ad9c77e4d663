#!/usr/bin/env python3
"""Draws the toolbar button images (32 x 32 XPM): for each button its up (1),
down (2) and disabled (3) face, labelled with the button's two letters."""
import os
import sys

GLYPHS = {
    'C': [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    'D': ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    'E': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    'I': [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    'L': ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    'N': ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    'O': [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    'R': ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    'S': [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'V': ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    'W': ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    'Y': ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
}
BUTTONS = ["NW", "OP", "SV", "PR", "CT", "CP", "PT", "DV", "CN", "IN", "DL", "TR", "ST",
           "YS", "DE"]
SIZE = 32


def face(label, state):
    # '.' face, 'w' light edge, 'd' dark edge, 'k' text
    grid = [['.'] * SIZE for _ in range(SIZE)]
    light, dark = ('d', 'w') if state == 2 else ('w', 'd')
    for i in range(SIZE):
        grid[0][i] = grid[i][0] = light
        grid[SIZE - 1][i] = grid[i][SIZE - 1] = dark
    shift = 1 if state == 2 else 0
    ink = 'g' if state == 3 else 'k'
    x0 = 4 + shift
    for ch in label:
        for row, line in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(line):
                if bit == '#':
                    for dy in (0, 1):
                        for dx in (0, 1):
                            grid[9 + shift + row * 2 + dy][x0 + col * 2 + dx] = ink
        x0 += 12
    return grid


def xpm(name, grid, state):
    back = '#A0A0A0' if state == 2 else '#C0C0C0'
    lines = [f'/* XPM */', f'static char *{name}[] = {{', f'"{SIZE} {SIZE} 5 1",',
             f'". c {back}",', '"w c #FFFFFF",', '"d c #606060",', '"k c #000000",',
             '"g c #808080",']
    lines += [f'"{"".join(r)}",' for r in grid]
    lines[-1] = lines[-1].rstrip(',')
    lines.append('};')
    return '\n'.join(lines) + '\n'


def main(out):
    os.makedirs(out, exist_ok=True)
    for b in BUTTONS:
        for state in (1, 2, 3):
            name = f'{b}_BTN{state}'
            with open(os.path.join(out, name + '.xpm'), 'w') as f:
                f.write(xpm(name, face(b, state), state))


if __name__ == '__main__':
    main(sys.argv[1])
