// pnlAd: the advertising strip across the top of the main window. pnlWeb (the web ad page
// embdwb1) and pnlImgAd (the built-in picture imgAD) lie in the same place; one is in front.
#pragma once

#include <QFrame>

class QStackedLayout;

namespace sorvex {

class TAdPicture;
class TWebView;

class TAdStrip : public QFrame {
    Q_OBJECT
public:
    static constexpr int StripHeight = 92;
    explicit TAdStrip(QWidget* parent = nullptr);
    QFrame* pnlWeb = nullptr;
    TWebView* embdwb1 = nullptr;
    QFrame* pnlImgAd = nullptr;
    TAdPicture* imgAD = nullptr;

    void ShowPicture();
    void ShowWeb();
    bool WebShown() const;

private:
    QStackedLayout* stack_ = nullptr;
};

// The built-in ad picture, drawn rather than loaded so that it always fits the width.
class TAdPicture : public QWidget {
    Q_OBJECT
public:
    explicit TAdPicture(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace sorvex
