#!/usr/bin/python3
"""The program as a screen reader meets it, through the real accessibility bus.

Run by ctest through with-xvfb.sh, on an Xvfb with a window manager and a session
bus of its own: starts PROGRAM on a known clipboard, finds every control of
both windows by role and name, reads the entry's text and the byte listing
through the text interface, makes selections with the keys (xdotool) and
reads them back, and checks that the program ends cleanly (exit code 0, so
no leak report either).
"""

import os
import random
import subprocess
import sys
import time

import pyatspi

PROGRAM = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what, flush=True)


def wait_for(probe, what, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = probe()
        except Exception:  # the tree changes under us while windows open
            value = None
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit("timed out waiting for " + what)


def put_clipboard(data):
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=data, check=True)
    time.sleep(0.2)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "40", *names], check=True)
    time.sleep(0.4)


def app_named(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def controls(root):
    """Every accessible below root as (role name, name, accessible)."""
    found = []

    def walk(node):
        for child in node:
            if child is None:
                continue
            found.append((child.getRoleName(), child.name, child))
            walk(child)

    walk(root)
    return found


def find(root, role, name):
    for r, n, acc in controls(root):
        if r == role and n == name:
            return acc
    return None


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def listing(data):
    return "".join("%d " % b for b in data) + "\r\n"


def main():
    clip = b"Hi!\r\n\x01\xff"
    put_clipboard(clip)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen([PROGRAM], env=env)
    try:
        run(program, clip)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def run(program, clip):
    app = wait_for(lambda: app_named("tamselproj"), "the program on the accessibility bus")
    main_window = wait_for(lambda: find(app, "filler", "Tamsel =o)") or
                           find(app, "frame", "Tamsel =o)"), "the main window")
    wait_for(lambda: find(main_window, "push button", "..::About::.."), "the main window's controls")

    # Every control of the main window, by role and name.
    expected = [
        ("text", "..::Bytes To Set::.."),
        ("text", "..::View In Bytes::.."),
        ("text", "..::Available Formats::.."),
        ("text", "..::View As Text::.."),
        ("push button", "..::Set!::.."),
        ("push button", "..::Clear::.."),
        ("push button", "..::Refresh::.."),
        ("push button", "..::About::.."),
        ("label", "..::Bytes To Set::.."),
        ("label", "..::View In Bytes::.."),
        ("label", "..::Available Formats::.."),
        ("label", "..::View As Text::.."),
    ]
    for role, name in expected:
        check(find(main_window, role, name) is not None, "main window: no %s named %r" % (role, name))

    entry = find(main_window, "text", "..::Bytes To Set::..")
    bin_memo = find(main_window, "text", "..::View In Bytes::..")
    formats = find(main_window, "text", "..::Available Formats::..")
    check(entry.getState().contains(pyatspi.STATE_EDITABLE), "the entry is not editable")
    check(not entry.getState().contains(pyatspi.STATE_MULTI_LINE), "the entry is multi-line")
    check(bin_memo.getState().contains(pyatspi.STATE_MULTI_LINE), "the byte view is not multi-line")
    check(not bin_memo.getState().contains(pyatspi.STATE_EDITABLE), "the byte view is editable")

    # The byte listing, whole and in pieces.
    shown = listing(clip)
    check(text_of(bin_memo) == shown, "byte listing read %r, want %r" % (text_of(bin_memo), shown))
    t = bin_memo.queryText()
    check(t.getTextAtOffset(4, pyatspi.TEXT_BOUNDARY_WORD_START)[0].strip() == "105",
          "the word at offset 4 of the listing: %r" % (t.getTextAtOffset(4, pyatspi.TEXT_BOUNDARY_WORD_START),))
    check(t.getTextAtOffset(4, pyatspi.TEXT_BOUNDARY_CHAR) == ("0", 4, 5), "the character at offset 4")
    check(text_of(formats).startswith(("1\r\n", "3")), "formats read %r" % text_of(formats))

    # Typing into the entry (it has the focus), read back through the text
    # interface; a selection made with the keys, read back.
    subprocess.run(["xdotool", "type", "--delay", "30", "72*105*33"], check=True)
    wait_for(lambda: text_of(entry) == "72*105*33", "the typed text in the entry", 5)
    check(text_of(entry) == "72*105*33", "entry read %r" % text_of(entry))
    keys("Home", "shift+Right", "shift+Right")
    te = entry.queryText()
    check(te.getNSelections() == 1 and te.getSelection(0) == (0, 2),
          "entry selection %r" % ([te.getSelection(i) for i in range(te.getNSelections())],))
    check(te.caretOffset == 2, "entry caret at %d" % te.caretOffset)
    # Edits through the editable-text interface are the user's edits.
    entry.queryEditableText().insertText(9, "*10", 3)
    check(text_of(entry) == "72*105*33*10", "entry after an accessible insert: %r" % text_of(entry))

    # Into the byte view with Tab; Shift with the arrows and End selects.
    keys("Tab", "ctrl+Home", "shift+Right", "shift+Right", "shift+Right")
    check(t.getNSelections() == 1 and t.getSelection(0) == (0, 3),
          "byte view selection %r" % ([t.getSelection(i) for i in range(t.getNSelections())],))
    check(t.getText(*t.getSelection(0)) == "72 ", "byte view selected text")
    keys("shift+End")
    sel = t.getSelection(0)
    check(sel[0] == 0 and t.getText(*sel) == shown[:-2], "byte view selection to the end: %r" % (sel,))
    check(t.caretOffset == len(shown) - 2, "byte view caret at %d" % t.caretOffset)

    # A big clipboard: the listing of 1 MiB is read in pieces.
    random.seed(5)
    big = bytes(random.randrange(1, 256) for _ in range(1 << 20))
    put_clipboard(big)
    refresh = find(main_window, "push button", "..::Refresh::..")
    refresh.queryAction().doAction(0)
    big_listing = listing(big)
    wait_for(lambda: bin_memo.queryText().characterCount == len(big_listing), "the big listing", 20)
    t = bin_memo.queryText()
    for a in (0, 12345, len(big_listing) // 2, len(big_listing) - 40):
        check(t.getText(a, a + 40) == big_listing[a:a + 40], "big listing at %d" % a)
    keys("ctrl+End", "shift+Up")
    start, end = t.getSelection(0)
    check(end == len(big_listing) and start < end and t.getText(start, end) == big_listing[start:],
          "big listing selection %r" % ((start, end),))

    # The About dialog: its controls by role and name.
    find(main_window, "push button", "..::About::..").queryAction().doAction(0)
    dialog = wait_for(lambda: find(app, "dialog", "About Tamsel =o)") or
                      find(app, "filler", "About Tamsel =o)"), "the About dialog")
    wait_for(lambda: find(dialog, "push button", "..::OK::.."), "the About dialog's controls")
    ok = find(dialog, "push button", "..::OK::..")
    check(ok is not None, "About dialog: no OK button")
    memo = [acc for r, n, acc in controls(dialog) if r == "text"]
    check(len(memo) == 1, "About dialog: %d text controls" % len(memo))
    if memo:
        check(memo[0].name == "", "About dialog: the text is named %r" % memo[0].name)
        about = text_of(memo[0])
        check(about.startswith("\u041f\u0440\u043e\u0433\u0430"), "About text starts %r" % about[:20])
    check(any(r == "label" and n.startswith("Tamsel") for r, n, _ in controls(dialog)),
          "About dialog: no credit label")
    keys("Return")
    wait_for(lambda: find(app, "dialog", "About Tamsel =o)") is None, "the dialog to close", 5)

    keys("alt+F4")
    try:
        code = program.wait(timeout=20)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "the program ended with %r" % code)


if __name__ == "__main__":
    main()
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("all passed")
