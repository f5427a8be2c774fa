#pragma once
// What a screen reader sees of a TextViewWidget: a read-only multi-line text
// with its name (from the label that names it), its text, caret and
// selection, read and set through the text interface in pieces that the
// views' core finds, never as a whole copy per question. Held to that by the
// accessibility test (tests/a11y), through the real accessibility bus.
//
// Offsets are the text interface's (UTF-16 units); for an ASCII text, which
// a listing is, they are the core's own bytes, otherwise they are counted.

namespace tamsel::qt {

// Registers the interface with the toolkit; once is enough, more is harmless.
void InstallTextViewAccessible();

} // namespace tamsel::qt
