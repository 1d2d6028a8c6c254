// The program's look: one light style with a blue accent and a font that renders
// Chinese text well, applied once to the whole application.
#pragma once

class QApplication;

namespace sorvex {

void ApplySkin(QApplication& app);

} // namespace sorvex
