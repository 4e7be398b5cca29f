#!/usr/bin/python3
"""Makes the README's picture from a real run: the program in Xvfb under openbox, a few cities
added as a person adds them, the window cut out with its frame.

    tests/e2e/screenshot.py [--program build/release/app/citygrid] [--output docs/screenshot.png]
"""

import argparse
import os
import sys

from citygrid_kit.form import Form
from citygrid_kit.harness import Program, Session

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CITIES = [("1", "Oslo"), ("2", "Paris"), ("3", "Rome")]


def make(executable, output):
    with Session() as session, Program(session, executable) as program:
        form = Form(program.wait_ready())
        for row, name in CITIES:
            form.add_city(row, name)
        for row, _ in CITIES:
            form.wait_city(int(row))
        x, y, w, h = program.outer_geometry()
        session.save_screenshot(output, x, y, w, h)
        return w, h


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "release", "app", "citygrid"))
    parser.add_argument("--output", default=os.path.join(ROOT, "docs", "screenshot.png"))
    args = parser.parse_args()
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    w, h = make(args.program, args.output)
    print(f"{args.output}: {w} x {h}")


if __name__ == "__main__":
    sys.exit(main())
