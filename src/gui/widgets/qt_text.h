// The one crossing between the core's UTF-8 byte strings and Qt's strings, and the one
// way a page names a widget it makes in code (the tests and the placement store find
// controls by their objectName).
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace sorvex {

inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string S(const QString& text) {
    return text.toStdString();
}

template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

} // namespace sorvex
