/*
 * Shows fetched HTML in a text browser. Navigate pulls the page text through LoadPage and
 * remembers its address, and loadResource resolves each picture against that address and pulls its
 * bytes through LoadBytes. Clicked links are resolved the same way and handed to the shell, unless
 * they are qrc resources.
 */
#include "gui/maker/web_view.h"

#include "gui/widgets/shell_open.h"

#include <QImage>

namespace sorvex {

TWebView::TWebView(QWidget* parent) : QTextBrowser(parent) {
    // The browser never follows a link itself; the lambda below decides where every click goes.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // Relative links resolve against the address only when the shown page is http or https;
        // otherwise the link is used as it stands.
        const QUrl target =
            address_.isValid() && address_.scheme().startsWith(QStringLiteral("http"))
                ? address_.resolved(link)
                : link;
        if (target.scheme() == QStringLiteral("qrc")) {
            setSource(target);
        } else {
            ShellOpen(target.toString().toStdString());
        }
    });
}

bool TWebView::Navigate(const QString& url) {
    if (!LoadPage) return false;
    const std::string text = LoadPage(url.toStdString());
    if (text.empty()) return false;
    // The address is set before setHtml because setHtml asks loadResource for the pictures, and
    // they must resolve against the new page.
    address_ = QUrl(url);
    setHtml(QString::fromStdString(text));
    return true;
}

QVariant TWebView::loadResource(int type, const QUrl& name) {
    const bool web = address_.isValid() && address_.scheme().startsWith(QStringLiteral("http"));
    // Before any web page is shown, and for every qrc name, the base class loads the resource.
    if (!web || name.scheme() == QStringLiteral("qrc"))
        return QTextBrowser::loadResource(type, name);
    // Only images are fetched; any other resource of a web page comes back empty.
    if (type != QTextDocument::ImageResource || !LoadBytes) return {};
    const auto bytes = LoadBytes(address_.resolved(name).toString().toStdString());
    if (!bytes) return {};
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                       static_cast<int>(bytes->size()));
    // Bytes that do not decode as an image give an empty variant, just as a failed fetch does.
    return image.isNull() ? QVariant() : QVariant(image);
}

} // namespace sorvex
