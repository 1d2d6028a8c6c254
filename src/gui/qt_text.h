// The one crossing between the core's UTF-8 byte strings and Qt's strings.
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

} // namespace sorvex
