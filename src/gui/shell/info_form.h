// TInfoForm: the only window of a second copy; it says that the program already runs.
#pragma once

#include <QDialog>

class QLabel;

namespace sorvex {

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget* parent = nullptr);
    QLabel* MessageLabel() const { return lblMessage; }

private:
    QLabel* lblMessage = nullptr;
};

} // namespace sorvex
