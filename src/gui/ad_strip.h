// pnlAd: the advertising strip across the top of the main window. Until a web ad is
// shown it carries the built-in picture imgAD.
#pragma once

#include <QFrame>

namespace sorvex {

class TAdPicture;

class TAdStrip : public QFrame {
    Q_OBJECT
public:
    static constexpr int StripHeight = 92;
    explicit TAdStrip(QWidget* parent = nullptr);
    TAdPicture* imgAD = nullptr;
};

// The built-in ad picture, drawn rather than loaded so that it always fits the width.
class TAdPicture : public QWidget {
    Q_OBJECT
public:
    explicit TAdPicture(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace sorvex
