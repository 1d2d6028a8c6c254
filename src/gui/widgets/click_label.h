// A label that reports a left click; the summary panel's links and "?" marks use it.
#pragma once

#include <QLabel>

namespace sorvex {

class TClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit TClickLabel(const QString& text = QString(), QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace sorvex
