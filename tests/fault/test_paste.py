"""A paste too large for memory, as a person pastes it (xclip owning the clipboard, ctrl+v into
City_name): 10, 20 and 50 MB, under an address-space limit of 1,000,000 KiB (ulimit -v 1000000)
and with no limit. Qt's edit box would take about 100 bytes per character for its layout and its
undo steps, and an allocation that fails inside Qt's text layout crashes the program a moment
later. Each such text is refused before Qt takes it, in the program's error box; the box keeps its
text, every city stays, and the program goes on and ends with exit code 0. A megabyte, which the box
affords under that limit, goes in whole."""

import unittest

from surroundings import Case, form

MB = 1_000_000
# ulimit -v counts KiB.
LIMITED = ["prlimit", f"--as={1_000_000 * 1024}"]
LIMITS = {"under ulimit -v 1000000": LIMITED, "with no limit": []}


def text_of(size):
    """size characters of one long word, one byte each in UTF-8: its label and its cell both show
    its beginning on one line."""
    part = "Llanfairpwllgwyngyll"
    return (part * (size // len(part) + 1))[:size]


class Paste(Case):
    def test_a_text_too_large_for_memory_is_refused_and_nothing_is_lost(self):
        for limit, prefix in LIMITS.items():
            for size in (10 * MB, 20 * MB, 50 * MB):
                with self.subTest(limit=limit, size=f"{size // MB} MB"):
                    window = self.start_in({}, prefix)
                    self.takes_a_city(window)
                    window.enter(form.CITY_NAME, "Oslo")
                    owner = window.paste_name(text_of(size))
                    box = window.wait_box(form.TITLE)
                    window.program.key("Return")
                    window.wait_closed(box)
                    self.assertEqual(window.copy_name_back(owner), "Oslo")
                    window.enter(form.ROW_NUM, "3")
                    window.program.click(*form.ADD_CITY.center())
                    window.wait_city(3)
                    window.wait_city(2)
                    stderr = self.close(window)
                    self.assertNotIn("allocate", stderr)

    def test_a_megabyte_that_the_box_affords_goes_in_whole_under_the_limit(self):
        window = self.start_in({}, LIMITED)
        self.takes_a_city(window)
        text = text_of(MB)
        owner = window.paste_name(text)
        copied = window.copy_name_back(owner)
        self.assertEqual(len(copied), len(text))
        self.assertEqual(copied, text)
        window.enter(form.ROW_NUM, "3")
        window.program.click(*form.ADD_CITY.center())
        window.wait_city(3)
        window.wait_city(2)
        self.assertEqual(self.close(window), "")


if __name__ == "__main__":
    unittest.main()
