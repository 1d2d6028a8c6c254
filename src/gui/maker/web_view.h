// The light HTML view of the web panels: a page and its pictures fetched through the
// program's fetcher (never by Qt itself); links open in the browser.
#pragma once

#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

namespace sorvex {

class TWebView : public QTextBrowser {
    Q_OBJECT
public:
    // Fetches one address: the page text (decoded) or a picture's bytes; nothing on failure.
    using PageLoader = std::function<std::string(const std::string& url)>;
    using BytesLoader = std::function<std::optional<std::string>(const std::string& url)>;

    explicit TWebView(QWidget* parent = nullptr);
    PageLoader LoadPage;
    BytesLoader LoadBytes;

    // Fetches and shows the page; false (and the old content stays) when it failed.
    bool Navigate(const QString& url);
    QUrl Address() const { return address_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QUrl address_;
};

} // namespace sorvex
