#include "gui/widgets/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace sorvex {

void ShellOpen(const std::string& address) {
    if (address.empty()) return;
    const QString text = QString::fromStdString(address);
    // Addresses keep their exact bytes (already percent-encoded by the builders).
    QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::TolerantMode);
    if (url.scheme().isEmpty() || (url.scheme().size() == 1 && QFileInfo::exists(text))) {
        url = QUrl::fromLocalFile(text);
    }
    QDesktopServices::openUrl(url);
}

} // namespace sorvex
