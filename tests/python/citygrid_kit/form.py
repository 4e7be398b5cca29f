"""Form1 as a person meets it: where its controls and cells lie, the steps a person takes on it,
and what a person looks at afterwards. The places are the layout's numbers in the form's client
coordinates, which are the X window's own coordinates."""

import contextlib
import os
import unittest

from .harness import SCREEN_HEIGHT, SCREEN_WIDTH, Program, Rect, Session, clipboard_text, offer_clipboard
from .waiting import wait_until
from .xsession import Monitor

ROW_NUM = Rect(128, 112, 121, 21)
CITY_NAME = Rect(128, 152, 121, 21)
ADD_CITY = Rect(256, 432, 75, 25)
GRID = Rect(96, 208, 320, 120)
# inside the grid's 2-pixel sunken edge; shown scroll bars take their room from its right and bottom
GRID_CLIENT = Rect(98, 210, 316, 116)
# above and left of every control: where a label would show that lies over no cell
TOP_LEFT = Rect(0, 0, 90, 105)
TITLE = "citygrid"
# Right of the grid and below Add_City: where the layout puts nothing.
RIGHT_OF_CONTROLS, BELOW_CONTROLS = GRID.right + 14, ADD_CITY.bottom + 13
# How far a tiling manager's border and title bar reach into the tile, at most.
TILE_BORDER, TILE_TITLE = 4, 30
# How much a label's text and the cell's text of the same name may differ in width: centred text
# starts at a fractional place, so a glyph or two can round to the next pixel.
SAME_WIDTH = 3


def selected(rgb):
    """A pixel of the selection's highlight: clearly coloured, where text and its box are grey."""
    return max(rgb) - min(rgb) > 60


def cell(col, row, left_col=1, top_row=1):
    """Cell (col, row) on the form while the grid shows left_col and top_row as its first
    scrolling column and row: 64 x 24 pixels, each followed by a 1-pixel line."""
    shown_col = col if col == 0 else col - left_col + 1
    shown_row = row if row == 0 else row - top_row + 1
    return Rect(GRID_CLIENT.x + 65 * shown_col, GRID_CLIENT.y + 25 * shown_row, 64, 24)


def executable():
    return os.environ["CITYGRID_EXE"]


def build_dir():
    return os.environ["CITYGRID_BUILD_DIR"]


class ScrollBars:
    """The grid's scroll bars as they are drawn: the widths come from the style, so they are
    measured from the screen, from the edge of the cells' background to the grid's client edge."""

    def __init__(self, view, cell_colour):
        # along rows 1 to 3 through column 4, and up columns 3 and 4, where no city ever goes
        right, bottom = GRID_CLIENT.right - 1, GRID_CLIENT.bottom - 1
        rows = [[(right - i, cell(1, r).y + 12) for i in range(GRID_CLIENT.w // 2)] for r in (1, 2, 3)]
        cols = [
            [(x, bottom - i) for i in range(GRID_CLIENT.h // 2)]
            for x in (cell(3, 1).x + 10, cell(3, 1).x + 50, cell(4, 1).x + 10)
        ]
        self.vertical = self._measure(view, cell_colour, rows)
        self.horizontal = self._measure(view, cell_colour, cols)

    @staticmethod
    def _measure(view, cell_colour, scans):
        sizes = set()
        for scan in scans:
            sizes.add(
                next((i for i, (x, y) in enumerate(scan) if view.pixel(x, y) == cell_colour), len(scan))
            )
        return sizes.pop() if len(sizes) == 1 else None

    def present(self):
        return all(size is not None and 8 <= size <= 30 for size in (self.vertical, self.horizontal))

    def down_arrow(self):
        return (
            GRID_CLIENT.right - self.vertical // 2 - 1,
            GRID_CLIENT.bottom - self.horizontal - self.vertical // 2 - 1,
        )

    def up_arrow(self):
        return GRID_CLIENT.right - self.vertical // 2 - 1, GRID_CLIENT.y + self.vertical // 2

    def right_arrow(self):
        return (
            GRID_CLIENT.right - self.vertical - self.horizontal // 2 - 1,
            GRID_CLIENT.bottom - self.horizontal // 2 - 1,
        )

    def left_arrow(self):
        return GRID_CLIENT.x + self.horizontal // 2, GRID_CLIENT.bottom - self.horizontal // 2 - 1


class Form:
    """The running program's main window."""

    # device pixels to a logical one: the window is scaled as a whole under QT_SCALE_FACTOR
    scale = 1

    def __init__(self, program):
        self.program = program
        self.session = program.session

    def view(self):
        return self.program.view()

    def colours(self, view=None):
        """The form's colour (its empty top-left corner) and the scrolling cells' colour (column 3,
        where no city ever goes)."""
        view = view or self.view()
        x, y = cell(3, 1).center()
        s = self.scale
        return view.pixel(round(10 * s), round(10 * s)), view.pixel(round(x * s), round(y * s))

    # What a person does.

    def enter(self, box, text):
        """Clicks into an edit box, selects its text and types over it."""
        self.program.click(*box.center())
        self.program.key("ctrl+a")
        if text:
            self.program.type(text)
        else:
            self.program.key("BackSpace")

    def paste_name(self, name):
        """Pastes name into City_name as a person pastes it: a click puts the caret there, and its
        whole text is selected and pasted over. Returns the process that offers name on the
        clipboard, for copy_name_back."""
        owner = offer_clipboard(self.session, name)
        self.program.click(*CITY_NAME.center())
        self.program.key("ctrl+a", "ctrl+v")
        return owner

    def copy_name_back(self, owner):
        """City_name's text, copied out as a person copies it: a click puts the caret there, and its
        whole text is selected and copied, which makes the program take the clipboard over from
        owner, the paste's offer, so that the copy the program made is on the clipboard."""
        self.program.click(*CITY_NAME.center())
        self.program.key("ctrl+a", "ctrl+c")
        # xclip ends once another client owns the clipboard
        wait_until(lambda: owner.poll() is not None, "the program to take the clipboard over")
        return clipboard_text(self.session)

    def add_city(self, row, name):
        self.enter(ROW_NUM, row)
        self.enter(CITY_NAME, name)
        self.program.click(*ADD_CITY.center())

    def wait_box(self, caption=TITLE):
        """The modal box the last step opened: shown, placed, and active so that keys go to it."""
        pid = self.program.process.pid
        box = self.session.wait_window(pid, caption)
        self.session.wait_placed(box)
        wait_until(lambda: self.session.active_window() == box, f"the box '{caption}' to be active")
        return box

    def open_city_box(self, row=2, name="Oslo", caption=TITLE):
        """Adds a city and clicks its label: the box that names the city, as wait_box gives it."""
        self.add_city(str(row), name)
        self.wait_city(row)
        self.program.click(*cell(1, row).center())
        return self.wait_box(caption)

    def open_error_box(self, caption=TITLE):
        """Clicks Add_City with a row that is no number: the error report's box, as wait_box gives it."""
        self.enter(ROW_NUM, "abc")
        self.program.click(*ADD_CITY.center())
        return self.wait_box(caption)

    def painted_box(self, box):
        """The box's place and size and a screenshot that shows it painted: its four corners in one
        colour that is not the black of a window not yet drawn."""

        def painted():
            x, y, w, h = self.session.geometry(box)
            screen = self.session.screenshot()
            corners = {screen.pixel(x + dx, y + dy) for dx in (1, w - 2) for dy in (1, h - 2)}
            return len(corners) == 1 and (0, 0, 0) not in corners and ((x, y, w, h), screen)

        return wait_until(painted, "the box to be painted")

    def try_input_behind(self, box):
        """A click into Row_Num and a key while box is open: neither reaches the form, and the box
        keeps the focus. Returns Row_Num as it looked before, to compare once the box has closed."""
        row_num = self.view().region(ROW_NUM)
        self.program.click(*ROW_NUM.center())
        self.program.type("9")
        wait_until(
            lambda: self.session.active_window() == box and self.session.focus_window() == box,
            "the box to keep the focus",
        )
        return row_num

    def wait_closed(self, box):
        wait_until(lambda: not self.session.is_viewable(box), "the box to close")
        wait_until(
            lambda: self.session.active_window() == self.program.window, "the main window to be active again"
        )

    # What a person sees.

    def wait_painted(self):
        """Waits until the window shows its first frame drawn as an active window: the form's and the
        cells' colours, which are not the black of a window not yet drawn, and Row_Num's text shown
        selected, as it is while Row_Num has the focus."""

        def painted():
            view = self.view()
            form_colour, cell_colour = self.colours(view)
            inside = ROW_NUM.inset(3)
            if self.scale != 1:
                s = self.scale
                inside = Rect(round(inside.x * s), round(inside.y * s), int(inside.w * s), int(inside.h * s))
            return (
                form_colour != (0, 0, 0) and cell_colour != form_colour and view.count(inside, selected) > 50
            )

        wait_until(painted, "the window to be painted")

    def wait_painted_whole(self, controls=True):
        """Waits until the whole client area is painted, at the size it has then: the form's colour
        wherever the layout has nothing, up to the client area's edges, and with controls, the
        controls at their places too. The colours are the ones the form shows as the wait begins,
        so that a window gone black cannot match itself."""
        form_colour, cell_colour = self.colours()

        def painted():
            _, _, w, h = self.session.geometry(self.program.window)
            empty = [
                Rect(RIGHT_OF_CONTROLS, 0, w - RIGHT_OF_CONTROLS, h),
                Rect(0, BELOW_CONTROLS, w, h - BELOW_CONTROLS),
            ]
            view = self.view()
            return all(view.colours(r) == {form_colour} for r in empty) and (
                not controls
                or view.colours(cell(3, 2).inset(3)) == {cell_colour}
                and view.ink(ADD_CITY.inset(4)) is not None
            )

        what = "painted whole with the controls in place" if controls else "beside and below the controls"
        wait_until(
            painted,
            lambda: f"the client area, {self.session.geometry(self.program.window)}, to be {what}",
        )

    def wait_city(self, row, text_width=lambda width: True):
        """Waits until row shows a city: text in cell (2, row) and a label over cell (1, row)
        whose text is as wide, of a width that text_width accepts. Returns the view and the ink
        boxes of the text and the label."""
        colours = self.colours()

        def shown():
            view = self.view()
            text, label = view.ink(cell(2, row)), view.ink(cell(1, row))
            if (
                text is None
                or not self.label_over(view, cell(1, row), colours)
                or abs(label.w - text.w) > SAME_WIDTH
            ):
                return None
            return text_width(text.w) and (view, text, label)

        return wait_until(shown, f"a city in row {row}")

    def label_over(self, view, rect, colours):
        """True when a city label lies over the rectangle: the form's colour in place of the
        cell's, edge to edge, with the caption's text on it."""
        form_colour, cell_colour = colours
        pixels = [rgb for _, _, rgb in view.pixels(rect)]
        background = [rgb for rgb in pixels if rgb in (form_colour, cell_colour)]
        return (
            bool(background) and all(rgb == form_colour for rgb in background) and view.ink(rect) is not None
        )

    def empty_cell(self, view, rect, colours):
        return view.colours(rect) == {colours[1]}


class FormCase(unittest.TestCase):
    """One X session for the cases of a class; each case starts the program afresh."""

    # the X server's screen, width and height
    screen = (SCREEN_WIDTH, SCREEN_HEIGHT)
    # the window manager, a name of xsession.WINDOW_MANAGERS
    window_manager = "openbox"
    # the monitors the screen is split into (xsession.Monitor, on Xorg's dummy driver), or None
    monitors = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(
            Session(cls.screen, window_manager=cls.window_manager, monitors=cls.monitors)
        )

    def start(self, executable_path=None, args=(), env=None, make_form=None):
        program = self.enterContext(Program(self.session, executable_path or executable(), args, env))
        self.addCleanup(self._report_stderr, program)
        program.wait_ready()
        form = (make_form or Form)(program)
        form.wait_painted()
        return form

    def assert_centred(self, geometry, screen, detail=""):
        """That a box at geometry (x, y, w, h) is centred on the screen, to 30 pixels each way."""
        self.assert_centred_on(geometry, Monitor("screen", 0, 0, screen.width, screen.height), detail)

    def assert_centred_on(self, geometry, monitor, detail=""):
        """That a box at geometry (x, y, w, h) is centred on a monitor (xsession.Monitor), to 30
        pixels each way."""
        x, y, w, h = geometry
        where = f"box at {x}, {y}, {w} x {h} on {monitor}" + (f"; {detail}" if detail else "")
        self.assertLessEqual(abs(x + w // 2 - (monitor.x + monitor.width // 2)), 30, where)
        self.assertLessEqual(abs(y + h // 2 - (monitor.y + monitor.height // 2)), 30, where)

    def _report_stderr(self, program):
        text = program.stderr()
        if text.strip():
            print(f"--- standard error of {program.executable}:\n{text}", flush=True)

    @contextlib.contextmanager
    def subTest(self, *args, **params):
        with super().subTest(*args, **params):
            try:
                yield
            except Exception:
                self._save_failure_screenshot("-".join(f"{k}={v}" for k, v in params.items()))
                raise

    def _callTestMethod(self, method):
        try:
            method()
        except BaseException:
            self._save_failure_screenshot()
            raise

    def _save_failure_screenshot(self, step=""):
        folder = os.environ.get("CITYGRID_E2E_ARTIFACTS")
        if not folder:
            return
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, self.id() + (f"[{step}]" if step else "") + ".png")
        try:
            self.session.tool("import", "-window", "root", path)
            print(f"screenshot of the failure: {path}", flush=True)
        except Exception as error:  # the failure itself matters more than its picture
            print(f"no screenshot of the failure: {error}", flush=True)
