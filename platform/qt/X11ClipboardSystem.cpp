#include "platform/qt/X11ClipboardSystem.h"

#include "platform/TClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <new>
#include <stdexcept>

namespace tamsel {

// First version: writes only; reading follows.
struct X11ClipboardSystem::State {
    std::unique_ptr<QMimeData> pending;
};

X11ClipboardSystem::X11ClipboardSystem() : state_(std::make_unique<State>()) {}
X11ClipboardSystem::~X11ClipboardSystem() = default;

bool X11ClipboardSystem::Open(WindowHandle) { return qGuiApp != nullptr; }

void X11ClipboardSystem::Close()
{
    if (state_->pending && qGuiApp)
        QGuiApplication::clipboard()->setMimeData(state_->pending.release(), QClipboard::Clipboard);
    state_->pending.reset();
}

bool X11ClipboardSystem::Empty()
{
    state_->pending = std::make_unique<QMimeData>();
    return true;
}

std::optional<Block> X11ClipboardSystem::Alloc(std::size_t size)
{
    try {
        return Block(size, '\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

bool X11ClipboardSystem::SetData(FormatId format, Block block)
{
    if (format != CF_TEXT || !state_->pending)
        return false;
    const std::size_t end = block.find('\0');
    if (end != Block::npos)
        block.resize(end);
    state_->pending->setData(QStringLiteral("text/plain"),
                             QByteArray(block.data(), static_cast<qsizetype>(block.size())));
    return true;
}

std::optional<Block> X11ClipboardSystem::GetData(FormatId) { return std::nullopt; }
int X11ClipboardSystem::CountFormats() { return 0; }
FormatId X11ClipboardSystem::EnumFormats(FormatId) { return 0; }

std::unique_ptr<ClipboardSystem> MakePlatformClipboardSystem()
{
    return std::make_unique<X11ClipboardSystem>();
}

} // namespace tamsel
