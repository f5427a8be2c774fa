// What every Qt peer shares: the text and font conversions, and the way
// from a neutral control or form to its widget.

#include "toolkits/qt/QtPeers.h"

#include "framework/TControl.h"
#include "framework/TForm.h"

namespace tamsel::qt {

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QFont ToQFont(const TFont& font)
{
    QFont qfont(ToQString(font.Name));
    qfont.setPointSize(font.Size);
    qfont.setStyleHint(QFont::AnyStyle, QFont::PreferDefault);
    return qfont;
}

QWidget* WidgetOf(const TForm& form)
{
    return dynamic_cast<const HasWidget&>(form.Peer()).Widget();
}

QWidget* WidgetOf(const TControl& control)
{
    return dynamic_cast<const HasWidget&>(control.Peer()).Widget();
}

} // namespace tamsel::qt
