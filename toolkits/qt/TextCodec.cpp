// Text stored in a named code page, decoded by the toolkit's converters.

#include "framework/TextCodec.h"

#include "clipboard/Exception.h"
#include "toolkits/qt/QtPeers.h"

#include <QStringDecoder>

namespace tamsel {

std::string DecodeCodePage(std::string_view bytes, std::string_view codePage)
{
    const std::string name(codePage);
    QStringDecoder decoder(name.c_str());
    if (!decoder.isValid())
        throw Exception("No converter for the code page " + name);
    const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return qt::FromQString(text);
}

std::string AnsiCodePageName()
{
    return "windows-1251";
}

std::string SystemTextFromUtf8(std::string_view text)
{
    return std::string(text);
}

} // namespace tamsel
