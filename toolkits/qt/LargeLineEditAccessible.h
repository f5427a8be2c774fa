#pragma once
// What a screen reader sees of a LargeLineEdit: an editable single-line text
// with its name (from the label that names it), its text, caret and
// selection through the text interface, and edits through the editable-text
// interface (which are the user's edits: they can be undone). Answers are
// made from the part of the text asked for, never a copy of the whole per
// question. Held to that by the accessibility test (tests/a11y), through
// the real accessibility bus. Offsets are the entry's UTF-16 positions.

namespace tamsel::qt {

// Registers the interface with the toolkit; once is enough, more is harmless.
void InstallLargeLineEditAccessible();

} // namespace tamsel::qt
