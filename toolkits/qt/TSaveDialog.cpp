// The save dialog on Qt: the toolkit's file dialog, modal to its form.

#include "toolkits/qt/QtPeers.h"

#include <QFileDialog>

namespace tamsel::qt {

// Runs a window-modal file dialog in save mode over the owner's window and waits for the answer.
// AnyFile lets the user type a name that does not exist yet; cancelling or an empty selection
// comes back as nullopt, not as an empty name.
std::optional<std::string> QtToolkit::AskSaveFileName(FormPeer& owner, std::string_view title,
                                                      std::string_view suggestedName)
{
    QFileDialog dialog(static_cast<QtFormPeer&>(owner).Widget(), ToQString(title));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.selectFile(ToQString(suggestedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FromQString(dialog.selectedFiles().front());
}

} // namespace tamsel::qt
