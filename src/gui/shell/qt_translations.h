// Qt's own texts (standard buttons, file dialogs, context menus of edit boxes) in Chinese,
// as every other text of the program is.
#pragma once

class QCoreApplication;

namespace sorvex {

// Installs Qt's simplified-Chinese translations from Qt's translations folder; false when
// they are not installed (the texts then stay English).
bool LoadQtTranslations(QCoreApplication& app);

} // namespace sorvex
