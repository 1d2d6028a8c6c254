// The program's message boxes: every caption is the product title unless told otherwise.
#pragma once

#include <QString>

class QWidget;

namespace sorvex {

QString ProductCaption();

void ShowErrorBox(QWidget* parent, const QString& text);
void ShowInfoBox(QWidget* parent, const QString& caption, const QString& text);
// OK / Cancel with the information icon; true for OK.
bool AskOkCancel(QWidget* parent, const QString& text);
// Yes / No with the information icon; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

} // namespace sorvex
