// The program's message boxes: every caption is the product title unless told otherwise.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace sorvex {

QString ProductCaption();

void ShowErrorBox(QWidget* parent, const QString& text);
void ShowInfoBox(QWidget* parent, const QString& caption, const QString& text);
// OK / Cancel with the information icon; true for OK.
bool AskOkCancel(QWidget* parent, const QString& text);
// Yes / No with the information icon; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

// What an error box says of a failure; a database failure, whose words are the engine's
// own, is named as one first.
QString ErrorText(const std::exception& error);

// Runs fn at an event boundary: a database (or any other) error it raises becomes the
// program's error box instead of ending the program. False when fn raised.
bool RunGuarded(QWidget* parent, const std::function<void()>& fn);

} // namespace sorvex
