#!/usr/bin/python3
"""Draws the program's icon, a grid with a city's pin, as citygrid.svg and, through ImageMagick, as
the 32 x 32 citygrid-32.png. Run by hand after changing a shape; both files are kept in git."""

import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))

# (fill, stroke, stroke width, SVG element, the same shape for ImageMagick's -draw, whose pixel
# centres lie on whole numbers where those of SVG lie half-way between)
PIN = "M 20,25 L 15.6,15.4 A 5,5 0 1,1 24.4,15.4 Z"
SHAPES = [
    ("#ffffff", "#3d4b5c", 1, '<rect x="1.5" y="1.5" width="29" height="29" rx="2.5"/>', "roundrectangle 1.5,1.5 30.5,30.5 2.5,2.5"),
    ("#d4d8de", "none", 0, '<rect x="3" y="3" width="26" height="6"/>', "rectangle 3,3 29,9"),
    ("#d4d8de", "none", 0, '<rect x="3" y="3" width="6" height="26"/>', "rectangle 3,3 9,29"),
    ("none", "#8a96a3", 1, '<path d="M 9.5,3 V 29 M 16.5,3 V 29 M 23.5,3 V 29 M 3,9.5 H 29 M 3,16.5 H 29 M 3,23.5 H 29"/>',
     "path 'M 9.5,3 V 29 M 16.5,3 V 29 M 23.5,3 V 29 M 3,9.5 H 29 M 3,16.5 H 29 M 3,23.5 H 29'"),
    ("#d8412f", "#8e2218", 1, f'<path d="{PIN}"/>', f"path '{PIN}'"),
    ("#ffffff", "none", 0, '<circle cx="20" cy="13" r="1.8"/>', "circle 20,13 21.8,13"),
]


def main():
    svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">']
    draw = ["convert", "-size", "32x32", "xc:none"]
    for fill, stroke, width, element, primitive in SHAPES:
        style = f' fill="{fill}" stroke="{stroke}"' + (f' stroke-width="{width}"' if width else "")
        svg.append("  " + element.replace("<", "<g" + style + "><", 1).replace("/>", "/></g>", 1))
        draw += ["-fill", fill, "-stroke", stroke, "-strokewidth", str(width), "-draw", "translate -0.5,-0.5 " + primitive]
    svg.append("</svg>")
    with open(os.path.join(HERE, "citygrid.svg"), "w") as f:
        f.write("\n".join(svg) + "\n")
    subprocess.run(draw + ["-strip", "PNG32:" + os.path.join(HERE, "citygrid-32.png")], check=True)


if __name__ == "__main__":
    main()
