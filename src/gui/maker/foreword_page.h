// tsForeword ("使用前必看"): the usage notes a seller should read before the first search.
#pragma once

#include <QWidget>

namespace sorvex {

class TForewordPage : public QWidget {
    Q_OBJECT
public:
    explicit TForewordPage(QWidget* parent = nullptr);
};

} // namespace sorvex
