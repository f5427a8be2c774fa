#pragma once
// The large line entry to screen readers (MSAA): editable text, named after
// its label, whose value is its text (the first 64 Ki characters of it);
// the rest as the system's proxy for a window answers.

#include <windows.h>

namespace tamsel::win32 {

// The entry's answer to WM_GETOBJECT.
LRESULT AnswerLargeLineEditAccessible(HWND hwnd, WPARAM wParam, LPARAM lParam);

} // namespace tamsel::win32
