#pragma once
// The large line entry to screen readers (MSAA): editable text, named after
// its label, whose value is its text (the first 64 Ki characters of it);
// the rest as the system's proxy for a window answers.

#include <windows.h>

namespace tamsel::win32 {

class LargeLineEdit;

// The answer to WM_GETOBJECT for the entry's client object.
LRESULT AnswerLargeLineEditAccessible(HWND hwnd, LargeLineEdit& edit, WPARAM wParam);

} // namespace tamsel::win32
