#pragma once
// The lines of a toolkit text document, as a memo or rich-text control
// shows them: a line is a block, and the empty block after a final line
// break is not a line.

#include "framework/TMemo.h"

#include <functional>
#include <memory>

class QTextDocument;

namespace tamsel::qt {

std::unique_ptr<TLines> MakeDocumentLines(std::function<QTextDocument*()> document);

} // namespace tamsel::qt
